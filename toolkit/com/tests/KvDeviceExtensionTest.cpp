// KvDevice's extensions, interrupts, camera reset and serial link against the
// simulated ZE Redeze (127.0.0.105 to .109).
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "GvcpTestDevice.h"
#include "KvDeviceExtension.h"
#include "KvDeviceRedezeFixture.h"
#include "KvDeviceRegisters.h"

using namespace std::chrono_literals;

// Sets the value to 1000, runs stu 1 and sbf u1, then changes the live value to 2000 before
// resetting. Reading 1000 after boot shows the value came from the stored set, not from the live
// state. The 300 ms boot delay keeps the camera silent for a while after the reset.
TEST(KvDeviceRedeze, UserSetsSurviveACameraReset) {
    SimRedezeOptions options;
    options.m_Camera.m_BootDelay = 300ms;
    RedezeFixture redeze("127.0.0.105", options);
    EXPECT_NE(redeze.Console("sst 1000").find("OK"), std::string::npos);
    // This step gets 300 instead of the default second argument that the other console lines use.
    EXPECT_NE(redeze.Console("stu 1", 300).find("OK"), std::string::npos);
    EXPECT_NE(redeze.Console("sbf u1").find("OK"), std::string::npos);
    EXPECT_NE(redeze.Console("sst 2000").find("OK"), std::string::npos);
    EXPECT_NE(redeze.Console("rc").find("Reset camera? (y/n)"), std::string::npos);
    EXPECT_NE(redeze.Console("y").find("Resetting camera..."), std::string::npos);
    // The camera is deaf while it boots and then announces itself.
    const std::string boot = redeze.ReadUntilSilent(1500);
    EXPECT_NE(boot.find("Boot OK"), std::string::npos) << boot;
    EXPECT_NE(redeze.Console("gst").find("\r\n1000\r\n"), std::string::npos)
        << "the boot set (user set 1) is loaded";
    // Running lff and then lfu 1 must also end at 1000.
    EXPECT_NE(redeze.Console("lff", 300).find("OK"), std::string::npos);
    EXPECT_NE(redeze.Console("lfu 1", 300).find("OK"), std::string::npos);
    EXPECT_NE(redeze.Console("gst").find("\r\n1000\r\n"), std::string::npos);
}

// Values set on four extensions and applied through one connection must be read back, after
// Refresh, by a second monitoring connection.
TEST(KvDeviceRedeze, IoBlocksKeepWhatWasApplied) {
    RedezeFixture redeze("127.0.0.106");
    KvDevice& device = redeze.m_Device;
    // Type 0 counts four extensions; each other listed type counts exactly one.
    ASSERT_EQ(device.GetExtensionCountByType(0), 4u);
    for (uint32_t type : {32u, 48u, 4096u, 4098u, 4101u, 8192u}) {
        EXPECT_EQ(device.GetExtensionCountByType(type), 1u) << type;
    }
    // No extension answers to 5, and the device records NOT_SUPPORTED as its error.
    EXPECT_EQ(device.GetExtension(5), nullptr);
    EXPECT_EQ(device.GetErrorInfo(), KvCode::NOT_SUPPORTED);

    KvDeviceExtension* pulse = device.GetExtension(2);
    ASSERT_NE(pulse, nullptr);
    EXPECT_EQ(pulse->SetParameter(0, uint32_t{100}), KvCode::OK);
    EXPECT_EQ(pulse->SetParameter(1, uint32_t{99}), KvCode::OK);
    EXPECT_EQ(pulse->SetParameter(2, uint32_t{3}), KvCode::OK);
    EXPECT_EQ(pulse->SetParameter(3, true), KvCode::OK);
    // The value 3 was accepted for parameter 2, but 256 is refused at SetParameter time, before
    // any Apply.
    EXPECT_EQ(pulse->SetParameter(2, uint32_t{256}), KvCode::INVALID_ARGUMENT);
    ASSERT_EQ(pulse->Apply(), KvCode::OK);

    KvDeviceExtension* lut = device.GetExtension(4096);
    ASSERT_NE(lut, nullptr);
    uint32_t index = 0;
    ASSERT_EQ(lut->GetIndex(2, index), KvCode::OK);
    for (const char* signal : {"Delayer 0 Output", "Counter 0 Equal", "GPIO Control Bit 0",
                               "Pulse Generator 2 Output", "Pulse Generator 3 Output"}) {
        int64_t value = -1;
        EXPECT_EQ(lut->FindEnumValueByIndex(index, signal, value), KvCode::OK) << signal;
    }
    int64_t delayer = -1;
    lut->FindEnumValueByIndex(index, "Delayer 0 Output", delayer);
    ASSERT_EQ(lut->SetParameter(2, delayer), KvCode::OK);
    // This exact program text must come back unchanged through the other connection.
    const KvString program("Q1 = I5\r\nQ10 = I1\r\nQ5 = I2\r\nQ0 = I2\r\n");
    ASSERT_EQ(lut->SetParameter(8, program), KvCode::OK);
    ASSERT_EQ(lut->Apply(), KvCode::OK) << lut->GetInfoString().str();

    KvDeviceExtension* functions = device.GetExtension(4098);
    ASSERT_NE(functions, nullptr);
    // Parameter 2 of this extension takes 1 but not 2.
    EXPECT_EQ(functions->SetParameter(2, uint8_t{2}), KvCode::INVALID_ARGUMENT);
    ASSERT_EQ(functions->SetParameter(2, uint8_t{1}), KvCode::OK);
    ASSERT_EQ(functions->SetParameter(10, uint8_t{7}), KvCode::OK);
    ASSERT_EQ(functions->Apply(), KvCode::OK) << functions->GetInfoString().str();

    KvDeviceExtension* delay = device.GetExtension(48);
    ASSERT_EQ(delay->SetParameter(0, int64_t{110}), KvCode::OK);
    ASSERT_EQ(delay->SetParameter(1, uint8_t{2}), KvCode::OK);
    ASSERT_EQ(delay->Apply(), KvCode::OK);

    // A program the device cannot run is refused, and the device carries the error.
    device.ClearErrorInfo();
    ASSERT_EQ(lut->SetParameter(8, KvString("Q0 = I9\r\n")), KvCode::OK);
    EXPECT_EQ(lut->Apply(), KvCode::INVALID_ARGUMENT);
    EXPECT_EQ(device.GetErrorInfo(), KvCode::INVALID_ARGUMENT);

    // Another connection (a monitoring one) reads back what was applied.
    KvDevice other;
    // The values checked below reach this connection only through Refresh, which reads them from
    // the device into its own extension objects.
    ASSERT_EQ(redeze.Connect(other, 1, 0), KvCode::OK) << other.GetInfoString().str();
    KvDeviceExtension* pulse2 = other.GetExtension(2);
    ASSERT_NE(pulse2, nullptr);
    ASSERT_EQ(pulse2->Refresh(), KvCode::OK);
    uint32_t width = 0, delayField = 0, granularity = 0;
    bool periodic = false;
    pulse2->GetParameter(0, width);
    pulse2->GetParameter(1, delayField);
    pulse2->GetParameter(2, granularity);
    pulse2->GetParameter(3, periodic);
    EXPECT_EQ(width, 100u);
    EXPECT_EQ(delayField, 99u);
    EXPECT_EQ(granularity, 3u);
    EXPECT_TRUE(periodic);
    KvDeviceExtension* lut2 = other.GetExtension(4096);
    ASSERT_EQ(lut2->Refresh(), KvCode::OK);
    int64_t selector = -1;
    KvString text;
    lut2->GetParameter(2, selector);
    lut2->GetParameter(8, text);
    EXPECT_EQ(selector, delayer);
    EXPECT_EQ(text.str(), program.str());
    KvDeviceExtension* functions2 = other.GetExtension(4098);
    ASSERT_EQ(functions2->Refresh(), KvCode::OK);
    // output3 starts at 9, so reading 0 shows GetParameter wrote it, and that a field never set
    // stays 0.
    uint8_t output2 = 0, selection10 = 0, output3 = 9;
    functions2->GetParameter(2, output2);
    functions2->GetParameter(10, selection10);
    functions2->GetParameter(3, output3);
    EXPECT_EQ(output2, 1);
    EXPECT_EQ(selection10, 7);
    EXPECT_EQ(output3, 0);
    KvDeviceExtension* delay2 = other.GetExtension(48);
    ASSERT_EQ(delay2->Refresh(), KvCode::OK);
    int64_t ticks = 0;
    delay2->GetParameter(0, ticks);
    EXPECT_EQ(ticks, 110);
    // A monitoring connection reads but may not write, nor use the console.
    EXPECT_EQ(pulse2->Apply(), KvCode::ACCESS_DENIED);
    EXPECT_EQ(other.SendCommand(1, "gmn\r", 4), KvCode::MULTICAST_SLAVE);

    KvString url;
    device.GetExtension(8192)->GetParameter(8, url);
    // An rfind starting at position 0 that returns 0 is a prefix test: the URL must begin with
    // "Local:".
    EXPECT_EQ(url.str().rfind("Local:", 0), 0u) << url.str();
}

// The callback runs on another thread, so it appends under the mutex and notifies. The test waits
// on the same mutex and checks the events while still holding the lock that wait_for gives back.
TEST(KvDeviceRedeze, PlcInterruptsReachTheCallback) {
    RedezeFixture redeze("127.0.0.107");
    KvDevice& device = redeze.m_Device;
    struct Seen {
        std::mutex m_mLock;
        std::condition_variable m_cv;
        std::vector<std::pair<uint32_t, uint32_t>> m_Events;
    } seen;
    auto callback = [](void* context, uint32_t status, uint32_t time) {
        auto* s = static_cast<Seen*>(context);
        std::lock_guard lock(s->m_mLock);
        s->m_Events.emplace_back(status, time);
        s->m_cv.notify_all();
    };
    ASSERT_EQ(device.RegisterCallback(KvDevice::CALLBACK_INTERRUPT, callback, &seen), KvCode::OK);
    KvDeviceExtension* bits = device.GetExtension(4101);
    ASSERT_NE(bits, nullptr);
    // Parameter 0 is set to 0x4 and parameter 1 to 0; after Apply, parameter 4 must read 0x4 back
    // from the device.
    ASSERT_EQ(bits->SetParameter(0, uint16_t{0x4}), KvCode::OK);
    ASSERT_EQ(bits->SetParameter(1, uint16_t{0}), KvCode::OK);
    ASSERT_EQ(bits->Apply(), KvCode::OK);
    uint16_t current = 0;
    EXPECT_EQ(bits->GetParameter(4, current), KvCode::OK);
    EXPECT_EQ(current, 0x4) << "the current bits are read from the device";
    std::unique_lock lock(seen.m_mLock);
    // Waits up to 3 s for the first interrupt; an empty event list at the timeout fails the test.
    ASSERT_TRUE(seen.m_cv.wait_for(lock, 3s, [&] { return !seen.m_Events.empty(); }));
    EXPECT_EQ(seen.m_Events[0].first, KvIoReg::PackInterruptStatus(0x4, 0x0F));
    // The two fields checked inside the packed status: (status >> 24) & 0xF must give 4, and
    // (status >> 16) & 0xFF must give 0x0F.
    EXPECT_EQ((seen.m_Events[0].first >> 24) & 0xF, 0x4u);
    EXPECT_EQ((seen.m_Events[0].first >> 16) & 0xFF, 0x0Fu);
}

// A plain simulated GigE device, not a Redeze. Console calls and typed extensions answer
// NOT_SUPPORTED or nothing, yet extension 8192 still exists.
TEST(KvDeviceRedeze, OtherDevicesAnswerNotSupported) {
    GvcpTestDevice sim("127.0.0.108", SimGigEOptions{});
    KvConfig config;
    config.AddDevice();
    config.SetParameter(KvConfigParam::IP_ADDRESS, KvString("[127.0.0.108]"));
    KvDevice device;
    ASSERT_EQ(device.Connect(config), KvCode::OK) << device.GetInfoString().str();
    char byte = 0;
    uint32_t size = 1;
    EXPECT_EQ(device.SendCommand(1, "x", 1), KvCode::NOT_SUPPORTED);
    EXPECT_EQ(device.ReceiveAnswer(1, &byte, &size, 10), KvCode::NOT_SUPPORTED);
    EXPECT_EQ(device.SetPortConfig(1, "8N1-9600"), KvCode::NOT_SUPPORTED);
    EXPECT_EQ(device.GetExtension(0), nullptr);
    EXPECT_EQ(device.GetExtensionCountByType(0), 0u);
    ASSERT_NE(device.GetExtension(8192), nullptr) << "every GigE Vision device has its URLs";
}

TEST(KvDeviceRedeze, PortSettingsAreChecked) {
    RedezeFixture redeze("127.0.0.109");
    KvDevice& device = redeze.m_Device;
    // Each string is refused. Among them are a truncated form, an empty string, and a rate of 9601
    // that differs from 9600 by one.
    for (const char* bad : {"8N1-9601", "9N1-9600", "8X1-9600", "8N3-9600", "8N1", "", "8N1-"}) {
        EXPECT_EQ(device.SetPortConfig(1, bad), KvCode::INVALID_ARGUMENT) << bad;
    }
    // Port 2 is refused even with a setting that port 1 accepts.
    EXPECT_EQ(device.SetPortConfig(2, "8N1-9600"), KvCode::INVALID_ARGUMENT);
    // At another rate than the camera's nothing gets through; back at 9600 it answers.
    ASSERT_EQ(device.SetPortConfig(1, "8N1-19200"), KvCode::OK);
    // At 19200 nothing answers, so the reply is empty. Back at 9600, the full reply includes the
    // echoed command and the closing ':' prompt.
    EXPECT_EQ(redeze.Console("gmn"), "");
    ASSERT_EQ(device.SetPortConfig(1, "8N1-9600"), KvCode::OK);
    EXPECT_EQ(redeze.Console("gmn"), "gmn\r\n\r\nVKR-Q1-GE-1M\r\n\r\n:");
    // The I2C port exists but nothing answers on it yet.
    EXPECT_EQ(device.SendCommand(3, "\x01\x02", 2, 0x4A), KvCode::OK);
    char byte = 0;
    uint32_t size = 1;
    EXPECT_EQ(device.ReceiveAnswer(3, &byte, &size, 20), KvCode::TIMEOUT);

    // The serial link: a pseudo-terminal carries bytes both ways.
    ASSERT_EQ(device.EnableSystemSerialPort(1, 1, "8N1-9600"), KvCode::OK);
    EXPECT_TRUE(device.IsSystemSerialPortEnabled());
    const std::string path = device.GetSystemSerialPortName().str();
    ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
    // O_NOCTTY keeps the pseudo-terminal from becoming the test process's controlling terminal.
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "gmn\r", 4), 4);
    std::string reply;
    // Reads until 300 ms pass with no data, or until poll or read fails or reaches end of file.
    // The reply must match the console's exactly.
    for (;;) {
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 300) <= 0) {
            break;
        }
        char buffer[64];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        reply.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    EXPECT_EQ(reply, "gmn\r\n\r\nVKR-Q1-GE-1M\r\n\r\n:");
    EXPECT_EQ(device.DisableSystemSerialPort(), KvCode::OK);
    EXPECT_FALSE(device.IsSystemSerialPortEnabled());
}

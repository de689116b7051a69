// KvDevice's serial port 1 against the simulated ZE Redeze and its Kovra camera,
// through the real protocol on loopback (127.0.0.100 to .104, .115 and .116;
// 127.0.13.7 and .8 for the slow relay).
#include <atomic>
#include <chrono>
#include <cstring>
#include <vector>

#include "GvcpUdpRelay.h"
#include "KvDeviceRedezeFixture.h"
#include "KvDeviceRegisters.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(KvDeviceSerial, IdentificationWithTimeOutZero) {
    SimRedezeOptions options;
    options.m_sModel = "VKR-Q2";
    options.m_Camera.m_bColor = true;
    RedezeFixture redeze("127.0.0.100", options);
    KvDevice& device = redeze.m_Device;
    ASSERT_EQ(device.SetPortConfig(1, "8N1-9600"), KvCode::OK);
    ASSERT_EQ(device.ResetAnswerQueue(1), KvCode::OK);
    const char gmn[] = "gmn\r";  // with its terminating zero byte, as the host sends it
    ASSERT_EQ(device.SendCommand(1, gmn, sizeof gmn), KvCode::OK);
    std::this_thread::sleep_for(10ms);
    std::string answer;
    while (answer.size() < 100) {
        char byte = 0;
        uint32_t size = 1;
        if (device.ReceiveAnswer(1, &byte, &size, 0) != KvCode::OK || size != 1) {
            break;
        }
        answer += byte;
    }
    EXPECT_EQ(answer, "gmn\r\n\r\nVKR-Q2-GE-1C\r\n\r\n:");
    EXPECT_EQ(device.GetErrorInfo(), KvCode::TIMEOUT) << "the loop ended on silence";
    uint8_t id[4] = {};
    ASSERT_EQ(device.GetId(id), KvCode::OK);
    EXPECT_EQ(id[0], KvDeviceReg::CAMERA_FAMILY_KOVRA);
    EXPECT_EQ(id[1], 9) << "VKR-Q2 is the tenth model";
}

TEST(KvDeviceSerial, EveryQueryAndSetCommandReachesTheCamera) {
    SimRedezeOptions options;
    options.m_sModel = "VKR-R2";  // two taps, flat field and frame time
    RedezeFixture redeze("127.0.0.101", options);
    struct Case {
        const char* m_sLine;
        bool m_bRefused;
        const char* m_sExpected;  // part of the reply
        int m_nWaitMs = 0;
    };
    const Case cases[] = {
        {"gmn", false, "VKR-R2-GE-1M"},
        {"gmd", false, "Assembly Serial #: "},
        {"gsv", false, "SW "},
        {"gfv", false, "FPGA "},
        {"dpm", false, "Defective Pixels Map", 500},
        {"gct", false, " C"},
        {"gcs", false, "."},
        {"gce", false, ""},
        {"gtr_e", false, "rising"},
        {"shm w", false, "OK"},
        {"shm q", true, "Error"},
        {"shw 10 200", false, "OK"},
        {"shw 200 10", true, "Error"},
        {"svm b", false, "OK"},
        {"svm", true, "Error"},
        {"svw 1 1200", false, "OK"},
        {"svw 1 1201", true, "Error"},
        {"sst 1000", false, "OK"},
        {"sst 10", true, "Error"},
        {"sli 100", false, "OK"},
        {"sli 1", true, "Error"},
        {"ssp 500", false, "OK"},
        {"ssp x", true, "Error"},
        {"std 3", false, "OK"},
        {"std 256", true, "Error"},
        {"spe 20", false, "OK"},
        {"spe 9", true, "Error"},
        {"sde 2", false, "OK"},
        {"sde 0", true, "Error"},
        {"str et d", false, "OK"},
        {"str cc m", true, "Error"},
        {"str_e f", false, "OK"},
        {"str_e x", true, "Error"},
        {"sci on", false, "OK"},
        {"sci maybe", true, "Error"},
        {"sfr 25", false, "OK"},
        {"sfr 1", true, "Error"},
        {"sft 40000", false, "OK"},
        {"sft 100", true, "Error"},
        {"sao 2 40", false, "OK"},
        {"sao 3 40", true, "Error"},
        {"sag 1 7.5", false, "OK"},
        {"sag 1 31", true, "Error"},
        {"sdm on", false, "OK"},
        {"sbd 10", false, "OK"},
        {"sbd 9", true, "Error"},
        {"slt 1", false, "OK", 500},
        {"slt 3", true, "Error", 500},
        {"sfc on", false, "OK", 500},
        {"snc on", false, "OK"},
        {"sdc off", false, "OK"},
        {"sir on", false, "OK"},
        {"sni off", false, "OK"},
        {"stm 2", false, "OK"},
        {"stm 4", true, "Error"},
        {"sai 100", false, "OK"},
        {"sai 0", true, "Error"},
        {"sta on", false, "OK"},
        {"stt 70 60", false, "OK"},
        {"stt 60 70", true, "Error"},
        {"sbf u2", false, "OK"},
        {"sbf u3", true, "Error"},
        {"frobnicate", true, "Error"},
        {"SST 100", true, "Error"},
    };
    for (const Case& c : cases) {
        const std::string reply = redeze.Console(c.m_sLine, c.m_nWaitMs);
        EXPECT_EQ(reply.find("rror") != std::string::npos, c.m_bRefused)
            << c.m_sLine << ": " << reply;
        EXPECT_NE(reply.find(c.m_sExpected), std::string::npos) << c.m_sLine << ": " << reply;
        EXPECT_EQ(reply.rfind(c.m_sLine, 0), 0u) << "echo first: " << reply;
    }
    // The read-back holds what was set.
    const std::string gws = redeze.Console("gws");
    for (const char* line : {"hm w", "hw 10 200", "vm b", "st 1000", "tr et d", "ft 40000",
                             "ao 2 40", "ag 1 7.50", "bd 10", "tt 70C60C", "bf u2", "fc on"}) {
        EXPECT_NE(gws.find(std::string(line) + "\r\n"), std::string::npos) << line << " in " << gws;
    }
}

TEST(KvDeviceSerial, EchoOnAndOff) {
    RedezeFixture redeze("127.0.0.102");
    EXPECT_EQ(redeze.Console("gmn"), "gmn\r\n\r\nVKR-Q1-GE-1M\r\n\r\n:");
    EXPECT_EQ(redeze.Console("sem off"), "sem off\r\n\r\nOK\r\n\r\n:");
    EXPECT_EQ(redeze.Console("gmn"), "\r\nVKR-Q1-GE-1M\r\n\r\n:");
    EXPECT_EQ(redeze.Console("gem"), "\r\noff\r\n\r\n:");
    EXPECT_EQ(redeze.Console("sem on"), "\r\nOK\r\n\r\n:");
    EXPECT_EQ(redeze.Console("gem"), "gem\r\n\r\non\r\n\r\n:");
}

TEST(KvDeviceSerial, TemperatureWarningInTheMiddleOfAReply) {
    RedezeFixture redeze("127.0.0.103");
    redeze.Console("sta on");
    redeze.Console("stt 40 35");
    KvDevice& device = redeze.m_Device;
    ASSERT_EQ(device.SendCommand(1, "gws\r", 4), KvCode::OK);
    // Part of the long answer is on its way when the camera gets hot.
    char head[40] = {};
    uint32_t size = sizeof head;
    ASSERT_EQ(device.ReceiveAnswer(1, head, &size, 2000), KvCode::OK);
    ASSERT_EQ(size, sizeof head);
    redeze.m_Sim.WithCamera([](KvSimKovraCamera& camera) { camera.SetTemperature(45); });
    const std::string reply = std::string(head, size) + redeze.ReadUntilSilent(50);
    const std::string warning = "\r\nWarning set - High temperature\r\n\r\n:";
    const size_t at = reply.find(warning);
    ASSERT_NE(at, std::string::npos) << reply;
    std::string rest = reply;
    rest.erase(at, warning.size());
    EXPECT_NE(rest.find("\r\nbf f\r\n"), std::string::npos) << "the reply goes on after it";
    EXPECT_GT(rest.size() - at, 20u) << "the warning arrived before the reply ended: " << reply;
    EXPECT_EQ(rest.substr(rest.size() - 3), "\r\n:");

    redeze.m_Sim.WithCamera([](KvSimKovraCamera& camera) { camera.SetTemperature(30); });
    EXPECT_NE(redeze.Console("").find("\r\nWarning cleared - High temperature\r\n\r\n:"),
              std::string::npos);
}

TEST(KvDeviceSerial, BytesArriveNoFasterThanTheLineAllows) {
    RedezeFixture redeze("127.0.0.104");
    KvDevice& device = redeze.m_Device;
    ASSERT_EQ(device.SendCommand(1, "gws\r", 4), KvCode::OK);
    const auto start = Clock::now();
    std::string reply;
    for (;;) {
        char buffer[64];
        uint32_t size = sizeof buffer;
        if (device.ReceiveAnswer(1, buffer, &size, 100) != KvCode::OK) {
            break;
        }
        reply.append(buffer, size);
    }
    const auto elapsed = Clock::now() - start;
    ASSERT_GT(reply.size(), 200u);
    // Four bytes out and the answer back, ten bits each at 9600 bits per second;
    // the silence at the end is not counted, so the bound is generous.
    const auto lineTime = std::chrono::microseconds((reply.size() + 4) * 10 * 1000000 / 9600);
    EXPECT_GE(elapsed, lineTime) << reply.size() << " bytes";
}

// Every third acknowledge is lost on the way back, so writes of transmit frames,
// reads of receive frames and their acknowledges are all sent again at times;
// the camera still sees each command once and the host each byte once.
TEST(KvDeviceSerial, LostAcknowledgesNeitherLoseNorDoubleBytes) {
    RedezeFixture redeze("127.0.0.115");
    std::atomic<int> acks{0};
    UdpRelay relay("127.0.0.116", "127.0.0.115", [&](const Gvcp::Bytes& ack) {
        return ++acks % 3 == 0 ? std::vector<Gvcp::Bytes>{} : std::vector<Gvcp::Bytes>{ack};
    });
    ASSERT_EQ(redeze.m_Device.Disconnect(), KvCode::OK);
    redeze.m_sAddress = "127.0.0.116";
    ASSERT_EQ(redeze.Connect(redeze.m_Device), KvCode::OK) << redeze.m_Device.GetInfoString().str();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(redeze.Console("gmn"), "gmn\r\n\r\nVKR-Q1-GE-1M\r\n\r\n:");
    }
    EXPECT_EQ(redeze.Console("std 7"), "std 7\r\n\r\nOK\r\n\r\n:");
    EXPECT_EQ(redeze.Console("gtd"), "gtd\r\n\r\n7\r\n\r\n:");
    EXPECT_GT(acks.load(), 30);
}

// A poll of the receive queue that comes back later than the silence it waits
// for (a slow answer, or a process stalled on a loaded machine) is no
// silence: the camera's answer may have come meanwhile. Here every read of the
// queue is answered 300 ms late; "dpm" is answered 200 ms after it arrives
// (the echo is off, so nothing comes before). The first poll, at once, finds
// nothing; the reply must still be read whole and not left behind for the
// next command. Relay 127.0.13.7, device 127.0.13.8.
TEST(KvDeviceSerial, ASlowPollIsNotTakenForSilence) {
    SimRedezeOptions options;
    options.m_Device.m_Identity.m_nIp = *Gvcp::ParseIp("127.0.13.8");
    SimRedezeDevice sim(options);
    SimUdpFrontEnd front(sim.Device());
    std::string error;
    ASSERT_TRUE(sim.StartInterrupts("127.0.13.8", error)) << error;
    ASSERT_TRUE(front.Start("127.0.13.8", Gvcp::PORT, error)) << error;
    std::atomic<bool> slow{false};
    UdpRelay relay("127.0.13.7", "127.0.13.8", [&](const Gvcp::Bytes& ack) {
        const auto parsed = Gvcp::ParseAck(ack);
        if (slow && parsed && parsed->m_Header.m_nAck == Gvcp::Ack::READMEM) {
            std::this_thread::sleep_for(300ms);
        }
        return std::vector<Gvcp::Bytes>{ack};
    });
    KvDevice device;
    KvConfig config;
    config.AddDevice();
    config.SetParameter(KvConfigParam::IP_ADDRESS, KvString("[127.0.13.7]"));
    config.SetParameter(KvConfigParam::ANSWER_TIMEOUT, int64_t{2000});
    ASSERT_EQ(device.Connect(config), KvCode::OK) << device.GetInfoString().str();
    const auto exchange = [&](const std::string& line) {
        const std::string bytes = line + "\r";
        EXPECT_EQ(device.SendCommand(1, bytes.data(), static_cast<uint32_t>(bytes.size())),
                  KvCode::OK);
        std::string reply;
        char byte = 0;
        uint32_t size = 1;
        while (device.ReceiveAnswer(1, &byte, &size, 50) == KvCode::OK) {
            reply += byte;
        }
        return reply;
    };
    ASSERT_EQ(exchange("sem off"), "sem off\r\n\r\nOK\r\n\r\n:");
    slow = true;
    const std::string map = exchange("dpm");
    EXPECT_TRUE(map.starts_with("\r\nDefective Pixels Map")) << map;
    EXPECT_TRUE(map.ends_with("\r\n\r\n:")) << map;
    slow = false;
    EXPECT_EQ(exchange("gem"), "\r\noff\r\n\r\n:") << "nothing of the map was left behind";
    device.Disconnect();
}

// The link fails right after the device took a receive acknowledge: every
// answer to it is lost, so the read fails, yet the device has dropped the bytes
// it acknowledged. Once the link is back, the next frame's position shows it,
// and the bytes read before the failure still reach the caller, in order and
// once. Relay 127.0.164.6, device 127.0.164.7.
TEST(KvDeviceSerial, BytesOfAReadWhoseAcknowledgeFailedAreNotLost) {
    RedezeFixture redeze("127.0.164.7");
    std::atomic<bool> failWrites{false};
    UdpRelay relay("127.0.164.6", "127.0.164.7", [&](const Gvcp::Bytes& ack) {
        const auto parsed = Gvcp::ParseAck(ack);
        if (failWrites && parsed && parsed->m_Header.m_nAck == Gvcp::Ack::WRITEREG) {
            return std::vector<Gvcp::Bytes>{};
        }
        return std::vector<Gvcp::Bytes>{ack};
    });
    ASSERT_EQ(redeze.m_Device.Disconnect(), KvCode::OK);
    redeze.m_sAddress = "127.0.164.6";
    ASSERT_EQ(redeze.Connect(redeze.m_Device), KvCode::OK) << redeze.m_Device.GetInfoString().str();
    KvDevice& device = redeze.m_Device;

    const std::string line = "gmn\r";
    ASSERT_EQ(device.SendCommand(1, line.data(), static_cast<uint32_t>(line.size())), KvCode::OK);
    failWrites = true;
    char first[64] = {};
    uint32_t size = sizeof first;
    EXPECT_NE(device.ReceiveAnswer(1, first, &size, 2000), KvCode::OK);
    EXPECT_EQ(size, 0u) << "the failed read hands nothing over";
    failWrites = false;
    EXPECT_EQ(redeze.ReadUntilSilent(50), "gmn\r\n\r\nVKR-Q1-GE-1M\r\n\r\n:");
    EXPECT_EQ(redeze.Console("gtd"), "gtd\r\n\r\n1\r\n\r\n:") << "nothing doubled";
}

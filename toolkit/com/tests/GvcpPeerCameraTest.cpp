// Our client against an independent GigE Vision camera: the Aravis fake camera.
#include <gtest/gtest.h>

#include <optional>

#include "GvcpClient.h"
#include "GvcpDiscovery.h"
#include "KvChannel.h"
#include "KvConfig.h"
#include "KvDevice.h"
#include "SimChildProcess.h"

using namespace Gvcp;

namespace {

// Each test starts its own peer camera, and the two separate addresses keep the processes from
// answering each other's tests.
const char* const ADDRESS = "127.0.0.56";
const char* const STREAM_ADDRESS = "127.0.0.142";

// "Local:name;address;length" in hexadecimal, as the first URL holds it.
bool ParseLocalUrl(const std::string& url, uint32_t& address, uint32_t& length) {
    // The second search starts after the first ';'. For example, "Local:f.xml;10000;2A0" gives
    // address 0x10000 and length 0x2A0; std::stoul throws if a field has no hexadecimal digits.
    const size_t first = url.find(';'), second = url.find(';', first + 1);
    if (url.rfind("Local:", 0) != 0 || first == std::string::npos || second == std::string::npos) {
        return false;
    }
    address =
        static_cast<uint32_t>(std::stoul(url.substr(first + 1, second - first - 1), nullptr, 16));
    length = static_cast<uint32_t>(std::stoul(url.substr(second + 1), nullptr, 16));
    return true;
}

// The address of a register the device's file names, as any client finds it.
std::optional<uint32_t> RegisterAddress(const std::string& file, const std::string& name) {
    // If the name is absent, the search for <Address> starts at npos and also yields npos, so one
    // check covers both. The 9 skips the text "<Address>", and base 0 accepts both "0x"
    // hexadecimal and decimal text.
    const size_t node = file.find("Name=\"" + name + "\"");
    const size_t open = file.find("<Address>", node);
    if (node == std::string::npos || open == std::string::npos) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(std::stoul(file.substr(open + 9), nullptr, 0));
}

// Returns an empty string on any failure, and the caller takes that as a cue to try again.
std::string ReadDeviceFile(GvcpClient& client) {
    std::string url(Reg::URL_SIZE, '\0');
    if (client.ReadMemory(Reg::FIRST_URL, std::span(reinterpret_cast<uint8_t*>(url.data()),
                                                    url.size())) != KvCode::OK) {
        return {};
    }
    url.resize(url.find('\0'));
    uint32_t address = 0, length = 0;
    if (!ParseLocalUrl(url, address, length)) {
        return {};
    }
    std::string file(length, '\0');
    if (client.ReadMemory(address, std::span(reinterpret_cast<uint8_t*>(file.data()),
                                             file.size())) != KvCode::OK) {
        return {};
    }
    return file;
}

}  // namespace

TEST(GvcpPeerCamera, ClientDiscoversReadsFetchesTheFileAndWritesThePeerCamera) {
    if (!SimHaveProgram("arv-fake-gv-camera-0.8") || !SimHaveProgram("arv-tool-0.8")) {
        GTEST_SKIP()
            << "arv-fake-gv-camera-0.8 or arv-tool-0.8 missing (Debian packages aravis-tools, "
               "aravis-tools-cli): interop with the peer camera not tested";
    }
    if (!SimAddLoopbackAddress(ADDRESS)) {
        GTEST_SKIP()
            << "the peer camera binds only to an address lo carries; run inside scripts/netns";
    }
    SimChildProcess camera;
    ASSERT_TRUE(camera.Start({"arv-fake-gv-camera-0.8", "-i", ADDRESS}));

    // The peer says nothing when it is ready (and exits 0 when it fails): ask until it answers.
    GvcpDiscovery discovery;
    discovery.SetAnswerTimeout(200);
    std::vector<GvcpDiscoveredDevice> found;
    const KvString target[] = {ADDRESS};
    // Up to 25 tries of 200 ms each; DiscoverUnicast returns OK even when nobody answers, so only
    // the list shows whether the peer is up.
    for (int i = 0; i < 25 && found.empty(); ++i) {
        ASSERT_EQ(discovery.DiscoverUnicast(target, found), KvCode::OK);
    }
    ASSERT_EQ(found.size(), 1u) << "the peer camera never answered discovery";
    EXPECT_EQ(found[0].m_sIp, ADDRESS);
    EXPECT_FALSE(found[0].m_sModel.IsEmpty());
    EXPECT_EQ(found[0].m_nCameraId[0], 0) << "a foreign device has no camera identification";

    GvcpClient client;
    client.SetAnswerTimeout(500);
    client.SetRetryCount(2);
    ASSERT_EQ(client.Open(ADDRESS), KvCode::OK);
    // Several bootstrap registers at once; the peer takes one per request, and
    // the client must notice that from its capabilities.
    const uint32_t addresses[] = {Reg::VERSION, Reg::DEVICE_MODE, Reg::CURRENT_IP,
                                  Reg::HEARTBEAT_TIMEOUT};
    uint32_t values[4] = {};
    ASSERT_EQ(client.ReadRegisters(addresses, values), KvCode::OK) << client.GetInfoString().str();
    // The client must return register values in host order, so the current IP compares directly
    // with the parsed address.
    EXPECT_EQ(values[2], *ParseIp(ADDRESS));
    // Untouched, the heartbeat timeout holds its standard default.
    EXPECT_EQ(values[3], DEFAULT_HEARTBEAT_TIMEOUT_MS);

    std::string url(Reg::URL_SIZE, '\0');
    ASSERT_EQ(client.ReadMemory(Reg::FIRST_URL,
                                std::span(reinterpret_cast<uint8_t*>(url.data()), url.size())),
              KvCode::OK);
    url.resize(url.find('\0'));
    uint32_t fileAddress = 0, fileLength = 0;
    ASSERT_TRUE(ParseLocalUrl(url, fileAddress, fileLength)) << url;
    std::string file(fileLength, '\0');
    ASSERT_EQ(client.ReadMemory(fileAddress,
                                std::span(reinterpret_cast<uint8_t*>(file.data()), file.size())),
              KvCode::OK);

    int status = 0;
    // Runs the peer's own tool and collects what it prints, putting the exit code into status.
    std::string printed = SimRunProgram({"arv-tool-0.8", "-a", ADDRESS, "genicam"}, status);
    ASSERT_EQ(status, 0);
    ASSERT_FALSE(printed.empty());
    ASSERT_EQ(printed.back(), '\n') << "the peer tool ends the file with a line break of its own";
    printed.pop_back();
    EXPECT_EQ(file, printed)
        << "the file read through the first URL differs from what the peer tool prints";

    // Writing the heartbeat timeout needs control, and the read back checks that the peer stored
    // it.
    ASSERT_EQ(client.TakeControl(), KvCode::OK);
    ASSERT_EQ(client.WriteRegister(Reg::HEARTBEAT_TIMEOUT, 5000), KvCode::OK);
    uint32_t timeout = 0;
    ASSERT_EQ(client.ReadRegister(Reg::HEARTBEAT_TIMEOUT, timeout), KvCode::OK);
    EXPECT_EQ(timeout, 5000u);
    EXPECT_EQ(client.ReleaseControl(), KvCode::OK);

    // Sends SIGINT, and a return of 0 means the camera exited cleanly.
    EXPECT_EQ(camera.Kill(SIGINT), 0) << "the peer camera should stop cleanly on SIGINT";
}

TEST(GvcpPeerCamera, OurReceiverTakesThePeerCamerasStream) {
    if (!SimHaveProgram("arv-fake-gv-camera-0.8")) {
        GTEST_SKIP() << "arv-fake-gv-camera-0.8 missing (Debian package aravis-tools): the "
                        "receiver is not tested against the peer camera";
    }
    if (!SimAddLoopbackAddress(STREAM_ADDRESS)) {
        GTEST_SKIP()
            << "the peer camera binds only to an address lo carries; run inside scripts/netns";
    }
    SimChildProcess camera;
    ASSERT_TRUE(camera.Start({"arv-fake-gv-camera-0.8", "-i", STREAM_ADDRESS}));
    // The probe only fetches the file and is closed before KvDevice opens its own connection.
    GvcpClient probe;
    probe.SetAnswerTimeout(200);
    ASSERT_EQ(probe.Open(STREAM_ADDRESS), KvCode::OK);
    std::string file;
    for (int i = 0; i < 25 && file.empty(); ++i) {
        file = ReadDeviceFile(probe);
    }
    ASSERT_FALSE(file.empty()) << "the peer camera never served its file";
    probe.Close();
    // The start register is looked up in the peer's file, not in our own register map.
    const auto start = RegisterAddress(file, "AcquisitionCommandRegister");
    ASSERT_TRUE(start) << "the peer's file names no acquisition command register";

    KvConfig config;
    ASSERT_EQ(config.AddDevice(), KvCode::OK);
    config.SetParameter(KvConfigParam::IP_ADDRESS,
                        KvString(std::string("[") + STREAM_ADDRESS + "]"));
    KvDevice device;
    // The peer fires no test packets: the configured size stays.
    device.SetParameter(KvDeviceParam::AUTOMATIC_PACKET_SIZE, true);
    ASSERT_EQ(device.Connect(config), KvCode::OK) << device.GetInfoString().str();
    const KvChannel channel(0);
    // Mono8 at 512 x 512, the peer camera's default format.
    constexpr uint32_t IMAGE = 512 * 512;
    struct Slot {
        std::vector<uint8_t> m_Data = std::vector<uint8_t>(IMAGE);
        KvResultEvent m_Event{true, false};
        DriverSharedMemory m_Info;
    };
    // All four buffers are armed before acquisition starts, so the first frames already have
    // somewhere to land.
    std::vector<Slot> slots(4);
    for (Slot& slot : slots) {
        ASSERT_EQ(device.ReceiveData(channel, slot.m_Data.data(), IMAGE, &slot.m_Event,
                                     &slot.m_Info, nullptr, 0),
                  KvCode::OK);
    }
    // Writing 1 to the register from the file starts the peer's acquisition.
    ASSERT_EQ(device.WriteRegister(*start, 1), KvCode::OK);
    // The peer sends no test packets, so the configured 1500 bytes stay.
    EXPECT_EQ(device.GetStreamPacketSize(channel), 1500u);
    uint32_t lastId = 0;
    for (Slot& slot : slots) {
        ASSERT_EQ(slot.m_Event.WaitForResult(5000), KvCode::OK);
        EXPECT_EQ(slot.m_Info.m_nImageSize, IMAGE);
        EXPECT_EQ(slot.m_Info.m_nWidth, 512u);
        EXPECT_EQ(slot.m_Info.m_nPixelType, 0x01080001u);
        EXPECT_EQ(slot.m_Info.m_nLostPacketCount, 0u);
        // The first frame's id is only recorded; after it, ids must rise by exactly one, which
        // shows that no frame fell between the slots.
        if (lastId) {
            EXPECT_EQ(slot.m_Info.m_nImageID, lastId + 1);
        }
        lastId = slot.m_Info.m_nImageID;
    }
    // The result is not checked; this only stops the stream before Disconnect.
    device.WriteRegister(*start, 0);
    EXPECT_EQ(device.Disconnect(), KvCode::OK);
    EXPECT_EQ(camera.Kill(SIGINT), 0);
}

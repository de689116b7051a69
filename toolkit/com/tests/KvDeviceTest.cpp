/*
 * Tests that drive a KvDevice against a GvcpTestDevice simulator on a loopback address, with a
 * different address in each test that uses one. Each test builds a one-entry KvConfig with Entry,
 * connects, and checks results through KvDevice parameters and calls and through the simulator's
 * own state, such as who holds control and the current IP. The tests cover connect and disconnect
 * with control taken and released, the firmware version parameters, a second application refused
 * control while a multicast slave may still monitor, loss reported through the event callback,
 * calls made without a connection, setting the IP on connect, and parameter ranges and timing
 * checks at connect.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>

#include "GvcpTestDevice.h"
#include "KvConfig.h"
#include "KvDevice.h"
#include "KvDeviceRegisters.h"
#include "SimCameraFeatures.h"

using namespace KvConfigParam;

namespace {

// A configuration with one entry for the device at address.
void Entry(KvConfig& config, const std::string& address, int64_t multiTarget = 0,
           int64_t master = 1, int64_t heartbeatMs = 200, int64_t expirationMs = 1000) {
    // ASSERT in a void helper returns only from Entry, not from the calling test, so after a
    // failure the test goes on with a partly filled entry.
    ASSERT_EQ(config.AddDevice(), KvCode::OK);
    ASSERT_EQ(config.SetParameter(IP_ADDRESS, KvString("[" + address + "]")), KvCode::OK);
    // A 200 ms answer time-out with 2 retries; ConnectTakesTheEntryTiming expects the 200 back
    // from the device.
    ASSERT_EQ(config.SetParameter(ANSWER_TIMEOUT, int64_t{200}), KvCode::OK);
    ASSERT_EQ(config.SetParameter(RETRY_COUNT, int64_t{2}), KvCode::OK);
    ASSERT_EQ(config.SetParameter(HEARTBEAT_INTERVAL, heartbeatMs), KvCode::OK);
    ASSERT_EQ(config.SetParameter(HEARTBEAT_EXPIRATION, expirationMs), KvCode::OK);
    // multiTarget 1 with master 0 gives the slave entry of the second-application test; the
    // defaults give a single-target master.
    ASSERT_EQ(config.SetParameter(MULTI_TARGET_MODE, multiTarget), KvCode::OK);
    ASSERT_EQ(config.SetParameter(MASTER, master), KvCode::OK);
}

// Param uses EXPECT rather than ASSERT because gtest's ASSERT needs a void function; -1 is
// returned if GetParameter leaves the value unset.
int64_t Param(const KvDevice& device, uint32_t id) {
    int64_t value = -1;
    EXPECT_EQ(device.GetParameter(id, value), KvCode::OK);
    return value;
}

// Register address of the simulated width feature: its offset added to the feature register base.
const uint32_t WIDTH = KvDeviceReg::FEATURES_BASE + SimCameraFeatures::WIDTH;

}  // namespace

TEST(KvDevice, ConnectTakesControlAndDisconnectReleasesIt) {
    SimGigEOptions options;
    // Camera ids 8 and 3 come back as id[0] and id[1] from GetId below.
    options.m_nCameraIdFirst = 8;
    options.m_nCameraIdSecond = 3;
    GvcpTestDevice sim("127.0.0.70", options);
    KvConfig config;
    Entry(config, "127.0.0.70");

    KvDevice device;
    ASSERT_EQ(device.Connect(config), KvCode::OK) << device.GetInfoString().str();
    EXPECT_TRUE(device.IsConnected());
    // The simulator's Controller() holds a value only while an application holds the control
    // privilege.
    EXPECT_TRUE(sim.m_Device.Controller().has_value());
    EXPECT_EQ(Param(device, KvDeviceParam::CONTROL), 1);
    EXPECT_EQ(Param(device, KvDeviceParam::COMMUNICATION_MODE),
              KvCommunicationMode::GIGE_VISION_SOCKETS);
    EXPECT_GE(Param(device, KvDeviceParam::DATA_CHANNELS), 1);
    // The entry sets no command port, so a nonzero value can only be the port the connection uses.
    EXPECT_NE(Param(device, KvDeviceParam::COMMAND_PORT), 0) << "reads back the port in use";
    KvString name;
    device.GetParameter(KvDeviceParam::DEVICE_NAME, name);
    EXPECT_EQ(name.str(), "kvsim") << "taken from the device when empty";
    EXPECT_EQ(device.SetParameter(KvDeviceParam::CONTROL, int64_t{0}), KvCode::READ_ONLY);
    // A second Connect on a connected device is refused rather than reconnecting.
    EXPECT_EQ(device.Connect(config), KvCode::ALREADY_CONNECTED);
    // The device's addresses in the device finder's forms, to find it again after a reset.
    KvString ip, mac;
    device.GetParameter(KvDeviceParam::IP_ADDRESS, ip);
    device.GetParameter(KvDeviceParam::MAC_ADDRESS, mac);
    EXPECT_EQ(ip.str(), "[127.0.0.70]");
    // The MAC is compared in FormatMac's form of the simulator identity's MAC.
    EXPECT_EQ(mac.str(), Gvcp::FormatMac(options.m_Identity.m_Mac));
    EXPECT_EQ(device.SetParameter(KvDeviceParam::MAC_ADDRESS, KvString("x")), KvCode::READ_ONLY);

    ASSERT_EQ(device.WriteRegister(WIDTH, 320), KvCode::OK);
    const uint32_t addresses[] = {Gvcp::Reg::VERSION, WIDTH};
    uint32_t values[2] = {};
    // One call reads both addresses, and each value comes back in host byte order.
    ASSERT_EQ(device.ReadRegisters(addresses, values, 2), KvCode::OK);
    EXPECT_EQ(values[0], 0x00010002u) << "host order";
    EXPECT_EQ(values[1], 320u);

    // Only the first four bytes are set; the remaining twelve are zero, so the 16-byte region
    // reads back as "cam2" and a terminator.
    const uint8_t user[16] = {'c', 'a', 'm', '2'};
    ASSERT_EQ(device.WriteMemory(Gvcp::Reg::USER_NAME, user, sizeof user), KvCode::OK);
    uint8_t back[16] = {};
    // count goes in as the buffer's capacity and comes out as the number of bytes read.
    uint32_t count = sizeof back;
    ASSERT_EQ(device.ReadMemory(Gvcp::Reg::USER_NAME, back, &count), KvCode::OK);
    EXPECT_EQ(count, sizeof back);
    EXPECT_EQ(std::memcmp(back, user, sizeof user), 0);

    // Filled with 9s so the check on id[2] shows that GetId wrote a zero there.
    uint8_t id[4] = {9, 9, 9, 9};
    ASSERT_EQ(device.GetId(id), KvCode::OK);
    EXPECT_EQ(id[0], 8);
    EXPECT_EQ(id[1], 3);
    EXPECT_EQ(id[2], 0);

    device.SetParameter(KvDeviceParam::DEVICE_NAME, KvString("line-4"));
    // With the second flag set, the device name "line-4" is written into the user name register,
    // which the next read shows. count still holds 16 from the earlier read.
    ASSERT_EQ(device.SaveConfiguration(false, true, false, false), KvCode::OK);
    ASSERT_EQ(device.ReadMemory(Gvcp::Reg::USER_NAME, back, &count), KvCode::OK);
    EXPECT_STREQ(reinterpret_cast<const char*>(back), "line-4");

    ASSERT_EQ(device.Disconnect(), KvCode::OK);
    EXPECT_FALSE(device.IsConnected());
    // After Disconnect the simulator has no controller, and the data channel count drops to 0.
    EXPECT_FALSE(sim.m_Device.Controller().has_value()) << "the privilege is released";
    EXPECT_EQ(Param(device, KvDeviceParam::DATA_CHANNELS), 0);
    device.GetParameter(KvDeviceParam::IP_ADDRESS, ip);
    EXPECT_EQ(ip.str(), "[127.0.0.70]") << "kept after Disconnect";
}

// Parameters 4 and 5 carry the firmware version the device reports, so callers
// can tell a device that counts several image identifiers per frame, or one
// that cannot keep its configuration, from a later one; they are the device's
// to set and mean nothing without it.
TEST(KvDevice, FirmwareVersionIsTheDevicesOwnWhileConnected) {
    SimGigEOptions options;
    // "2.13.4 build 7" is expected to give major 2 and minor 13.
    options.m_Identity.m_sDeviceVersion = "2.13.4 build 7";
    GvcpTestDevice sim("127.0.164.1", options);
    KvConfig config;
    Entry(config, "127.0.164.1");

    KvDevice device;
    // Without a connection both version parameters read 0, and they return to 0 after Disconnect.
    EXPECT_EQ(Param(device, KvDeviceParam::FIRMWARE_MAJOR), 0);
    ASSERT_EQ(device.Connect(config), KvCode::OK) << device.GetInfoString().str();
    EXPECT_EQ(Param(device, KvDeviceParam::FIRMWARE_MAJOR), 2);
    EXPECT_EQ(Param(device, KvDeviceParam::FIRMWARE_MINOR), 13);
    EXPECT_EQ(device.SetParameter(KvDeviceParam::FIRMWARE_MAJOR, int64_t{1}), KvCode::READ_ONLY);
    ASSERT_EQ(device.Disconnect(), KvCode::OK);
    EXPECT_EQ(Param(device, KvDeviceParam::FIRMWARE_MAJOR), 0);
    EXPECT_EQ(Param(device, KvDeviceParam::FIRMWARE_MINOR), 0);
}

TEST(KvDevice, SecondApplicationIsRefusedControlAndMayMonitorAsMulticastSlave) {
    GvcpTestDevice sim("127.0.0.71");
    KvConfig master, slave;
    Entry(master, "127.0.0.71", 1, 1);
    Entry(slave, "127.0.0.71", 1, 0);

    KvDevice first;
    ASSERT_EQ(first.Connect(master), KvCode::OK) << first.GetInfoString().str();
    // The controller is kept so the test can show that the slave's connect and disconnect leave it
    // unchanged.
    const auto controller = sim.m_Device.Controller();

    KvDevice second;
    // The same master entry a second time is denied while the first connection holds control, and
    // the info string names the reason.
    EXPECT_EQ(second.Connect(master), KvCode::ACCESS_DENIED);
    EXPECT_FALSE(second.IsConnected());
    EXPECT_NE(second.GetInfoString().str().find("another application"), std::string::npos)
        << second.GetInfoString().str();

    KvDevice monitor;
    ASSERT_EQ(monitor.Connect(slave), KvCode::OK) << monitor.GetInfoString().str();
    EXPECT_EQ(Param(monitor, KvDeviceParam::CONTROL), 0);
    uint32_t value = 0;
    // A slave may read registers, but any write is refused with ACCESS_DENIED.
    EXPECT_EQ(monitor.ReadRegister(Gvcp::Reg::VERSION, &value), KvCode::OK);
    EXPECT_EQ(monitor.WriteRegister(WIDTH, 320), KvCode::ACCESS_DENIED);
    ASSERT_EQ(monitor.Disconnect(), KvCode::OK);
    EXPECT_EQ(sim.m_Device.Controller(), controller) << "the slave never took nor gave control";
    EXPECT_EQ(first.WriteRegister(WIDTH, 320), KvCode::OK);
}

TEST(KvDevice, LossOfTheDeviceIsReportedThroughTheCallbackAndIsConnected) {
    // Held in a unique_ptr so the simulator can be destroyed partway through the test.
    auto sim = std::make_unique<GvcpTestDevice>("127.0.0.72");
    KvConfig config;
    Entry(config, "127.0.0.72", 0, 1, 200, 1000);

    // State shared between the client's callback thread and the test, guarded by m_Lock; an
    // m_nEvent of 0 means nothing has been reported yet.
    struct Seen {
        std::mutex m_Lock;
        std::condition_variable m_Cv;
        uint32_t m_nEvent = 0;
        uint32_t m_nData = 0;
    } seen;
    KvDevice device;
    device.RegisterCallback(
        KvDevice::CALLBACK_EVENT,
        [](void* context, uint32_t event, uint32_t data) {
            // The context pointer given at registration is &seen and is cast back here.
            auto& s = *static_cast<Seen*>(context);
            std::lock_guard lock(s.m_Lock);
            s.m_nEvent = event;
            s.m_nData = data;
            s.m_Cv.notify_all();
        },
        &seen);
    ASSERT_EQ(device.Connect(config), KvCode::OK) << device.GetInfoString().str();
    // The counter is set to 0 so that the single loss below reads as exactly 1.
    device.SetParameter(KvDeviceParam::CONNECTION_LOSSES, int64_t{0});

    // Destroying the simulator stops heartbeat answers, so the client's expiration of 1000 ms runs
    // out.
    sim.reset();  // the device goes silent
    {
        std::unique_lock lock(seen.m_Lock);
        // The client reports within the expiration; the bound here only keeps a
        // broken build from hanging.
        ASSERT_TRUE(
            seen.m_Cv.wait_for(lock, std::chrono::seconds(10), [&] { return seen.m_nEvent != 0; }));
    }
    EXPECT_EQ(seen.m_nEvent, KvDevice::EVENT_CONNECTION_LOST);
    // The callback's data argument carries the result code for the event.
    EXPECT_EQ(seen.m_nData, KvCode::CONNECTION_LOST);
    EXPECT_FALSE(device.IsConnected());
    EXPECT_EQ(Param(device, KvDeviceParam::CONNECTION_LOSSES), 1);
    uint32_t value = 0;
    EXPECT_EQ(device.ReadRegister(Gvcp::Reg::VERSION, &value), KvCode::CONNECTION_LOST);
    // Disconnect succeeds after a loss without any exchange with the vanished device.
    EXPECT_EQ(device.Disconnect(), KvCode::OK) << "a lost device is not asked to release";
}

TEST(KvDevice, CallsWithoutConnectionAnswer23AndBadEntriesAreRefused) {
    KvDevice device;
    uint32_t value = 0;
    uint8_t buffer[8] = {};
    uint32_t count = sizeof buffer;
    uint8_t id[4] = {};
    const uint32_t address = 0;
    // Each entry pairs a name for the failure message with a lambda that captures the buffers by
    // reference.
    const std::vector<std::pair<const char*, std::function<KvResult()>>> calls = {
        {"ReadRegister", [&] { return device.ReadRegister(0, &value); }},
        {"WriteRegister", [&] { return device.WriteRegister(0, 1); }},
        {"ReadRegisters", [&] { return device.ReadRegisters(&address, &value, 1); }},
        {"ReadMemory", [&] { return device.ReadMemory(0, buffer, &count); }},
        {"WriteMemory", [&] { return device.WriteMemory(0, buffer, sizeof buffer); }},
        {"GetId", [&] { return device.GetId(id); }},
        {"Reset", [&] { return device.Reset(); }},
        {"SaveConfiguration", [&] { return device.SaveConfiguration(false, true, false, false); }},
    };
    for (const auto& [name, call] : calls) {
        // Every call must answer NOT_CONNECTED and leave the same info string.
        EXPECT_EQ(call(), KvCode::NOT_CONNECTED) << name;
        EXPECT_EQ(device.GetInfoString().str(), "The device is not connected") << name;
    }
    EXPECT_EQ(device.Disconnect(), KvCode::OK);

    KvConfig empty;
    empty.AddDevice();  // no IP address
    // An entry without an IP address is refused before anything is sent.
    EXPECT_EQ(device.Connect(empty), KvCode::WRONG_STATE);

    KvConfig nobody;  // nothing answers there
    Entry(nobody, "127.0.0.73");
    // A 20 ms answer time-out and no retries make the failed connect end quickly with TIMEOUT.
    nobody.SetParameter(ANSWER_TIMEOUT, int64_t{20});
    nobody.SetParameter(RETRY_COUNT, int64_t{0});
    EXPECT_EQ(device.Connect(nobody), KvCode::TIMEOUT);
    EXPECT_FALSE(device.IsConnected());

    GvcpTestDevice sim("127.0.0.74");
    KvConfig badMac;
    Entry(badMac, "127.0.0.74");
    // A MAC of only three groups cannot be used to set the IP, so Connect fails with WRONG_STATE
    // and takes no control.
    badMac.SetParameter(MAC_ADDRESS, KvString("02:4B:56"));
    EXPECT_EQ(device.Connect(badMac, KvDevice::FLAG_SET_IP_ON_CONNECT), KvCode::WRONG_STATE);
    EXPECT_FALSE(sim.m_Device.Controller().has_value());
}

TEST(KvDevice, SetIpOnConnectGivesTheDeviceTheEntryAddress) {
    SimGigEOptions options;
    GvcpTestDevice sim("127.0.0.75", options);
    KvConfig config;
    Entry(config, "127.0.0.75");
    // The entry's MAC matches the simulator's identity, which setting the IP on connect needs.
    config.SetParameter(MAC_ADDRESS, KvString(Gvcp::FormatMac(options.m_Identity.m_Mac)));
    KvDevice device;
    ASSERT_EQ(device.Connect(config, KvDevice::FLAG_SET_IP_ON_CONNECT), KvCode::OK)
        << device.GetInfoString().str();
    EXPECT_EQ(sim.m_Device.CurrentIp(), 0x7F00004Bu);
    EXPECT_EQ(device.GetConnectFlags(), KvDevice::FLAG_SET_IP_ON_CONNECT);
}

TEST(KvDevice, TimingParametersHaveTheRangesTheOptionsPagesCheckAgainst) {
    // Ranges and defaults can be read and set without any connection.
    KvDevice device;  // default-constructed, as the options pages keep one
    namespace D = KvDeviceParam;
    for (uint32_t id :
         {D::ANSWER_TIMEOUT, D::RETRY_COUNT, D::FIRST_PACKET_TIMEOUT, D::PACKET_TIMEOUT,
          D::REQUEST_TIMEOUT, D::PACKET_SIZE, D::HEARTBEAT_INTERVAL, D::HEARTBEAT_EXPIRATION}) {
        int64_t min = -1, max = -1, value = -1;
        ASSERT_EQ(device.GetParameterRange(id, min, max), KvCode::OK) << id;
        ASSERT_EQ(device.GetParameter(id, value), KvCode::OK) << id;
        EXPECT_LE(min, value) << id;
        EXPECT_LE(value, max) << id;
        // One past the maximum is refused, while the minimum is accepted. For HEARTBEAT_EXPIRATION
        // that minimum is 0.
        EXPECT_EQ(device.SetParameter(id, max + 1), KvCode::INVALID_ARGUMENT) << id;
        EXPECT_EQ(device.SetParameter(id, min), KvCode::OK) << id;
    }
    // Heartbeat expiration: 0 (the device's own) or from 500 on.
    int64_t min = -1, max = -1;
    device.GetParameterRange(D::HEARTBEAT_EXPIRATION, min, max);
    EXPECT_EQ(min, 0);
    // The accepted expirations have a hole: 0, then 500 up to max. The last accepted value is max.
    for (const auto& [value, result] : {std::pair<int64_t, KvResult>{0, KvCode::OK},
                                        {1, KvCode::INVALID_ARGUMENT},
                                        {499, KvCode::INVALID_ARGUMENT},
                                        {500, KvCode::OK},
                                        {max, KvCode::OK}}) {
        EXPECT_EQ(device.SetParameter(D::HEARTBEAT_EXPIRATION, value), result) << value;
    }
    int64_t kept = -1;
    device.GetParameter(D::HEARTBEAT_EXPIRATION, kept);
    EXPECT_EQ(kept, max) << "a refused value changes nothing";
}

TEST(KvDevice, ConnectTakesTheEntryTimingAndRefusesWhatTheDeviceCannotUse) {
    GvcpTestDevice sim("127.0.0.186");
    KvConfig config;
    // An expiration of 0 leaves the device's heartbeat time-out register at its default.
    Entry(config, "127.0.0.186", 0, 1, 200, 0);  // expiration 0: the device's own
    KvDevice device;
    ASSERT_EQ(device.Connect(config), KvCode::OK) << device.GetInfoString().str();
    EXPECT_EQ(Param(device, KvDeviceParam::ANSWER_TIMEOUT), 200);
    EXPECT_EQ(Param(device, KvDeviceParam::HEARTBEAT_INTERVAL), 200);
    uint32_t timeout = 0;
    ASSERT_EQ(device.ReadRegister(Gvcp::Reg::HEARTBEAT_TIMEOUT, &timeout), KvCode::OK);
    EXPECT_EQ(timeout, Gvcp::DEFAULT_HEARTBEAT_TIMEOUT_MS) << "the device keeps its own";
    ASSERT_EQ(device.Disconnect(), KvCode::OK);

    // The configuration takes these; the device refuses to run with them.
    for (const auto& [id, value] : {std::pair<uint32_t, int64_t>{PACKET_TIMEOUT, 0},
                                    {HEARTBEAT_EXPIRATION, 300},
                                    {REQUEST_TIMEOUT, 3600000}}) {
        // Each bad value is accepted by the configuration but refused by Connect with
        // INVALID_ARGUMENT. The info string must name the value, and no control may be left taken.
        KvConfig bad;
        Entry(bad, "127.0.0.186");
        ASSERT_EQ(bad.SetParameter(id, value), KvCode::OK) << id;
        EXPECT_EQ(device.Connect(bad), KvCode::INVALID_ARGUMENT) << id;
        EXPECT_NE(device.GetInfoString().str().find(std::to_string(value)), std::string::npos)
            << device.GetInfoString().str();
        EXPECT_FALSE(device.IsConnected());
        EXPECT_FALSE(sim.m_Device.Controller().has_value()) << id;
    }
}

// Reset and save-to-flash through the real protocol: our device keeps what it
// is asked to across its restart; a foreign camera refuses both with 26.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "GvcpTestDevice.h"
#include "KvConfig.h"
#include "KvDevice.h"
#include "KvDeviceRegisters.h"
#include "SimCameraFeatures.h"
#include "SimChildProcess.h"

using namespace KvConfigParam;
using namespace std::chrono_literals;

namespace {

// The simulated camera's width feature in the device's register space; the test expects 640 after
// a boot with defaults.
const uint32_t WIDTH = KvDeviceReg::FEATURES_BASE + SimCameraFeatures::WIDTH;

// A short answer timeout with one retry keeps each failed Connect brief while the device boots,
// and the heartbeat settings are those used across these tests.
void Entry(KvConfig& config, const std::string& address) {
    config.AddDevice();
    config.SetParameter(IP_ADDRESS, KvString("[" + address + "]"));
    config.SetParameter(ANSWER_TIMEOUT, int64_t{100});
    config.SetParameter(RETRY_COUNT, int64_t{1});
    config.SetParameter(HEARTBEAT_INTERVAL, int64_t{200});
    config.SetParameter(HEARTBEAT_EXPIRATION, int64_t{1000});
}

// Connects as the reset dialog's caller would: again and again until the
// device has booted (bounded, so a device that never returns fails the test).
KvResult ConnectWhenBack(KvDevice& device, const KvConfig& config) {
    // The result starts as TIMEOUT only so that the loop runs; after 30 failed attempts the last
    // attempt's failure is returned, so a device that never comes back ends the test instead of
    // hanging it.
    KvResult result = KvCode::TIMEOUT;
    for (int i = 0; i < 30 && result != KvCode::OK; ++i) {
        result = device.Connect(config);
    }
    return result;
}

// Reads the 16-byte name field and keeps the bytes before the first zero, or all 16 bytes if there
// is none; "line-7" followed by zeros gives "line-7".
std::string UserName(KvDevice& device) {
    char field[16] = {};
    uint32_t count = sizeof field;
    EXPECT_EQ(device.ReadMemory(Gvcp::Reg::USER_NAME, field, &count), KvCode::OK);
    return std::string(field, std::find(field, field + sizeof field, '\0'));
}

// A failed read records a test failure and returns 0, so the following comparison fails too.
uint32_t Register(KvDevice& device, uint32_t address) {
    uint32_t value = 0;
    EXPECT_EQ(device.ReadRegister(address, &value), KvCode::OK);
    return value;
}

}  // namespace

TEST(KvDeviceReset, OurDeviceRestartsAndKeepsWhatWasSavedToFlash) {
    SimGigEOptions options;
    // The 300 ms boot delay keeps the device booting long enough for the checks made right after
    // Reset returns.
    options.m_BootDelay = 300ms;
    GvcpTestDevice sim("127.0.0.180", options);
    KvConfig config;
    Entry(config, "127.0.0.180");
    KvDevice device;
    ASSERT_EQ(device.Connect(config), KvCode::OK) << device.GetInfoString().str();

    ASSERT_EQ(device.WriteRegister(WIDTH, 320), KvCode::OK);
    device.SetParameter(KvDeviceParam::DEVICE_NAME, KvString("line-7"));
    ASSERT_EQ(device.SaveConfiguration(true, true, true, false), KvCode::OK)
        << device.GetInfoString().str();
    // The saved width is 320 and the live width becomes 480, so reading 320 after the restart
    // shows that the flash copy was loaded, not the last value written.
    ASSERT_EQ(device.WriteRegister(WIDTH, 480), KvCode::OK) << "changed after the save";

    // Reset returns OK even though the link ends with it: later reads give NOT_CONNECTED, and
    // Disconnect on the dropped link still returns OK.
    ASSERT_EQ(device.Reset(), KvCode::OK) << device.GetInfoString().str();
    EXPECT_FALSE(device.IsConnected());
    EXPECT_FALSE(sim.m_Device.Controller().has_value()) << "the device dropped the privilege";
    EXPECT_TRUE(sim.m_Device.IsBooting(SimGigEDevice::Clock::now()));
    uint32_t value = 0;
    EXPECT_EQ(device.ReadRegister(WIDTH, &value), KvCode::NOT_CONNECTED);
    EXPECT_EQ(device.Disconnect(), KvCode::OK);

    ASSERT_EQ(ConnectWhenBack(device, config), KvCode::OK) << device.GetInfoString().str();
    EXPECT_EQ(Register(device, WIDTH), 320u) << "the saved configuration, not the later change";
    EXPECT_EQ(UserName(device), "line-7");
    EXPECT_EQ(Register(device, Gvcp::Reg::IP_CONFIG_CURRENT), 1u) << "persistent IP";

    // False flags boot the groups with their defaults.
    ASSERT_EQ(device.SaveConfiguration(false, false, false, false), KvCode::OK);
    ASSERT_EQ(device.Reset(), KvCode::OK);
    ASSERT_EQ(ConnectWhenBack(device, config), KvCode::OK) << device.GetInfoString().str();
    EXPECT_EQ(Register(device, WIDTH), 640u);
    EXPECT_EQ(UserName(device), "");
    EXPECT_NE(Register(device, Gvcp::Reg::IP_CONFIG_CURRENT) & 0x2, 0u) << "DHCP";

    // Our plain GigE device keeps no state: refused whole, nothing written.
    device.SetParameter(KvDeviceParam::DEVICE_NAME, KvString("other"));
    // Asking for the fourth group makes the whole save fail; the name set just before is not
    // written, which the empty name read below shows.
    EXPECT_EQ(device.SaveConfiguration(true, true, true, true), KvCode::NOT_SUPPORTED);
    EXPECT_EQ(device.GetInfoString().str(), "The device cannot keep its state");
    EXPECT_EQ(UserName(device), "");
    EXPECT_TRUE(device.IsConnected()) << "a refused save leaves the connection alone";
    EXPECT_EQ(device.Disconnect(), KvCode::OK);
}

TEST(KvDeviceReset, AMonitoringSlaveCannotResetNorSave) {
    GvcpTestDevice sim("127.0.0.182");
    KvConfig master, slave;
    Entry(master, "127.0.0.182");
    Entry(slave, "127.0.0.182");
    slave.SetParameter(MULTI_TARGET_MODE, int64_t{1});
    slave.SetParameter(MASTER, int64_t{0});
    KvDevice first, monitor;
    ASSERT_EQ(first.Connect(master), KvCode::OK) << first.GetInfoString().str();
    ASSERT_EQ(monitor.Connect(slave), KvCode::OK) << monitor.GetInfoString().str();
    // Both calls need the control privilege, which only the master holds; the device does not
    // start booting, and the master's connection stays open.
    EXPECT_EQ(monitor.Reset(), KvCode::ACCESS_DENIED);
    EXPECT_EQ(monitor.SaveConfiguration(false, false, true, false), KvCode::ACCESS_DENIED);
    EXPECT_FALSE(sim.m_Device.IsBooting(SimGigEDevice::Clock::now()));
    EXPECT_TRUE(first.IsConnected());
}

TEST(KvDeviceReset, AForeignCameraAnswers26AndStaysConnected) {
    const char* const address = "127.0.0.181";
    // A missing program or a loopback address that cannot be added skips the test instead of
    // failing it.
    if (!SimHaveProgram("arv-fake-gv-camera-0.8")) {
        GTEST_SKIP() << "arv-fake-gv-camera-0.8 missing (Debian package aravis-tools)";
    }
    if (!SimAddLoopbackAddress(address)) {
        GTEST_SKIP() << "the peer camera binds only to an address lo carries; run in scripts/netns";
    }
    SimChildProcess camera;
    ASSERT_TRUE(camera.Start({"arv-fake-gv-camera-0.8", "-i", address}));
    KvConfig config;
    Entry(config, address);
    config.SetParameter(ANSWER_TIMEOUT, int64_t{200});
    KvDevice device;
    // The child process may not be listening yet when Start returns, so the connect is repeated
    // until it answers.
    ASSERT_EQ(ConnectWhenBack(device, config), KvCode::OK) << device.GetInfoString().str();

    // The test expects the foreign camera to refuse both requests with NOT_SUPPORTED while the
    // connection stays open.
    EXPECT_EQ(device.Reset(), KvCode::NOT_SUPPORTED);
    EXPECT_EQ(device.SaveConfiguration(false, false, true, false), KvCode::NOT_SUPPORTED);
    EXPECT_EQ(device.GetInfoString().str(), "The device cannot keep its configuration");
    EXPECT_TRUE(device.IsConnected());
    EXPECT_EQ(device.Disconnect(), KvCode::OK);
}

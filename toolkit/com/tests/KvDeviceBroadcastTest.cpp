// Broadcasts on a real broadcast-capable network: a pair of virtual Ethernet
// interfaces inside the private test namespace (SimPrivateSubnet). Finding
// devices by broadcast, and giving a device the entry's address at connect
// (its stream moving along), and a device moved while a client streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "GvcpDiscovery.h"
#include "GvcpTestDevice.h"
#include "KvConfig.h"
#include "KvDevice.h"
#include "KvDeviceFinder.h"
#include "SimPrivateSubnet.h"
#include "StreamingTestCamera.h"

namespace {

SimGigEOptions Named(const std::string& name, uint8_t macLast) {
    SimGigEOptions options;
    options.m_Identity.m_sUserName = name;
    options.m_Identity.m_Mac = {0x02, 0x4B, 0x56, 0x00, 0x02, macLast};
    options.m_nCameraIdFirst = 1;
    options.m_nCameraIdSecond = macLast;
    return options;
}

// A connection entry for the device with that MAC at that address.
KvResult Entry(KvConfig& config, const std::string& address, const char* mac) {
    const KvResult added = config.AddDevice();
    config.SetParameter(KvConfigParam::IP_ADDRESS, KvString("[" + address + "]"));
    config.SetParameter(KvConfigParam::MAC_ADDRESS, KvString(mac));
    config.SetParameter(KvConfigParam::ANSWER_TIMEOUT, int64_t{300});
    config.SetParameter(KvConfigParam::RETRY_COUNT, int64_t{1});
    return added;
}

// The interface's MAC as the ip tool reports it ("name@peer UP aa:bb:..").
std::string InterfaceMac(const std::string& name) {
    int status = -1;
    std::istringstream line(SimRunProgram({"ip", "-br", "link", "show", "dev", name}, status));
    std::string interface, state, mac;
    line >> interface >> state >> mac;
    std::transform(mac.begin(), mac.end(), mac.begin(), ::toupper);
    return mac;
}

}  // namespace

TEST(KvDeviceBroadcast, TheFinderFindsEveryDeviceOnTheChosenInterface) {
    SimPrivateSubnet subnet("kvbfind", 0);
    if (!subnet.Ready()) {
        GTEST_SKIP() << "no broadcast network for this test: " << subnet.Why();
    }
    ASSERT_TRUE(subnet.AddDeviceAddress(3));
    GvcpTestDevice left(subnet.Address(2), Named("left", 0x21));
    GvcpTestDevice right(subnet.Address(3), Named("right", 0x22));

    KvFindOptions options;
    options.m_bBroadcast = true;
    options.m_Interfaces = {KvString(subnet.Host())};
    options.m_nAnswerTimeoutMs = 400;
    KvDeviceFinder finder;
    std::vector<KvDeviceRecord> found;
    ASSERT_EQ(finder.Find(options, found), KvCode::OK) << finder.GetInfoString().str();
    std::sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.m_sIp < b.m_sIp; });
    ASSERT_EQ(found.size(), 2u) << "each device once, though both listen on one broadcast address";
    EXPECT_EQ(found[0].m_sIp, "[" + subnet.Address(2) + "]");
    EXPECT_EQ(found[0].m_sName, "left");
    EXPECT_EQ(found[0].m_sMac, "02:4B:56:00:02:21");
    EXPECT_EQ(found[0].m_nId[1], 0x21);
    EXPECT_EQ(found[1].m_sIp, "[" + subnet.Address(3) + "]");
    EXPECT_EQ(found[1].m_sName, "right");
    EXPECT_EQ(found[0].m_sAdapterID, InterfaceMac(subnet.Host()))
        << "the adapter is the interface the broadcast went out on";
}

// The device holds another address than the entry: only force IP, broadcast
// on the network that leads to the entry's address, reaches it.
TEST(KvDeviceBroadcast, SetIpOnConnectGivesTheDeviceTheEntryAddressThroughItsMac) {
    SimPrivateSubnet subnet("kvbsetip", 16);
    if (!subnet.Ready()) {
        GTEST_SKIP() << "no broadcast network for this test: " << subnet.Why();
    }
    ASSERT_TRUE(subnet.AddDeviceAddress(3));  // where the device will be reached
    GvcpTestDevice sim(subnet.Address(2), Named("moved", 0x31));
    KvConfig config;
    ASSERT_EQ(Entry(config, subnet.Address(3), "02-4B-56-00-02-31"), KvCode::OK);

    KvDevice device;
    EXPECT_EQ(device.Connect(config), KvCode::TIMEOUT) << "nobody at the entry's address yet";
    ASSERT_EQ(device.Connect(config, KvDevice::FLAG_SET_IP_ON_CONNECT), KvCode::OK)
        << device.GetInfoString().str();
    EXPECT_EQ(Gvcp::FormatIp(sim.m_Device.CurrentIp()), subnet.Address(3));
    EXPECT_TRUE(sim.m_Device.Controller().has_value());
    uint32_t value = 0;
    EXPECT_EQ(device.ReadRegister(Gvcp::Reg::CURRENT_IP, &value), KvCode::OK);
    EXPECT_EQ(Gvcp::FormatIp(value), subnet.Address(3));
    EXPECT_EQ(device.ReadRegister(Gvcp::Reg::CURRENT_MASK, &value), KvCode::OK);
    EXPECT_EQ(value, 0xFFFFFFF0u) << "the mask of the network that leads there";
    KvString ip, mac;
    device.GetParameter(KvDeviceParam::IP_ADDRESS, ip);
    device.GetParameter(KvDeviceParam::MAC_ADDRESS, mac);
    EXPECT_EQ(ip.str(), "[" + subnet.Address(3) + "]");
    EXPECT_EQ(mac.str(), "02:4B:56:00:02:31");
    ASSERT_EQ(device.Disconnect(), KvCode::OK);

    config.SetParameter(KvConfigParam::MAC_ADDRESS, KvString("02:4B:56:00:02:99"));
    config.SetParameter(KvConfigParam::IP_ADDRESS, KvString("[" + subnet.Address(2) + "]"));
    EXPECT_EQ(device.Connect(config, KvDevice::FLAG_SET_IP_ON_CONNECT), KvCode::TIMEOUT)
        << "another MAC: no device takes the address";
    EXPECT_EQ(Gvcp::FormatIp(sim.m_Device.CurrentIp()), subnet.Address(3));

    // An address nobody on the wire could serve (the namespace lacks it): the
    // simulated device keeps the one it has and acknowledges nothing.
    config.SetParameter(KvConfigParam::MAC_ADDRESS, KvString("02:4B:56:00:02:31"));
    config.SetParameter(KvConfigParam::IP_ADDRESS, KvString("[" + subnet.Address(5) + "]"));
    EXPECT_EQ(device.Connect(config, KvDevice::FLAG_SET_IP_ON_CONNECT), KvCode::TIMEOUT);
    EXPECT_EQ(Gvcp::FormatIp(sim.m_Device.CurrentIp()), subnet.Address(3));
    EXPECT_EQ(Gvcp::FormatIp(sim.m_FrontEnd.Address()), subnet.Address(3));
}

// After the force IP the device streams from its new address, and the data
// channel takes the stream from there.
TEST(KvDeviceBroadcast, AfterSetIpOnConnectTheStreamComesFromTheNewAddress) {
    SimPrivateSubnet subnet("kvbstream", 48);
    if (!subnet.Ready()) {
        GTEST_SKIP() << "no broadcast network for this test: " << subnet.Why();
    }
    ASSERT_TRUE(subnet.AddDeviceAddress(3));
    StreamingCamera camera(subnet.Address(2), Named("streams", 0x32));
    KvConfig config;
    ASSERT_EQ(Entry(config, subnet.Address(3), "02-4B-56-00-02-32"), KvCode::OK);
    KvDevice device;
    ASSERT_EQ(device.Connect(config, KvDevice::FLAG_SET_IP_ON_CONNECT), KvCode::OK)
        << device.GetInfoString().str();
    ASSERT_EQ(Gvcp::FormatIp(camera.m_Device.CurrentIp()), subnet.Address(3));

    std::vector<uint8_t> image;
    DriverSharedMemory info;
    ASSERT_EQ(GrabOne(device, image, info), KvCode::OK);
    EXPECT_EQ(SimFindPatternMismatch(info.m_nImageID, image), image.size());
    KvStreamStatistics statistics;
    ASSERT_EQ(device.GetStreamStatistics(KvChannel(0), statistics), KvCode::OK);
    EXPECT_EQ(statistics.m_nForeignPackets, 0u);
}

// A device forced to another address while a client streams from it: the
// client connects again at the new address, and the frames come from there.
TEST(KvDeviceBroadcast, ADeviceForcedElsewhereStreamsFromThereOnceTheClientIsBack) {
    SimPrivateSubnet subnet("kvbforced", 144);
    if (!subnet.Ready()) {
        GTEST_SKIP() << "no broadcast network for this test: " << subnet.Why();
    }
    ASSERT_TRUE(subnet.AddDeviceAddress(3));
    StreamingCamera camera(subnet.Address(2), Named("forced", 0x33));
    KvConfig config;
    ASSERT_EQ(Entry(config, subnet.Address(2), "02-4B-56-00-02-33"), KvCode::OK);
    KvDevice device;
    ASSERT_EQ(device.Connect(config), KvCode::OK) << device.GetInfoString().str();
    std::vector<uint8_t> image;
    DriverSharedMemory info;
    ASSERT_EQ(GrabOne(device, image, info), KvCode::OK);

    // Another tool on the network moves the device while it is controlled.
    GvcpDiscovery tool;
    tool.SetAnswerTimeout(300);
    const uint32_t moved = *Gvcp::ParseIp(subnet.Address(3));
    ASSERT_EQ(tool.ForceIp({0x02, 0x4B, 0x56, 0x00, 0x02, 0x33}, moved, 0xFFFFFFF0, 0, 2),
              KvCode::OK)
        << tool.GetInfoString().str();
    ASSERT_EQ(camera.m_Device.CurrentIp(), moved);

    device.Disconnect();  // the old address answers no more: its result tells nothing
    config.SetParameter(KvConfigParam::IP_ADDRESS, KvString("[" + subnet.Address(3) + "]"));
    ASSERT_EQ(device.Connect(config), KvCode::OK) << device.GetInfoString().str();
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(GrabOne(device, image, info), KvCode::OK);
        EXPECT_EQ(SimFindPatternMismatch(info.m_nImageID, image), image.size());
    }
    KvStreamStatistics statistics;
    ASSERT_EQ(device.GetStreamStatistics(KvChannel(0), statistics), KvCode::OK);
    EXPECT_EQ(statistics.m_nForeignPackets, 0u) << "every packet from the device's new address";
    EXPECT_GE(statistics.m_nImages, 2u);
}

// What the connect flags change about the link to the device: reconnection
// after a loss, the link check after a data error, the interrupt channel's
// keep-alive, and a multicast master without image data.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "GvcpTestDevice.h"
#include "GvspForgingSender.h"
#include "KvChannel.h"
#include "KvConfig.h"
#include "KvDevice.h"
#include "KvDeviceRedezeFixture.h"
#include "SimGvspSender.h"
#include "SimTestPattern.h"
#include "StreamingTestCamera.h"

using namespace std::chrono_literals;

namespace {

std::unique_ptr<KvConfig> Entry(const std::string& address, int64_t intervalMs = 200,
                                int64_t expirationMs = 1000) {
    auto entry = std::make_unique<KvConfig>();
    KvConfig& config = *entry;
    config.AddDevice();
    config.SetParameter(KvConfigParam::IP_ADDRESS, KvString("[" + address + "]"));
    config.SetParameter(KvConfigParam::ANSWER_TIMEOUT, int64_t{200});
    config.SetParameter(KvConfigParam::RETRY_COUNT, int64_t{1});
    config.SetParameter(KvConfigParam::PACKET_TIMEOUT, int64_t{100});
    config.SetParameter(KvConfigParam::HEARTBEAT_INTERVAL, intervalMs);
    config.SetParameter(KvConfigParam::HEARTBEAT_EXPIRATION, expirationMs);
    return entry;
}

// The event callback's calls, in order.
struct Events {
    std::mutex m_mLock;
    std::condition_variable m_cv;
    std::vector<std::pair<uint32_t, uint32_t>> m_Seen;

    void Listen(KvDevice& device) {
        device.RegisterCallback(
            KvDevice::CALLBACK_EVENT,
            [](void* context, uint32_t event, uint32_t data) {
                auto& self = *static_cast<Events*>(context);
                std::lock_guard lock(self.m_mLock);
                self.m_Seen.emplace_back(event, data);
                self.m_cv.notify_all();
            },
            this);
    }
    // True once count events came; the bound only keeps a broken build from hanging.
    bool WaitFor(size_t count, std::chrono::milliseconds bound = 10s) {
        std::unique_lock lock(m_mLock);
        return m_cv.wait_for(lock, bound, [&] { return m_Seen.size() >= count; });
    }
    std::vector<std::pair<uint32_t, uint32_t>> Seen() {
        std::lock_guard lock(m_mLock);
        return m_Seen;
    }
};

uint32_t Register(SimGigEDevice& sim, uint32_t address) {
    uint32_t value = 0;
    EXPECT_EQ(sim.AddressSpace().Read32(address, value), Gvcp::Status::SUCCESS);
    return value;
}

const std::pair<uint32_t, uint32_t> LOST{KvDevice::EVENT_CONNECTION_LOST, KvCode::CONNECTION_LOST};
const std::pair<uint32_t, uint32_t> BACK{KvDevice::EVENT_RECONNECTED, 0};

}  // namespace

// The device restarts (a fresh one on the same address): the heartbeat notices
// the silence, and the device is taken back with its heartbeat timeout and the
// open data channel's destination written again.
TEST(KvDeviceLink, ALostDeviceIsReconnectedWithItsChannelsAimedAgain) {
    const std::string address = "127.0.0.240";
    auto sim = std::make_unique<GvcpTestDevice>(address);
    KvDevice device;
    Events events;
    events.Listen(device);
    ASSERT_EQ(device.Connect(*Entry(address)), KvCode::OK) << device.GetInfoString().str();
    ASSERT_EQ(device.FlushData(KvChannel(0)), KvCode::OK);  // opens data channel 0
    const uint32_t channelPort = Register(sim->m_Device, Gvcp::Reg::SCP0);
    ASSERT_NE(channelPort, 0u);

    sim.reset();
    ASSERT_TRUE(events.WaitFor(1));
    EXPECT_FALSE(device.IsConnected());
    sim = std::make_unique<GvcpTestDevice>(address);
    ASSERT_TRUE(events.WaitFor(2));
    EXPECT_EQ(events.Seen(), (std::vector{LOST, BACK}));
    EXPECT_TRUE(device.IsConnected());
    EXPECT_TRUE(sim->m_Device.Controller().has_value()) << "the privilege is ours again";
    EXPECT_EQ(Register(sim->m_Device, Gvcp::Reg::HEARTBEAT_TIMEOUT), 1000u);
    EXPECT_EQ(Register(sim->m_Device, Gvcp::Reg::SCP0), channelPort);
    uint32_t value = 0;
    EXPECT_EQ(device.ReadRegister(Gvcp::Reg::VERSION, &value), KvCode::OK);

    // Lost once more: the heartbeat runs again after the reconnection.
    sim->m_FrontEnd.Stop();
    ASSERT_TRUE(events.WaitFor(3));
    int64_t losses = 0;
    device.GetParameter(KvDeviceParam::CONNECTION_LOSSES, losses);
    EXPECT_EQ(losses, 2);
    EXPECT_EQ(device.Disconnect(), KvCode::OK) << "ends the attempts";
}

TEST(KvDeviceLink, WithoutReconnectionALostDeviceStaysLost) {
    const std::string address = "127.0.0.241";
    GvcpTestDevice sim(address);
    KvDevice device;
    Events events;
    events.Listen(device);
    ASSERT_EQ(device.Connect(*Entry(address), KvDevice::FLAG_NO_DATA_LINK_CHECK_ON_ERROR),
              KvCode::OK)
        << device.GetInfoString().str();
    sim.m_FrontEnd.Stop();
    ASSERT_TRUE(events.WaitFor(1));
    std::string error;
    ASSERT_TRUE(sim.m_FrontEnd.Start(address, Gvcp::PORT, error)) << error;
    // Several heartbeat intervals with the device back: nobody asks for it.
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(events.Seen(), (std::vector{LOST}));
    EXPECT_FALSE(device.IsConnected());
    EXPECT_FALSE(sim.m_Device.Controller().has_value());
    uint32_t value = 0;
    EXPECT_EQ(device.ReadRegister(Gvcp::Reg::VERSION, &value), KvCode::CONNECTION_LOST);
}

// The control channel goes silent while the stream goes on; the heartbeat is
// far too slow to notice, so only the link check after an image that lost
// packets can.
TEST(KvDeviceLink, AnImageWithLostPacketsMakesTheDeviceCheckTheLink) {
    for (const uint32_t flags : {0u, KvDevice::FLAG_NO_DATA_LINK_CHECK_ON_ERROR}) {
        SCOPED_TRACE(flags);
        const std::string address = flags ? "127.0.0.243" : "127.0.0.242";
        GvcpTestDevice sim(address);
        SimPatternSource source(sim.m_Device);
        SimGvspSenderOptions lossy;
        lossy.m_dDropPercent = 20;
        SimGvspSender sender(sim.m_Device, source, lossy);
        std::string error;
        ASSERT_TRUE(sender.Start(address, error)) << error;
        KvDevice device;
        Events events;
        events.Listen(device);
        ASSERT_EQ(device.Connect(*Entry(address, 60000, 600000), flags), KvCode::OK)
            << device.GetInfoString().str();
        const uint32_t features = KvDeviceReg::FEATURES_BASE;
        ASSERT_EQ(device.WriteRegister(features + SimCameraFeatures::WIDTH, 320), KvCode::OK);
        ASSERT_EQ(device.WriteRegister(features + SimCameraFeatures::HEIGHT, 240), KvCode::OK);
        ASSERT_EQ(device.FlushData(KvChannel(0)), KvCode::OK);  // the channel aimed at us
        ASSERT_EQ(device.WriteRegister(features + SimCameraFeatures::ACQUISITION_START, 1),
                  KvCode::OK);  // continuous
        sim.m_FrontEnd.Stop();
        // Armed only now, so the image it takes comes after the control channel went silent.
        std::vector<uint8_t> image(320 * 240);
        KvResultEvent armed(true, false);
        ASSERT_EQ(device.ReceiveData(KvChannel(0), image.data(), image.size(), &armed, nullptr,
                                     nullptr, KvDevice::RECEIVE_IGNORE_MISSING_PACKETS),
                  KvCode::OK);
        ASSERT_EQ(armed.WaitForResult(), KvCode::DATA_LOST);
        if (flags) {
            // A check (one read, one retry of 200 ms) would have ended by now.
            std::this_thread::sleep_for(1s);
            EXPECT_TRUE(events.Seen().empty());
            EXPECT_TRUE(device.IsConnected());
            continue;
        }
        ASSERT_TRUE(events.WaitFor(1));
        EXPECT_EQ(events.Seen()[0], LOST);
        EXPECT_FALSE(device.IsConnected());
        ASSERT_TRUE(sim.m_FrontEnd.Start(address, Gvcp::PORT, error)) << error;
        ASSERT_TRUE(events.WaitFor(2));
        EXPECT_EQ(events.Seen()[1], BACK);
        EXPECT_TRUE(device.IsConnected());
        device.WriteRegister(features + SimCameraFeatures::ACQUISITION_STOP, 1);
    }
}

// A NAT or a restart moved the device's message channel away from us: the
// keep-alive brings it back, and no keep-alive leaves it where it is.
TEST(KvDeviceLink, InterruptKeepAliveKeepsTheMessageChannelAimedAtUs) {
    for (const uint32_t flags : {0u, KvDevice::FLAG_NO_INTERRUPT_KEEP_ALIVE}) {
        SCOPED_TRACE(flags);
        RedezeFixture redeze(flags ? "127.0.0.245" : "127.0.0.244");
        KvDevice& device = redeze.m_Device;
        ASSERT_EQ(device.Disconnect(), KvCode::OK);
        ASSERT_EQ(device.Connect(*Entry(redeze.m_sAddress), flags), KvCode::OK)
            << device.GetInfoString().str();
        SimGigEDevice& sim = redeze.m_Sim.Device();
        const uint32_t ours = Register(sim, Gvcp::Reg::MCP);
        ASSERT_NE(ours, 0u);
        ASSERT_EQ(device.WriteRegister(Gvcp::Reg::MCP, 40000), KvCode::OK);
        // Five keep-alive intervals.
        std::this_thread::sleep_for(1s);
        EXPECT_EQ(Register(sim, Gvcp::Reg::MCP), flags ? 40000u : ours);
    }
}

TEST(KvDeviceLink, AMulticastMasterWithoutDataOpensNoDataChannel) {
    const std::string address = "127.0.0.246";
    GvcpTestDevice sim(address);
    auto config = Entry(address);
    config->SetParameter(KvConfigParam::MULTI_TARGET_MODE, int64_t{1});
    KvDevice device;
    ASSERT_EQ(device.Connect(*config, KvDevice::FLAG_MULTICAST_NO_DATA), KvCode::OK)
        << device.GetInfoString().str();
    uint8_t buffer[64];
    const uint8_t enable[5] = {0, 0, 0, 0, 1};
    EXPECT_EQ(device.ReceiveData(KvChannel(0), buffer, sizeof buffer, nullptr, nullptr, nullptr, 0),
              KvCode::NOT_SUPPORTED);
    EXPECT_NE(device.GetInfoString().str().find("no image data"), std::string::npos)
        << device.GetInfoString().str();
    EXPECT_EQ(device.FlushData(KvChannel(0)), KvCode::NOT_SUPPORTED);
    EXPECT_EQ(device.SendData(KvChannel(0), buffer, 12), KvCode::NOT_SUPPORTED);
    EXPECT_EQ(device.DeviceIoControl(KvDevice::IOCTL_CONTINUOUS_MODE, enable, 5, nullptr, 0),
              KvCode::NOT_SUPPORTED);
    EXPECT_EQ(Register(sim.m_Device, Gvcp::Reg::SCP0), 0u) << "no channel aimed at us";
    EXPECT_TRUE(sim.m_Device.Controller().has_value()) << "the master still controls";
}

// The device restarts and its stream leaves from another port; its old port
// now belongs to someone else who knows where our channel listens. Once the
// device is back, the channel takes its stream from the new port only.
TEST(KvDeviceLink, AfterAReconnectionTheStreamIsTakenOnlyFromTheDevicesNewPort) {
    const std::string address = "127.0.0.146";
    auto camera = std::make_unique<StreamingCamera>(address);
    KvDevice device;
    Events events;
    events.Listen(device);
    ASSERT_EQ(device.Connect(*Entry(address)), KvCode::OK) << device.GetInfoString().str();
    std::vector<uint8_t> image;
    DriverSharedMemory info;
    ASSERT_EQ(GrabOne(device, image, info), KvCode::OK);
    const auto oldPort = static_cast<uint16_t>(Register(camera->m_Device, Gvcp::Reg::SCSP0));
    const uint32_t channelIp = Register(camera->m_Device, Gvcp::Reg::SCDA0);
    const auto channelPort = static_cast<uint16_t>(Register(camera->m_Device, Gvcp::Reg::SCP0));
    ASSERT_NE(oldPort, 0u);

    camera.reset();
    ASSERT_TRUE(events.WaitFor(1));
    GvspForgingSender squatter(address, oldPort, channelIp, channelPort);
    camera = std::make_unique<StreamingCamera>(address);
    ASSERT_TRUE(events.WaitFor(2));
    EXPECT_EQ(events.Seen(), (std::vector{LOST, BACK}));

    info = {};
    const uint32_t packetSize = device.GetStreamPacketSize(KvChannel(0));
    ASSERT_EQ(GrabOne(device, image, info, [&] { squatter.SendImage(2, 320, 240, packetSize); }),
              KvCode::OK);
    EXPECT_EQ(info.m_nImageID, 1u);
    EXPECT_EQ(SimFindPatternMismatch(info.m_nImageID, image), image.size())
        << "the image is not the camera's";
    KvStreamStatistics statistics;
    for (int i = 0; i < 500 && statistics.m_nForeignPackets < squatter.Sent(); ++i) {
        std::this_thread::sleep_for(10ms);
        ASSERT_EQ(device.GetStreamStatistics(KvChannel(0), statistics), KvCode::OK);
    }
    EXPECT_EQ(statistics.m_nForeignPackets, squatter.Sent());
    EXPECT_EQ(device.Disconnect(), KvCode::OK);
}

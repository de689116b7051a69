// The grab family of camera objects against a simulated ZE Redeze with a Kovra
// camera, served in this process through the real control and stream
// protocols (run inside scripts/netns). Addresses: 127.0.0.220 to 127.0.0.227,
// 127.0.0.229 and 127.0.168.10.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include "KvCameraLink.h"
#include "KvChannel.h"
#include "KvConfig.h"
#include "KvConsoleLine.h"
#include "KvDeviceRegisters.h"
#include "KvGrabber.h"
#include "KvImageBuffer.h"
#include "KvPixelType.h"
#include "SimGvspSender.h"
#include "SimKovraFrames.h"
#include "SimRedezeDevice.h"
#include "SimUdpFrontEnd.h"

using namespace KvCameraParam;
using namespace std::chrono_literals;

namespace {

class PlainCamera : public KvCameraLink {
public:
    explicit PlainCamera(KvGrabber* grabber) : KvCameraLink(grabber, &m_Limits) {}
    KvCameraLimits m_Limits;
};

// The device with its camera and stream sender, a grabber connected to it and
// a camera object on the grabber whose format follows the simulated camera.
struct RedezeCamera {
    explicit RedezeCamera(const std::string& address, double dropPercent = 0)
        : m_Sim(Options(address)),
          m_Front(m_Sim.Device()),
          m_Source([this] { return m_Sim.VideoView(); }),
          m_Sender(m_Sim.Device(), m_Source, SenderOptions(dropPercent)) {
        std::string error;
        EXPECT_TRUE(m_Sim.StartInterrupts(address, error)) << error;
        EXPECT_TRUE(m_Front.Start(address, Gvcp::PORT, error)) << error;
        EXPECT_TRUE(m_Sender.Start(address, error)) << error;
        KvConfig config;
        config.AddDevice();
        config.SetParameter(KvConfigParam::IP_ADDRESS, KvString("[" + address + "]"));
        config.SetParameter(KvConfigParam::ANSWER_TIMEOUT, int64_t{300});
        EXPECT_EQ(m_Grabber.Connect(config), KvCode::OK) << m_Grabber.GetInfoString().str();
        FollowCamera();
    }
    ~RedezeCamera() {
        m_pCamera.reset();
        m_Grabber.Disconnect();
        m_Sender.Stop();
        m_Front.Stop();
    }

    static SimGvspSenderOptions SenderOptions(double dropPercent) {
        SimGvspSenderOptions options;
        options.m_dDropPercent = dropPercent;
        return options;
    }
    static SimRedezeOptions Options(const std::string& address) {
        SimRedezeOptions options;
        options.m_Device.m_Identity.m_nIp = *Gvcp::ParseIp(address);
        options.m_sModel = "VKR-Q1";
        return options;
    }

    // A console command, answered before it returns.
    void Console(const std::string& line) {
        const std::string reply = KvConsoleLine(*m_Grabber.GetDevice(), line);
        ASSERT_NE(reply.find("OK"), std::string::npos) << line << ": " << reply;
        FollowCamera();
    }

    // What a camera module does after reading the camera's settings.
    void FollowCamera() {
        const SimKovraView view = m_Sim.VideoView();
        const SimImageFormat format = SimKovraFormat(view);
        m_Camera.SetParameter(WIDTH, int64_t{format.m_nWidth});
        m_Camera.SetParameter(HEIGHT, int64_t{format.m_nHeight});
        const int depth = view.m_Settings.m_nBitDepth;
        m_Camera.SetParameter(PIXEL_TYPE, static_cast<int64_t>(depth == 8    ? KvPixelID::GRAY8
                                                               : depth == 10 ? KvPixelID::GRAY10
                                                                             : KvPixelID::GRAY12));
        EXPECT_EQ(m_Camera.UpdateToCamera(true), KvCode::OK);
    }

    // The frame the camera sent with this id, as the simulator computes it.
    std::vector<uint8_t> Expected(uint32_t imageId) {
        const SimKovraView view = m_Sim.VideoView();
        std::vector<uint8_t> frame(SimKovraFormat(view).PayloadSize());
        SimKovraFill(view, imageId, frame);
        return frame;
    }

    void Trigger() {
        m_Sim.WithCamera([](KvSimKovraCamera& camera) {
            camera.SetTriggerInput(KovraTriggerSource::External, true);
            camera.SetTriggerInput(KovraTriggerSource::External, false);
        });
    }

    SimRedezeDevice m_Sim;
    SimUdpFrontEnd m_Front;
    SimKovraImageSource m_Source;
    SimGvspSender m_Sender;
    KvGrabber m_Grabber;
    std::unique_ptr<PlainCamera> m_pCamera = std::make_unique<PlainCamera>(&m_Grabber);
    PlainCamera& m_Camera = *m_pCamera;
};

// Takes the next filled image and checks it against what the camera sent.
void ExpectNextImageIntact(RedezeCamera& rig, KvImageBuffer& buffer, uint32_t* imageId = nullptr) {
    KvReadSlot slot;
    ASSERT_EQ(buffer.GetNextFilledBuffer(slot, 5000), KvCode::OK);
    const std::vector<uint8_t> expected = rig.Expected(slot.m_Info.GetImageID());
    ASSERT_EQ(slot.m_Info.GetImageSize(), expected.size());
    EXPECT_EQ(std::memcmp(slot.m_pData, expected.data(), expected.size()), 0)
        << "image " << slot.m_Info.GetImageID();
    if (imageId) {
        *imageId = slot.m_Info.GetImageID();
    }
    buffer.ReleaseBuffer(slot.m_nSlot);
}

}  // namespace

TEST(KvCameraGrab, SingleGrabsBringTheCamerasFramesIntact) {
    RedezeCamera rig("127.0.0.220");
    KvImageBuffer buffer(1, 1, KvPixelID::GRAY8);
    ASSERT_EQ(rig.m_Camera.SetupBuffer(&buffer), KvCode::OK);
    EXPECT_EQ(buffer.GetBufferSize(), 640u * 480);

    uint32_t previous = 0;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(rig.m_Camera.Grab(0, &buffer), KvCode::OK) << rig.m_Camera.GetInfoString().str();
        uint32_t id = 0;
        ExpectNextImageIntact(rig, buffer, &id);
        EXPECT_GT(id, previous);
        previous = id;
    }
    EXPECT_EQ(rig.m_Camera.GetPerformanceMonitor()->GetImageCount(), 3u);
    EXPECT_EQ(rig.m_Camera.GetPerformanceMonitor()->GetBadImageCount(), 0u);
}

// The console's settings shape the image, and the camera object's pixel type
// tells the device how to lay out the 12-bit samples.
TEST(KvCameraGrab, ConsoleSettingsAndPixelTypeShowInTheImage) {
    RedezeCamera rig("127.0.0.221");
    rig.Console("shw 11 110");
    rig.Console("shm w");
    rig.Console("stm 1");
    rig.Console("sbd 12");
    struct Case {
        uint64_t m_nPixelType;
        uint32_t m_nLeaderFormat;
        size_t m_nLineBytes;
    };
    const Case cases[] = {
        {KvPixelID::GRAY12, 0x01100005, 200},             // Mono12: the low bits
        {KvPixelID::GRAY12_NORMALIZED, 0x01100007, 200},  // Mono16: the top bits
        {KvPixelID::GRAY12_PACKED, 0x010C0047, 150},      // Mono12p
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_nPixelType);
        ASSERT_EQ(rig.m_Camera.SetParameter(PIXEL_TYPE, static_cast<int64_t>(c.m_nPixelType)),
                  KvCode::OK);
        ASSERT_EQ(rig.m_Camera.UpdateToCamera(true), KvCode::OK);
        KvImageBuffer buffer(1, 1, KvPixelID::GRAY8);
        ASSERT_EQ(rig.m_Camera.SetupBuffer(&buffer), KvCode::OK);
        ASSERT_EQ(rig.m_Camera.Grab(0, &buffer), KvCode::OK) << rig.m_Camera.GetInfoString().str();

        KvReadSlot slot;
        ASSERT_EQ(buffer.GetNextFilledBuffer(slot, 5000), KvCode::OK);
        EXPECT_EQ(slot.m_Info.GetWidth(), 100u);
        EXPECT_EQ(slot.m_Info.GetHeight(), 480u);
        EXPECT_EQ(slot.m_Info.GetPixelType(), c.m_nLeaderFormat);
        ASSERT_EQ(slot.m_Info.GetImageSize(), c.m_nLineBytes * 480);
        // Test pattern 1: a ramp along the line that moves with the frame.
        const auto* line = static_cast<const uint8_t*>(slot.m_pData) + 9 * c.m_nLineBytes;
        const uint32_t id = slot.m_Info.GetImageID();
        for (uint32_t x = 0; x < 100; ++x) {
            const uint32_t ramp = 16 * (x + id) & 4095;
            uint32_t sample = 0;
            if (c.m_nLineBytes == 150) {  // two samples in three bytes, low bits first
                const uint8_t* pair = line + 3 * (x / 2);
                sample = x % 2 ? (pair[1] >> 4 | pair[2] << 4) : (pair[0] | (pair[1] & 0xF) << 8);
            } else {
                sample = line[2 * x] | line[2 * x + 1] << 8;
            }
            ASSERT_EQ(sample, c.m_nPixelType == KvPixelID::GRAY12_NORMALIZED ? ramp << 4 : ramp)
                << x;
        }
        buffer.ReleaseBuffer(slot.m_nSlot);
    }
}

TEST(KvCameraGrab, GrabbingThreadFillsTheQueueInOrderUntilStopped) {
    RedezeCamera rig("127.0.0.222");
    KvImageBuffer buffer(1, 1, KvPixelID::GRAY8, 8);
    ASSERT_EQ(rig.m_Camera.SetupBuffer(&buffer), KvCode::OK);
    ASSERT_EQ(rig.m_Camera.StartGrabbing(0, &buffer), KvCode::OK)
        << rig.m_Camera.GetInfoString().str();
    EXPECT_TRUE(rig.m_Camera.IsGrabbing(0));
    EXPECT_TRUE(rig.m_Camera.GetPerformanceMonitor()->IsContinuousMode());

    EXPECT_EQ(rig.m_Camera.StartGrabbing(0, &buffer), KvCode::WRONG_STATE);
    EXPECT_EQ(rig.m_Camera.GetInfoString(), KvString("The acquisition is running"));
    EXPECT_EQ(rig.m_Camera.Grab(0, &buffer), KvCode::WORKER_RUNNING);
    EXPECT_EQ(rig.m_Camera.Trigger(0), KvCode::WORKER_RUNNING);
    EXPECT_EQ(rig.m_Camera.StartRecording(0, ""), KvCode::WRONG_STATE);

    uint32_t previous = 0;
    for (int i = 0; i < 10; ++i) {
        uint32_t id = 0;
        ExpectNextImageIntact(rig, buffer, &id);
        EXPECT_GT(id, previous);
        previous = id;
    }
    ASSERT_EQ(rig.m_Camera.StopGrabbing(0), KvCode::OK);
    EXPECT_FALSE(rig.m_Camera.IsGrabbing(0));
    EXPECT_FALSE(rig.m_Camera.GetPerformanceMonitor()->IsContinuousMode());
    EXPECT_GE(rig.m_Camera.GetPerformanceMonitor()->GetImageCount(), 10u);
    EXPECT_EQ(rig.m_Camera.StopGrabbing(0), KvCode::WRONG_STATE);
    EXPECT_EQ(rig.m_Camera.GetInfoString(), KvString("The acquisition is already stopped"));
    EXPECT_EQ(rig.m_Sim.Device().Acquisition().m_bAcquiring, false) << "the camera stopped";

    // The channel grabs again afterwards.
    ASSERT_EQ(rig.m_Camera.StartGrabbing(0, &buffer), KvCode::OK);
    ExpectNextImageIntact(rig, buffer);
    ASSERT_EQ(rig.m_Camera.StopGrabbing(0), KvCode::OK);
}

TEST(KvCameraGrab, AbortEndsAWaitingGrabAndTriggersBringOneFrameEach) {
    RedezeCamera rig("127.0.0.223");
    rig.Console("str et s");  // the camera waits for its trigger input
    KvImageBuffer buffer(1, 1, KvPixelID::GRAY8);
    ASSERT_EQ(rig.m_Camera.SetupBuffer(&buffer), KvCode::OK);

    auto grab = std::async(std::launch::async, [&] { return rig.m_Camera.Grab(0, &buffer); });
    EXPECT_EQ(grab.wait_for(300ms), std::future_status::timeout) << "no frame without a trigger";
    ASSERT_EQ(rig.m_Camera.AbortGrab(0), KvCode::OK);
    ASSERT_EQ(grab.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(grab.get(), KvCode::CANCELLED);
    EXPECT_EQ(rig.m_Camera.GetPerformanceMonitor()->GetBadImageCount(), 1u);

    // A single grab waits for the trigger: the camera's single-frame
    // acquisition does not end without a frame.
    grab = std::async(std::launch::async, [&] { return rig.m_Camera.Grab(0, &buffer); });
    EXPECT_EQ(grab.wait_for(300ms), std::future_status::timeout);
    rig.Trigger();
    ASSERT_EQ(grab.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(grab.get(), KvCode::OK);
    ExpectNextImageIntact(rig, buffer);

    // Continuous grabbing of a triggered camera: one image per trigger.
    ASSERT_EQ(rig.m_Camera.StartGrabbing(0, &buffer), KvCode::OK);
    KvReadSlot slot;
    EXPECT_EQ(buffer.GetNextFilledBuffer(slot, 300), KvCode::TIMEOUT);
    for (int i = 0; i < 2; ++i) {
        rig.Trigger();
        ExpectNextImageIntact(rig, buffer);
    }
    EXPECT_EQ(buffer.GetNextFilledBuffer(slot, 300), KvCode::TIMEOUT);
    ASSERT_EQ(rig.m_Camera.StopGrabbing(0), KvCode::OK);
}

TEST(KvCameraGrab, QueueModesKeepTheOldestOrTheNewestImages) {
    const std::pair<KvBufferQueue::Mode, const char*> cases[] = {
        {KvBufferQueue::DROP_OLDEST, "127.0.0.224"}, {KvBufferQueue::DROP_NEW, "127.0.0.227"}};
    for (const auto& [mode, address] : cases) {
        RedezeCamera rig(address);
        KvImageBuffer buffer(1, 1, KvPixelID::GRAY8, 4, mode);
        ASSERT_EQ(rig.m_Camera.SetupBuffer(&buffer), KvCode::OK);
        ASSERT_EQ(rig.m_Camera.StartGrabbing(0, &buffer), KvCode::OK);
        // Nobody takes images until the queue has overflowed.
        while (rig.m_Camera.GetPerformanceMonitor()->GetImageCount() < 12) {
            std::this_thread::sleep_for(10ms);
        }
        ASSERT_EQ(rig.m_Camera.StopContinuous(0), KvCode::OK);  // the camera stops sending
        std::this_thread::sleep_for(100ms);
        std::vector<uint32_t> ids;
        KvReadSlot slot;
        while (buffer.GetFilledBuffer(KvBufferQueue::FLAG_NO_WAIT, 0, slot) == KvCode::OK) {
            ids.push_back(slot.m_Info.GetImageID());
            buffer.ReleaseBuffer(slot.m_nSlot);
        }
        EXPECT_EQ(rig.m_Camera.StopGrabbing(0), KvCode::OK);
        // Two buffers wait for the next images (the worker keeps half the
        // queue armed while the camera runs); the others hold images.
        ASSERT_GE(ids.size(), 2u) << "mode " << mode;
        EXPECT_GT(buffer.GetDroppedCount(), 0u);
        for (size_t i = 1; i < ids.size(); ++i) {
            EXPECT_EQ(ids[i], ids[i - 1] + 1) << "mode " << mode;
        }
        if (mode == KvBufferQueue::DROP_NEW) {
            EXPECT_LE(ids.front(), 2u) << "the first images stay";
        } else {
            EXPECT_GE(ids.front(), 9u) << "the newest images stay";
        }
    }
}

// The camera at its full rate and a taker that keeps up: no frame is skipped
// for want of an armed buffer, however late the machine schedules the worker
// between two frames.
TEST(KvCameraGrab, AGrabAtTheCamerasRateSkipsNoFrame) {
    KvImageBuffer buffer(1, 1, KvPixelID::GRAY8, 16);  // outlives the receives armed into it
    RedezeCamera rig("127.0.168.10");
    ASSERT_EQ(rig.m_Camera.SetupBuffer(&buffer), KvCode::OK);
    ASSERT_EQ(rig.m_Camera.StartGrabbing(0, &buffer), KvCode::OK)
        << rig.m_Camera.GetInfoString().str();
    uint32_t previous = 0;
    std::vector<uint32_t> missing;
    for (int i = 0; i < 240; ++i) {
        uint32_t id = 0;
        if (i % 16 == 0) {
            ExpectNextImageIntact(rig, buffer, &id);  // (computing the frame costs time)
        } else {
            KvReadSlot slot;
            ASSERT_EQ(buffer.GetNextFilledBuffer(slot, 5000), KvCode::OK);
            id = slot.m_Info.GetImageID();
            buffer.ReleaseBuffer(slot.m_nSlot);
        }
        for (uint32_t gap = previous + 1; i > 0 && gap < id; ++gap) {
            missing.push_back(gap);
        }
        previous = id;
    }
    KvStreamStatistics statistics;
    ASSERT_EQ(rig.m_Grabber.GetDevice()->GetStreamStatistics(KvChannel(0), statistics), KvCode::OK);
    EXPECT_EQ(rig.m_Camera.StopGrabbing(0), KvCode::OK);
    // A frame whose packets the loaded machine lost for good (its resends
    // too) is a bad image, not one skipped for want of a buffer.
    EXPECT_LE(missing.size(), statistics.m_nBadImages)
        << missing.size() << " frames missing, the first " << missing.front() << "; lost packets "
        << statistics.m_nLostPackets << ", socket overflows " << statistics.m_nSocketOverflows;
    EXPECT_EQ(statistics.m_nDroppedImages, 0u) << "every frame found a receive";
    EXPECT_EQ(buffer.GetDroppedCount(), 0u) << "the taker keeps up";
}

TEST(KvCameraGrab, RecordedFramesAreReadOutInOrder) {
    RedezeCamera rig("127.0.0.225");
    KvImageBuffer buffer(1, 1, KvPixelID::GRAY8);
    ASSERT_EQ(rig.m_Camera.SetupBuffer(&buffer), KvCode::OK);
    ASSERT_EQ(rig.m_Camera.StartRecording(0, ""), KvCode::OK);
    EXPECT_TRUE(rig.m_Camera.IsRecording(0));
    EXPECT_EQ(rig.m_Camera.StartRecording(0, ""), KvCode::WRONG_STATE);
    uint32_t recorded = 0;
    while (recorded < 3) {
        std::this_thread::sleep_for(5ms);
        ASSERT_EQ(
            rig.m_Grabber.GetDevice()->ReadRegister(KvDeviceReg::FEATURES_BASE + 0x44, &recorded),
            KvCode::OK);
    }
    ASSERT_EQ(rig.m_Camera.StopRecording(0), KvCode::OK);
    EXPECT_FALSE(rig.m_Camera.IsRecording(0));
    EXPECT_EQ(rig.m_Camera.StopRecording(0), KvCode::WRONG_STATE);

    for (uint32_t expected = 1; expected <= 3; ++expected) {
        ASSERT_EQ(rig.m_Camera.Grab(0, &buffer, KvGrabber::FLAG_GRAB_RECORDING), KvCode::OK)
            << rig.m_Camera.GetInfoString().str();
        KvReadSlot slot;
        ASSERT_EQ(buffer.GetNextFilledBuffer(slot, 5000), KvCode::OK);
        // The readout carries the recorded frames' pixels in a new block.
        const std::vector<uint8_t> frame = rig.Expected(expected);
        ASSERT_EQ(slot.m_Info.GetImageSize(), frame.size());
        EXPECT_EQ(std::memcmp(slot.m_pData, frame.data(), frame.size()), 0) << expected;
        buffer.ReleaseBuffer(slot.m_nSlot);
    }
}

TEST(KvCameraGrab, ChannelsPastTheCamerasDataChannelsAreRefused) {
    RedezeCamera rig("127.0.0.226");
    KvImageBuffer buffer(1, 1, KvPixelID::GRAY8);
    EXPECT_EQ(rig.m_Camera.Grab(1, &buffer), KvCode::INVALID_ARGUMENT);
    EXPECT_EQ(rig.m_Camera.GetInfoString(), KvString("Invalid channel"));
    EXPECT_EQ(rig.m_Camera.Grab(0, nullptr), KvCode::INVALID_ARGUMENT);
    EXPECT_FALSE(rig.m_Camera.IsGrabbing(1));
}

TEST(KvCameraGrab, TheGrabbersResendAndPartialImageSettingsReachTheReceiver) {
    RedezeCamera rig("127.0.0.229", 3.0);  // about six of a frame's 210 packets lost
    KvImageBuffer buffer(1, 1, KvPixelID::GRAY8);
    ASSERT_EQ(rig.m_Camera.SetupBuffer(&buffer), KvCode::OK);
    // Lost packets are asked for again: the images arrive whole.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(rig.m_Camera.Grab(0, &buffer), KvCode::OK) << rig.m_Camera.GetInfoString().str();
        ExpectNextImageIntact(rig, buffer);
    }

    // Without resends an image with holes fails the grab...
    ASSERT_EQ(rig.m_Grabber.SetParameter(KvGrabberParam::NO_RESEND, true), KvCode::OK);
    ASSERT_EQ(rig.m_Camera.UpdateToCamera(true), KvCode::OK);
    EXPECT_EQ(rig.m_Camera.Grab(0, &buffer), KvCode::DATA_LOST);
    EXPECT_EQ(rig.m_Camera.GetInfoString(), KvString("Error while grabbing image"));
    KvReadSlot slot;
    EXPECT_EQ(buffer.GetFilledBuffer(KvBufferQueue::FLAG_NO_WAIT, 0, slot), KvCode::TIMEOUT);

    // ...unless partial images are kept: then it comes with its missing lines marked.
    ASSERT_EQ(rig.m_Grabber.SetParameter(KvGrabberParam::KEEP_PARTIAL_IMAGES, true), KvCode::OK);
    ASSERT_EQ(rig.m_Camera.UpdateToCamera(true), KvCode::OK);
    ASSERT_EQ(rig.m_Camera.Grab(0, &buffer), KvCode::OK) << rig.m_Camera.GetInfoString().str();
    ASSERT_EQ(buffer.GetNextFilledBuffer(slot, 5000), KvCode::OK);
    EXPECT_GT(slot.m_Info.GetLostPacketCount(), 0u);
    EXPECT_NE(slot.m_Info.GetImageStatus() &
                  (KvImageStatus::PARTIAL_LINE_MISSING | KvImageStatus::FULL_LINE_MISSING),
              0u);
    EXPECT_EQ(slot.m_Info.GetResendRequestCount(), 0u);
    buffer.ReleaseBuffer(slot.m_nSlot);
}

// The display fed by a real grab: kvsim as a process (a ZE Redeze with a
// monochrome VKR-Q1 showing its test pattern), a camera object on a grabber
// filling a buffer queue, and the display showing that queue. Run inside
// scripts/netns. Addresses: 127.0.141.1 and 127.0.141.2.
#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <string>
#include <thread>

#include "KvCameraLink.h"
#include "KvChannel.h"
#include "KvConfig.h"
#include "KvConsoleLine.h"
#include "KvDisplayEx.h"
#include "KvDisplayTestSupport.h"
#include "KvGrabber.h"
#include "KvImageBuffer.h"
#include "KvPixelType.h"
#include "KvUiTest.h"
#include "SimChildProcess.h"

using namespace std::chrono_literals;

namespace {

// kvsim's camera at 25 frames a second with test pattern 1, whose pixel x of
// frame f is (x + f) mod 256 in 8 bits, and a camera object grabbing it.
struct LiveCamera {
    explicit LiveCamera(const std::string& address) {
        EXPECT_TRUE(m_Kvsim.Start({KVSIM_PATH, "--address", address}));
        EXPECT_TRUE(m_Kvsim.WaitForOutput("serving", 10s));
        KvConfig config;
        config.AddDevice();
        config.SetParameter(KvConfigParam::IP_ADDRESS, KvString("[" + address + "]"));
        EXPECT_EQ(m_Grabber.Connect(config), KvCode::OK) << m_Grabber.GetInfoString().str();
        Console("stm 1");
        Console("sfr 25");
        m_Camera.SetParameter(KvCameraParam::WIDTH, int64_t{640});
        m_Camera.SetParameter(KvCameraParam::HEIGHT, int64_t{480});
        m_Camera.SetParameter(KvCameraParam::PIXEL_TYPE, static_cast<int64_t>(KvPixelID::GRAY8));
        EXPECT_EQ(m_Camera.UpdateToCamera(true), KvCode::OK);
        EXPECT_EQ(m_Camera.SetupBuffer(&m_Queue), KvCode::OK);
    }
    ~LiveCamera() {
        if (m_Camera.IsGrabbing(0)) {
            m_Camera.StopGrabbing(0);
        }
        m_Grabber.Disconnect();
    }

    // A console command, answered "OK" before it returns.
    void Console(const std::string& line) {
        const std::string reply = KvConsoleLine(*m_Grabber.GetDevice(), line);
        ASSERT_NE(reply.find("OK"), std::string::npos) << line << ": " << reply;
    }

    KvStreamStatistics Statistics() {
        KvStreamStatistics statistics;
        m_Grabber.GetDevice()->GetStreamStatistics(KvChannel(0), statistics);
        return statistics;
    }

    SimChildProcess m_Kvsim;
    KvGrabber m_Grabber;
    KvCameraLimits m_Limits;
    KvCameraLink m_Camera{&m_Grabber, &m_Limits};
    // Deep enough that a late taker on a loaded machine costs no frame.
    KvImageBuffer m_Queue{1, 1, KvPixelID::GRAY8, 8};
};

}  // namespace

TEST(KvDisplayLive, ShowsTheGrabbedFramesWithTheirIds) {
    LiveCamera rig("127.0.141.1");
    KvDisplayEx display;
    ASSERT_EQ(display.CreateDisplayWindow("kvsim", KvDisplayEx::DEFAULT_POSITION,
                                          KvDisplayEx::DEFAULT_POSITION, 640, 480),
              KvCode::OK);
    ASSERT_EQ(display.OpenChannel(0, &rig.m_Queue, 0), KvCode::OK);
    ASSERT_EQ(rig.m_Camera.StartGrabbing(0, &rig.m_Queue), KvCode::OK)
        << rig.m_Camera.GetInfoString().str();

    const KvPerfMonitor& shown = *display.GetPerformanceMonitor(0);
    ASSERT_TRUE(KvPumpUntil([&] { return shown.GetImageCount() >= 3; }));
    const uint32_t first = display.GetLastImageID(0);
    ASSERT_TRUE(KvPumpUntil([&] { return display.GetLastImageID(0) >= first + 5; }));
    EXPECT_GT(shown.GetFrameRate(), 0.0);
    EXPECT_NE(display.GetLastTimestamp(0), 0u);

    // The pane shows the very frame whose id it reports.
    ASSERT_EQ(rig.m_Camera.StopGrabbing(0), KvCode::OK);
    ASSERT_EQ(display.CloseChannel(0), KvCode::OK);
    QImage image;
    uint32_t imageId = 0;
    ASSERT_TRUE(KvPumpUntil([&] {
        return display.GetShownImage(0, image, &imageId) && imageId == display.GetLastImageID(0);
    }));
    ASSERT_EQ(image.size(), QSize(640, 480));
    for (int y : {0, 240, 479}) {
        for (int x = 0; x < 640; ++x) {
            ASSERT_EQ(qGray(image.pixel(x, y)), int((x + imageId) & 255))
                << "frame " << imageId << " x " << x << " y " << y;
        }
    }
}

TEST(KvDisplayLive, ABusyWindowSkipsFramesWhileTheReceiverLosesNone) {
    LiveCamera rig("127.0.141.2");
    KvDisplayEx display;
    ASSERT_EQ(display.CreateDisplayWindow("kvsim", 0, 0, 640, 480), KvCode::OK);
    ASSERT_EQ(display.OpenChannel(0, &rig.m_Queue, 0), KvCode::OK);
    ASSERT_EQ(rig.m_Camera.StartGrabbing(0, &rig.m_Queue), KvCode::OK)
        << rig.m_Camera.GetInfoString().str();
    const KvPerfMonitor& shown = *display.GetPerformanceMonitor(0);
    ASSERT_TRUE(KvPumpUntil([&] { return shown.GetImageCount() >= 3; }));

    const uint64_t shownBefore = shown.GetImageCount();
    const uint64_t skippedBefore = display.GetSkippedCount(0);
    const uint64_t receivedBefore = rig.m_Camera.GetPerformanceMonitor()->GetImageCount();
    std::this_thread::sleep_for(1500ms);  // the window's thread does nothing else
    const uint64_t received =
        rig.m_Camera.GetPerformanceMonitor()->GetImageCount() - receivedBefore;
    const uint64_t skipped = display.GetSkippedCount(0) - skippedBefore;

    EXPECT_GE(received, 10u) << "the grab went on";
    EXPECT_EQ(shown.GetImageCount(), shownBefore);
    // All but the frame waiting for the pane, the one the display holds and
    // one the queue may not have handed over yet.
    EXPECT_GE(skipped + 3, received);
    ASSERT_TRUE(KvPumpUntil([&] { return shown.GetImageCount() > shownBefore + 2; }))
        << "the display goes on once its window is free";

    // Read before the stop, whose cancelled receive is no image of the camera.
    const KvStreamStatistics statistics = rig.Statistics();
    EXPECT_EQ(statistics.m_nDroppedImages, 0u) << "images that found no receive armed";
    EXPECT_EQ(statistics.m_nBadImages, 0u);
    EXPECT_EQ(rig.m_Camera.GetPerformanceMonitor()->GetBadImageCount(), 0u);
    EXPECT_EQ(rig.m_Queue.GetDroppedCount(), 0u) << "images the queue had to recycle";
}

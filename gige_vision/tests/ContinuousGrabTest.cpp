// Continuous grabbing by the channel's worker thread into a buffer queue.
#include <gtest/gtest.h>

#include <thread>

#include "AcquisitionFixture.h"
#include "GrabbingThread.h"
#include "KvImageBuffer.h"
#include "KvPerfMonitor.h"
#include "KvPixelType.h"
#include "KvUserBuffer.h"
#include "StreamReceiverPath.h"

namespace {

std::string Message(const KvErrorInterface& e) {
    std::string message;
    ErrorCode(e, &message);
    return message;
}

// Takes count images from the queue: each must carry its frame's pattern, ids
// rise, and every id skipped is accounted for as an image the queue recycled
// before anyone took it or the stream dropped for want of a receive (unless
// a restart of the camera lies between them, whose flush drops frames).
void TakeFrames(KvGigEVisionDevice& device, KvImageBuffer& queue, int count,
                uint32_t* lastId = nullptr, bool restarted = false) {
    const KvChannel channel(0);
    auto lost = [&] {
        KvStreamStatistics statistics;
        device.GetDevice().GetStreamStatistics(channel, statistics);
        return queue.GetDroppedCount() + statistics.m_nDroppedImages;
    };
    const uint64_t lostBefore = lost();
    std::optional<uint32_t> previous;
    uint64_t skipped = 0;
    for (int i = 0; i < count; ++i) {
        KvReadSlot slot;
        ASSERT_EQ(queue.GetNextFilledBuffer(slot, 5000), KvCode::OK) << "image " << i;
        const auto* bytes = static_cast<const uint8_t*>(slot.m_pData);
        const uint32_t id = slot.m_Info.GetImageID();
        EXPECT_EQ(PatternFrame(std::span<const uint8_t>(bytes, slot.m_nSize)), id % 256)
            << "image " << id << " intact";
        if (previous) {
            EXPECT_GT(id, *previous);
            skipped += id - *previous - 1;
        }
        previous = id;
        queue.ReleaseBuffer(slot.m_nSlot);
    }
    if (!restarted) {
        EXPECT_LE(skipped, lost() - lostBefore) << "every missing image is counted as lost";
    }
    if (lastId && previous) {
        *lastId = *previous;
    }
}

// Takes count images, giving each back at once: their ids follow one another.
void TakeConsecutiveFrames(KvImageBuffer& queue, int count) {
    std::optional<uint32_t> previous;
    for (int i = 0; i < count; ++i) {
        KvReadSlot slot;
        ASSERT_EQ(queue.GetNextFilledBuffer(slot, 5000), KvCode::OK) << "image " << i;
        const uint32_t id = slot.m_Info.GetImageID();
        queue.ReleaseBuffer(slot.m_nSlot);
        if (previous) {
            ASSERT_EQ(id, *previous + 1) << "no frame between them is missing";
        }
        previous = id;
    }
}

// A device object whose worker now and then stalls before arming its next
// buffer, as a worker that is scheduled late does.
class StallingDevice : public KvGigEVisionDevice {
public:
    static constexpr uint32_t STALL_MS = 150;
    using KvGigEVisionDevice::Grab;
    KvResult Grab(const KvChannel& channel, KvBufferQueue& queue, unsigned long flags) override {
        if (++m_nGrabs % 10 == 0) {
            KvThread::Sleep(STALL_MS);
        }
        return KvGigEVisionDevice::Grab(channel, queue, flags);
    }

private:
    uint32_t m_nGrabs = 0;
};

}  // namespace

TEST(KvGigEVisionContinuous, TheWorkerFillsTheQueueWithOneCameraStartPerRun) {
    AcquisitionFixture f("127.0.0.207");
    KvGigEVisionDevice& d = f.m_Device;
    KvImageBuffer queue(1, 1, KvPixelID::GRAY8, 8);
    ASSERT_EQ(d.SetupBuffer(queue, 0), KvCode::OK) << Message(d);
    ASSERT_EQ(d.StartGrabbing(f.m_Channel, queue, 0), KvCode::OK) << Message(d);
    EXPECT_TRUE(d.IsGrabbing(f.m_Channel));
    TakeFrames(d, queue, 30);
    EXPECT_EQ(f.Runs(), 1u) << "exactly the start of the camera carried the continuous flag";
    EXPECT_EQ(f.Int("TLParamsLocked"), 1);
    const KvPerfMonitor& monitor = d.GetPerformanceMonitor(f.m_Channel);
    EXPECT_TRUE(monitor.IsContinuousMode());
    EXPECT_GE(monitor.GetImageCount(), 30u);
    EXPECT_EQ(monitor.GetBadImageCount(), 0u);

    // While the worker runs, other threads may neither grab nor trigger.
    std::vector<uint8_t> pixels(AcquisitionFixture::IMAGE_BYTES);
    KvUserBuffer buffer(pixels.data(), pixels.size());
    const struct {
        const char* m_pWhat;
        std::function<KvResult()> m_Call;
        KvResult m_nCode;
        const char* m_pMessage;
    } refused[] = {
        {"grab", [&] { return d.Grab(f.m_Channel, buffer, 0); }, 29,
         "Cannot call Grab while worker thread is running"},
        {"queue grab", [&] { return d.Grab(f.m_Channel, queue, 0); }, 29,
         "Cannot call Grab while worker thread is running"},
        {"trigger", [&] { return d.Trigger(f.m_Channel, 0, 1); }, 29,
         "Cannot call Grab while worker thread is running"},
        {"start again", [&] { return d.StartGrabbing(f.m_Channel, queue, 0); }, 28,
         "The acquisition is running"},
        {"record", [&] { return d.StartRecording(f.m_Channel, 0); }, 28,
         "Cannot record while an acquisition is running!"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.m_pWhat);
        EXPECT_EQ(c.m_Call(), c.m_nCode);
        EXPECT_EQ(Message(d), c.m_pMessage);
    }

    ASSERT_EQ(d.StopGrabbing(f.m_Channel), KvCode::OK) << Message(d);
    EXPECT_FALSE(d.IsGrabbing(f.m_Channel));
    EXPECT_FALSE(f.m_Camera.m_Device.Acquisition().m_bAcquiring);
    EXPECT_EQ(f.Int("TLParamsLocked"), 0);
    EXPECT_FALSE(monitor.IsContinuousMode());
    EXPECT_EQ(queue.GetFilledCount(), 0u) << "the queue was reset";
    EXPECT_EQ(d.SetupBuffer(queue, 0), KvCode::OK) << "and holds no buffer back";

    // The same worker serves the next run.
    ASSERT_EQ(d.StartGrabbing(f.m_Channel, queue, 0), KvCode::OK) << Message(d);
    TakeFrames(d, queue, 5);
    EXPECT_EQ(f.Runs(), 2u);
    EXPECT_EQ(d.StopGrabbing(f.m_Channel), KvCode::OK);
}

TEST(KvGigEVisionContinuous, ACancelledReceiveRestartsTheCameraAndFramesGoOn) {
    // The queue outlives the device object, whose worker fills it to the end.
    KvImageBuffer queue(1, 1, KvPixelID::GRAY8, 8);
    AcquisitionFixture f("127.0.0.208");
    KvGigEVisionDevice& d = f.m_Device;
    ASSERT_EQ(d.SetupBuffer(queue, 0), KvCode::OK);
    ASSERT_EQ(d.StartGrabbing(f.m_Channel, queue, 0), KvCode::OK) << Message(d);
    uint32_t before = 0;
    TakeFrames(d, queue, 5, &before);
    // The pending receive ends with 39: the worker's next grab finds the
    // queue's status, stops the camera and starts it again with a flush.
    // (An abort that falls between two of the worker's receives finds
    // nothing to cancel: abort until one hits.)
    for (int i = 0; i < 200 && f.Runs() < 2; ++i) {
        ASSERT_EQ(d.AbortGrab(f.m_Channel), KvCode::OK);
        KvThread::Sleep(10);
    }
    EXPECT_GE(f.Runs(), 2u);
    EXPECT_TRUE(d.IsGrabbing(f.m_Channel));
    uint32_t after = 0;
    TakeFrames(d, queue, 10, &after, true);
    EXPECT_GT(after, before);
    // The device object goes while its worker grabs: it stops the worker first.
}

TEST(KvGigEVisionContinuous, AFailedFirstGrabIsTheAnswerAndLeavesTheWorkerIdle) {
    struct Case {
        const char* m_pWhat;
        std::string m_sXml;
        bool m_bSized;
        KvResult m_nCode;
        const char* m_pMessage;
    };
    const Case cases[] = {
        {"queue without a buffer size", {}, false, 28, "The buffer size is not set"},
        {"camera without Continuous",
         SimXmlWith("<EnumEntry Name=\"Continuous\"", "<EnumEntry Name=\"Endless\""), true, 18,
         "The acquisition mode \"Continuous\" is not supported by the device!"},
    };
    const char* addresses[] = {"127.0.0.209", "127.0.0.210"};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.m_pWhat);
        AcquisitionFixture f(addresses[i], c.m_sXml);
        KvBufferQueue queue(c.m_bSized ? AcquisitionFixture::IMAGE_BYTES : 0);
        EXPECT_EQ(f.m_Device.StartGrabbing(f.m_Channel, queue, 0), c.m_nCode);
        EXPECT_EQ(Message(f.m_Device), c.m_pMessage);
        EXPECT_FALSE(f.m_Device.IsGrabbing(f.m_Channel));
        EXPECT_FALSE(f.m_Camera.m_Device.Acquisition().m_bAcquiring);
        EXPECT_EQ(f.m_Device.StopGrabbing(f.m_Channel), KvCode::WRONG_STATE);
    }
}

TEST(KvGigEVisionContinuous, PassiveGrabbingOnlyReceivesWhatTriggersStart) {
    KvImageBuffer queue(1, 1, KvPixelID::GRAY8, 8);
    AcquisitionFixture f("127.0.0.213");
    KvGigEVisionDevice& d = f.m_Device;
    ASSERT_EQ(d.SetupBuffer(queue, 0), KvCode::OK);
    // StartGrabbing returns once the worker's first grab has: a start of the
    // camera would have come before, so no waiting is needed to see none.
    ASSERT_EQ(d.StartGrabbing(f.m_Channel, queue, KvGrabFlag::PASSIVE), KvCode::OK) << Message(d);
    EXPECT_FALSE(f.m_Camera.m_Device.Acquisition().m_bAcquiring) << "the worker started nothing";
    EXPECT_EQ(queue.GetFilledCount(), 0u);
    // Triggers pass the worker: it only waits for the images they start.
    ASSERT_EQ(d.Trigger(f.m_Channel, 0, 3), KvCode::OK) << Message(d);
    EXPECT_EQ(f.m_Camera.m_Device.Acquisition().m_nMode, SimAcquisitionMode::MULTI_FRAME);
    TakeFrames(d, queue, 3);
    ASSERT_EQ(d.StopGrabbing(f.m_Channel), KvCode::OK);
    // Passive ends with the run: a single grab starts the camera again.
    std::vector<uint8_t> pixels(AcquisitionFixture::IMAGE_BYTES);
    KvUserBuffer buffer(pixels.data(), pixels.size());
    ASSERT_EQ(d.Grab(f.m_Channel, buffer, 0), KvCode::OK) << Message(d);
    EXPECT_EQ(PatternFrame(pixels), buffer.GetImageInfo().GetImageID() % 256);
}

TEST(KvGigEVisionContinuous, StartContinuousCanStartTheCameraItself) {
    AcquisitionFixture f("127.0.0.214");
    KvGigEVisionDevice& d = f.m_Device;
    ASSERT_EQ(d.StartContinuous(f.m_Channel, true, 0), KvCode::OK) << Message(d);
    EXPECT_TRUE(f.m_Camera.m_Device.Acquisition().m_bAcquiring);
    EXPECT_EQ(f.Int("TLParamsLocked"), 1);
    EXPECT_TRUE(d.GetPerformanceMonitor(f.m_Channel).IsContinuousMode());
    ASSERT_EQ(d.StopContinuous(f.m_Channel), KvCode::OK);
    EXPECT_FALSE(f.m_Camera.m_Device.Acquisition().m_bAcquiring);
    EXPECT_EQ(f.Int("TLParamsLocked"), 0);
    EXPECT_FALSE(d.GetPerformanceMonitor(f.m_Channel).IsContinuousMode());
}

TEST(KvGigEVisionContinuous, DisconnectingEndsTheWorkerAndStopsTheCamera) {
    KvImageBuffer queue(1, 1, KvPixelID::GRAY8, 8);
    AcquisitionFixture f("127.0.0.216");
    ASSERT_EQ(f.m_Device.SetupBuffer(queue, 0), KvCode::OK);
    ASSERT_EQ(f.m_Device.StartGrabbing(f.m_Channel, queue, 0), KvCode::OK);
    TakeFrames(f.m_Device, queue, 3);
    ASSERT_EQ(f.m_Device.Disconnect(), KvCode::OK);
    EXPECT_FALSE(f.m_Camera.m_Device.Acquisition().m_bAcquiring);
    EXPECT_EQ(queue.GetFilledCount(), 0u);
    // Connected again, the channel grabs as before.
    ASSERT_EQ(f.m_Device.Connect(f.m_Camera.m_Config, 0), KvCode::OK);
    ASSERT_EQ(f.m_Device.StartGrabbing(f.m_Channel, queue, 0), KvCode::OK) << Message(f.m_Device);
    TakeFrames(f.m_Device, queue, 3);
}

TEST(KvGigEVisionContinuous, TheWorkerKeepsSeveralReceivesArmedSoAStallLosesNoFrame) {
    AcquisitionFixture f("127.0.0.31");
    ASSERT_EQ(f.m_Device.Disconnect(), KvCode::OK);
    KvImageBuffer queue(1, 1, KvPixelID::GRAY8, 16);
    StallingDevice d;
    ASSERT_EQ(d.Connect(f.m_Camera.m_Config, 0), KvCode::OK) << Message(d);
    GenApi::CNodeMapRef* map = nullptr;
    ASSERT_EQ(d.GetNodeMap(&map), KvCode::OK);
    // 50 ms between frames: each 150 ms stall lets about three frames arrive
    // while the worker arms nothing, which one armed receive cannot take. The
    // receives kept armed (up to 8) ride out 400 ms, so a loaded machine's
    // own scheduling delays on top of the stall lose nothing either.
    GenApi::CFloatPtr(map->_GetNode("AcquisitionFrameRate"))->SetValue(20.0);
    ASSERT_EQ(d.SetupBuffer(queue, 0), KvCode::OK) << Message(d);
    ASSERT_EQ(d.StartGrabbing(f.m_Channel, queue, 0), KvCode::OK) << Message(d);
    TakeConsecutiveFrames(queue, 40);
    KvStreamStatistics statistics;
    d.GetDevice().GetStreamStatistics(f.m_Channel, statistics);
    EXPECT_EQ(statistics.m_nDroppedImages, 0u) << "every frame found a receive";
    EXPECT_EQ(queue.GetDroppedCount(), 0u);
    // A taker still waiting when the run stops.
    std::thread taker([&] {
        KvReadSlot slot;
        while (queue.GetNextFilledBuffer(slot, 300) == KvCode::OK) {
            queue.ReleaseBuffer(slot.m_nSlot);
        }
    });
    KvThread::Sleep(30);
    EXPECT_EQ(d.StopGrabbing(f.m_Channel), KvCode::OK);
    taker.join();
    EXPECT_EQ(d.SetupBuffer(queue, 0), KvCode::OK) << "every armed buffer came back";
    // Several receives were armed when the run stopped; only an image the
    // stop cut short in the middle of its packets may count as bad.
    EXPECT_LE(d.GetPerformanceMonitor(f.m_Channel).GetBadImageCount(), 1u)
        << "the receives cancelled by the stop are no bad images";
}

// The camera at 200 frames a second and a taker that keeps up, once through
// the packet ring and once through the socket: every frame is taken, none
// skipped for want of an armed buffer.
TEST(KvGigEVisionContinuous, AGrabAtTheCamerasRateSkipsNoFrameOnEitherReceiver) {
    for (const auto& [address, receiver] :
         {std::pair{"127.0.168.11", KvStreamReceiver::PACKET_RING},
          std::pair{"127.0.168.12", KvStreamReceiver::SOCKET}}) {
        SCOPED_TRACE(address);
        const ScopedReceiverPath path(receiver);
        // 64 buffers (320 ms of frames) ride out the stalls of a loaded
        // machine's taker; the queue outlives the receives armed into it.
        KvImageBuffer queue(1, 1, KvPixelID::GRAY8, 64);
        AcquisitionFixture f(address);
        ASSERT_EQ(f.m_Device.SetupBuffer(queue, 0), KvCode::OK) << Message(f.m_Device);
        ASSERT_EQ(f.m_Device.StartGrabbing(f.m_Channel, queue, 0), KvCode::OK)
            << Message(f.m_Device);
        TakeConsecutiveFrames(queue, 400);
        KvStreamStatistics statistics;
        f.m_Device.GetDevice().GetStreamStatistics(f.m_Channel, statistics);
        EXPECT_EQ(statistics.m_nDroppedImages, 0u) << "every frame found a receive";
        EXPECT_EQ(statistics.m_eReceiver, receiver);
        EXPECT_EQ(queue.GetDroppedCount(), 0u);
        EXPECT_EQ(f.m_Device.StopGrabbing(f.m_Channel), KvCode::OK);
    }
}

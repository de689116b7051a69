// The display benchmark's run against kvsim --gige: continuous grabbing
// through KvGigEVisionDevice into a KvImageBuffer, BayerRG8 at the rate
// asked, with the display showing the queue (or, with --no-display, a
// taker that only gives every image back, for the receiver's own figures).
// Prints key=value pairs; lost counts the images the receiver did not
// deliver: those that arrived while no receive was armed and the bad ones.
#include <QImage>
#include <atomic>
#include <cstdio>
#include <thread>

#include "DisplayBench.h"
#include "KvChannel.h"
#include "KvConfig.h"
#include "KvConversionFlags.h"
#include "KvDevice.h"
#include "KvDisplayEx.h"
#include "KvGigEVisionDevice.h"
#include "KvImageBuffer.h"
#include "KvPerfMonitor.h"
#include "KvPixelType.h"

using namespace GenApi;

namespace {

int Fail(const KvErrorInterface& e) {
    std::fprintf(stderr, "%s\n", e.GetInfoString().str().c_str());
    return 1;
}

bool SetFormat(KvGigEVisionDevice& device, const DisplayBenchOptions& o) {
    CNodeMapRef* map = nullptr;
    if (device.GetNodeMap(&map) != KvCode::OK) {
        return false;
    }
    try {
        CCommandPtr(map->_GetNode("AcquisitionStop"))->Execute();
        CIntegerPtr(map->_GetNode("Width"))->SetValue(o.m_nWidth);
        CIntegerPtr(map->_GetNode("Height"))->SetValue(o.m_nHeight);
        CEnumerationPtr(map->_GetNode("PixelFormat"))->FromString("BayerRG8");
        CFloatPtr(map->_GetNode("AcquisitionFrameRate"))->SetValue(o.m_dFps);
    } catch (const GenICam::GenericException& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return false;
    }
    return true;
}

// Without the display: takes every image as it comes and gives it back.
class PlainTaker {
public:
    explicit PlainTaker(KvImageBuffer& queue)
        : m_Thread([this, &queue] {
              while (!m_bStop) {
                  KvReadSlot slot;
                  if (queue.GetNextFilledBuffer(slot, 50) == KvCode::OK) {
                      queue.ReleaseBuffer(slot.m_nSlot);
                  }
              }
          }) {}
    ~PlainTaker() {
        m_bStop = true;
        m_Thread.join();
    }

private:
    std::atomic<bool> m_bStop{false};
    std::thread m_Thread;
};

}  // namespace

int RunDisplayGrab(const DisplayBenchOptions& o) {
    KvConfig config;
    config.AddDevice();
    config.SetParameter(KvConfigParam::IP_ADDRESS, KvString("[" + o.m_sAddress + "]"));
    config.SetParameter(KvConfigParam::PACKET_SIZE, o.m_nPacketSize);
    config.SetParameter(KvConfigParam::PACKET_TIMEOUT, int64_t{100});
    // The queue and the display outlive the device object, whose worker fills the queue.
    KvImageBuffer queue(1, 1, KvPixelID::GRAY8, 16);
    KvDisplayEx display;
    KvGigEVisionDevice device;
    if (device.Connect(config, 0) != KvCode::OK) {
        return Fail(device);
    }
    if (!SetFormat(device, o) || device.SetupBuffer(queue, 0) != KvCode::OK) {
        return Fail(device);
    }
    if (o.m_bDisplay) {
        if (display.CreateDisplayWindow("kv_bench_display", 0, 0, o.m_nPaneWidth,
                                        o.m_nPaneHeight) != KvCode::OK ||
            display.OpenChannel(0, &queue, KvConversion::INTERPOLATE) != KvCode::OK) {
            return Fail(display);
        }
    }
    std::unique_ptr<PlainTaker> taker;
    if (!o.m_bDisplay) {
        taker = std::make_unique<PlainTaker>(queue);
    }
    const KvChannel channel(0);
    if (device.StartGrabbing(channel, queue, 0) != KvCode::OK) {
        return Fail(device);
    }
    RunEventLoop(1.0);  // the camera starts, the window settles

    const KvPerfMonitor& received = device.GetPerformanceMonitor(channel);
    const KvPerfMonitor& shown = *display.GetPerformanceMonitor(0);
    KvStreamStatistics before;
    device.GetDevice().GetStreamStatistics(channel, before);
    const uint64_t receivedBefore = received.GetImageCount();
    const uint64_t shownBefore = shown.GetImageCount();
    const uint64_t skippedBefore = display.GetSkippedCount(0);
    const uint64_t recycledBefore = queue.GetDroppedCount();
    const double cpuBefore = ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    RunEventLoop(o.m_dSeconds);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = ProcessCpuSeconds() - cpuBefore;
    // Read before the stop, whose cancelled receive is no image of the camera.
    KvStreamStatistics after;
    device.GetDevice().GetStreamStatistics(channel, after);
    const uint64_t images = received.GetImageCount() - receivedBefore;
    const uint64_t shownCount = shown.GetImageCount() - shownBefore;
    const uint64_t dropped = after.m_nDroppedImages - before.m_nDroppedImages;
    const uint64_t bad = after.m_nBadImages - before.m_nBadImages;
    device.StopGrabbing(channel);
    display.CloseDisplayWindow();
    taker.reset();
    device.Disconnect();

    const double frameBytes = double(o.m_nWidth) * double(o.m_nHeight);
    std::printf(
        "display=%d fps=%.1f mbs=%.1f received=%llu lost=%llu no_receive=%llu bad=%llu "
        "socket_overflows=%llu queue_recycled=%llu shown=%llu shown_fps=%.1f skipped=%llu "
        "cpu_ms_per_frame=%.2f seconds=%.2f\n",
        o.m_bDisplay ? 1 : 0, images / wall, images * frameBytes / wall / 1e6,
        static_cast<unsigned long long>(images), static_cast<unsigned long long>(dropped + bad),
        static_cast<unsigned long long>(dropped), static_cast<unsigned long long>(bad),
        static_cast<unsigned long long>(after.m_nSocketOverflows - before.m_nSocketOverflows),
        static_cast<unsigned long long>(queue.GetDroppedCount() - recycledBefore),
        static_cast<unsigned long long>(shownCount), shownCount / wall,
        static_cast<unsigned long long>(display.GetSkippedCount(0) - skippedBefore),
        images ? cpu * 1000 / images : 0.0, wall);
    return 0;
}

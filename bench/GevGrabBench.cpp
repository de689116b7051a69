// Continuous grabbing through the GigE Vision device object as a process, for
// the grab benchmark: sets the camera's format and frame rate through its
// GenICam features, sizes a KvImageBuffer with SetupBuffer, lets the
// channel's worker thread fill it for a time while this thread takes the
// images, and prints what came as key=value pairs (the keys of the stream
// benchmark's receiver, so one script reads both).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "BenchOptions.h"
#include "KvChannel.h"
#include "KvConfig.h"
#include "KvDevice.h"
#include "KvGigEVisionDevice.h"
#include "KvImageBuffer.h"
#include "KvPerfMonitor.h"
#include "KvPixelType.h"

using Clock = std::chrono::steady_clock;
using namespace GenApi;

namespace {

int Fail(const KvErrorInterface& e) {
    std::fprintf(stderr, "%s\n", e.GetInfoString().str().c_str());
    return 1;
}

// Times this process's threads gave up the CPU to wait (a receiving thread
// that wakes per datagram shows here), from /proc.
uint64_t VoluntarySwitches() {
    uint64_t total = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
                total += std::strtoull(line.c_str() + line.find(':') + 1, nullptr, 10);
            }
        }
    }
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    BenchOptions o;
    if (!ParseBenchOptions(argc, argv, "--queue", o)) {
        return 2;
    }
    KvConfig config;
    ConfigureBenchDevice(config, o);
    // The queue outlives the device object, whose worker fills it.
    KvImageBuffer queue(1, 1, KvPixelID::GRAY8, o.m_nDepth);
    KvGigEVisionDevice device;
    if (device.Connect(config, 0) != KvCode::OK) {
        return Fail(device);
    }
    CNodeMapRef* map = nullptr;
    if (device.GetNodeMap(&map) != KvCode::OK) {
        return Fail(device);
    }
    try {
        CCommandPtr(map->_GetNode("AcquisitionStop"))->Execute();
        CIntegerPtr(map->_GetNode("Width"))->SetValue(o.m_nWidth);
        CIntegerPtr(map->_GetNode("Height"))->SetValue(o.m_nHeight);
        CEnumerationPtr(map->_GetNode("PixelFormat"))->FromString("Mono8");
        CFloatPtr(map->_GetNode("AcquisitionFrameRate"))->SetValue(o.m_dFps);
    } catch (const GenICam::GenericException& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    if (device.SetupBuffer(queue, 0) != KvCode::OK) {
        return Fail(device);
    }
    const KvChannel channel(0);
    const uint64_t switchesBefore = VoluntarySwitches();
    if (device.StartGrabbing(channel, queue, 0) != KvCode::OK) {
        return Fail(device);
    }

    // Bad images never reach the queue's takers, nor do images the queue
    // recycled before anyone took them: the ids skipped count them all.
    uint64_t good = 0, missing = 0, bytes = 0;
    uint32_t lastId = 0;
    Clock::time_point first{}, last{};
    double maxGap = 0;  // the longest wait for an image, seconds
    const auto limit = std::chrono::duration<double>(o.m_dSeconds);
    for (size_t i = 0;; ++i) {
        KvReadSlot slot;
        if (queue.GetNextFilledBuffer(slot, 2000) != KvCode::OK) {
            break;
        }
        const Clock::time_point now = Clock::now();
        if (i > 0) {
            maxGap = std::max(maxGap, std::chrono::duration<double>(now - last).count());
        }
        last = now;
        if (i == 0) {
            first = last;
        }
        ++good;
        bytes += slot.m_Info.GetImageSize();
        const uint32_t id = slot.m_Info.GetImageID();
        missing += MissingBetween(lastId, id);
        lastId = id;
        queue.ReleaseBuffer(slot.m_nSlot);
        if (last - first >= limit) {
            break;
        }
    }
    const uint64_t bad = device.GetPerformanceMonitor(channel).GetBadImageCount();
    KvStreamStatistics statistics;
    device.GetDevice().GetStreamStatistics(channel, statistics);
    const uint64_t switches = VoluntarySwitches() - switchesBefore;
    device.StopGrabbing(channel);
    device.Disconnect();
    std::printf(
        "frames=%llu lost=%llu bad=%llu bytes=%llu seconds=%.3f lost_packets=%llu "
        "late_packets=%llu resend_requests=%llu socket_overflows=%llu queue_dropped=%llu "
        "longest_wait=%.3f "
        "camera_starts=%llu skipped_unarmed=%llu switches=%llu path=%s\n",
        static_cast<unsigned long long>(good), static_cast<unsigned long long>(missing),
        static_cast<unsigned long long>(bad), static_cast<unsigned long long>(bytes),
        std::chrono::duration<double>(last - first).count(),
        static_cast<unsigned long long>(statistics.m_nLostPackets),
        static_cast<unsigned long long>(statistics.m_nLatePackets),
        static_cast<unsigned long long>(statistics.m_nResendRequests),
        static_cast<unsigned long long>(statistics.m_nSocketOverflows),
        static_cast<unsigned long long>(queue.GetDroppedCount()), maxGap,
        static_cast<unsigned long long>(statistics.m_nRuns),
        static_cast<unsigned long long>(statistics.m_nDroppedImages),
        static_cast<unsigned long long>(switches),
        statistics.m_eReceiver == KvStreamReceiver::PACKET_RING ? "ring" : "socket");
    return 0;
}

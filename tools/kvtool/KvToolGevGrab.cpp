// kvtool gev grab: images through the GigE Vision device object. The device
// sizes a KvImageBuffer for the camera's format (SetupBuffer), its channel
// worker fills the queue continuously, and every image taken is saved in the
// format asked, a bitmap by default (colour and Bayer formats converted to RGB
// with the device's conversion flags and RGB filter).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>

#include "KvChannel.h"
#include "KvDevice.h"
#include "KvGigEVisionDevice.h"
#include "KvImageBuffer.h"
#include "KvPerfMonitor.h"
#include "KvPixelType.h"
#include "KvToolCommands.h"
#include "KvToolGev.h"
#include "KvToolGrab.h"
#include "KvToolSaving.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t IMAGE_WAIT_MS = 5000;
// Enough buffers to ride out the saving of a few bitmaps at full frame rate.
constexpr uint32_t MAX_QUEUE = 16;

// The camera's PixelFormat code as the node map reads it, for the summary.
uint32_t PixelFormatCode(KvGigEVisionDevice& device) {
    GenApi::CNodeMapRef* map = nullptr;
    if (device.GetNodeMap(&map) != KvCode::OK) {
        return 0;
    }
    try {
        GenApi::CEnumerationPtr format = map->_GetNode("PixelFormat");
        return format.IsValid() ? static_cast<uint32_t>(format->GetIntValue()) : 0;
    } catch (const GenICam::GenericException&) {
        return 0;
    }
}

}  // namespace

int KvToolGevGrab(KvGigEVisionDevice& device, const std::vector<std::string>& args) {
    KvToolGrabOptions options;
    std::string error;
    if (!KvToolParseGrabOptions(args, options, error)) {
        return KvToolFail(error);
    }
    if (options.m_bCamera) {
        return KvToolFail("gev grab takes the GigE Vision device itself, not --camera");
    }
    // A new image finding every buffer taken is thrown away, so the images
    // saved are the first ones of the run, in order.
    KvImageBuffer queue(1, 1, KvPixelID::GRAY8, std::clamp(options.m_nCount, 4u, MAX_QUEUE),
                        KvBufferQueue::DROP_NEW);
    if (device.SetupBuffer(queue, 0) != KvCode::OK) {
        return KvToolFail(device);
    }
    const KvChannel channel(0);
    if (device.StartGrabbing(channel, queue, 0) != KvCode::OK) {
        return KvToolFail(device);
    }
    const uint32_t width = queue.GetWidth();
    const uint32_t height = queue.GetHeight();
    const uint64_t pixelType = queue.GetPixelType();
    const uint32_t conversion = static_cast<uint32_t>(device.GetPixelConversionFlags());

    KvToolGrabSummary summary;
    summary.m_sOutput = options.m_sOutput;
    summary.m_nWidth = width;
    summary.m_nHeight = height;
    summary.m_nPixelFormat = PixelFormatCode(device);
    summary.m_nPayload = queue.GetBufferSize();
    KvToolFrameSaver saver(options);
    int status = 0;
    Clock::time_point first, last;
    for (uint32_t i = 0; i < options.m_nCount; ++i) {
        KvReadSlot slot;
        const KvResult taken = queue.GetNextFilledBuffer(slot, IMAGE_WAIT_MS);
        if (taken != KvCode::OK) {
            status =
                KvToolFail(taken == KvCode::TIMEOUT
                               ? "No image within " + std::to_string(IMAGE_WAIT_MS / 1000) + " s"
                               : "The grab ended with code " + std::to_string(taken));
            break;
        }
        last = Clock::now();
        if (i == 0) {
            first = last;
        }
        ++summary.m_nGood;
        summary.m_nBytes += slot.m_Info.GetImageSize();
        std::string saveError;
        const bool written =
            saver.Save(slot.m_pData, slot.m_Info.GetImageSize(), slot.m_Info.GetImageID(),
                       slot.m_Info.GetTimestamp(),
                       {width, height, pixelType, conversion, &device.GetRGBFilter()},
                       device.GetPerformanceMonitor(channel).GetFrameRate(), saveError);
        queue.ReleaseBuffer(slot.m_nSlot);
        if (!written) {
            std::cerr << "kvtool: cannot save image " << slot.m_Info.GetImageID() << ": "
                      << saveError << "\n";
            status = 1;
            break;
        }
        ++summary.m_nSaved;
    }
    saver.Finish();
    summary.m_dSeconds = std::chrono::duration<double>(last - first).count();
    KvStreamStatistics statistics;
    device.GetDevice().GetStreamStatistics(channel, statistics);
    const uint32_t packetSize = device.GetDevice().GetStreamPacketSize(channel);
    // Images the worker received but the queue could not keep, and bad ones
    // (those never reach the queue's takers).
    const uint64_t bad = device.GetPerformanceMonitor(channel).GetBadImageCount();
    summary.m_nBad = static_cast<uint32_t>(bad);
    if (device.StopGrabbing(channel) != KvCode::OK && status == 0) {
        status = KvToolFail(device);
    }
    if (bad) {
        status = 1;
    }
    KvToolPrintGrabSummary(summary, statistics, packetSize);
    std::printf("Queue: %u buffers, %llu images dropped\n", queue.GetQueueSize(),
                static_cast<unsigned long long>(queue.GetDroppedCount()));
    return status;
}

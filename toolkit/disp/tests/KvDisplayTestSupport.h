#pragma once
// Helpers of the display's tests: running the event loop until something
// holds, and frames written into a buffer queue the way a receiver does.

#include <QCoreApplication>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "KvImageBuffer.h"

// Runs the event loop until the condition holds or the time is up.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Completes one image in the queue as a receiver would: the bytes, the
// receiver's record (a GigE Vision pixel format code and size, 0 for none).
inline KvResult ProduceFrame(KvImageBuffer& queue, const std::vector<uint8_t>& bytes,
                             uint32_t imageId, uint32_t gigeFormat = 0, uint32_t width = 0,
                             uint32_t height = 0) {
    KvWriteSlot slot;
    if (const KvResult result = queue.GetNextFreeBuffer(0, nullptr, slot); result != KvCode::OK) {
        return result;
    }
    std::memcpy(slot.m_pData, bytes.data(), std::min(bytes.size(), slot.m_nSize));
    slot.m_pInfo->m_nImageSize = bytes.size();
    slot.m_pInfo->m_nPixelType = gigeFormat;
    slot.m_pInfo->m_nWidth = width;
    slot.m_pInfo->m_nHeight = height;
    return queue.CompleteWrite(slot.m_nSlot, KvCode::OK, imageId, uint64_t{imageId} * 1000);
}

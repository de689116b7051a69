#pragma once
// Frames written into a buffer queue the way a receiver does, for the
// display's tests.

#include <algorithm>
#include <cstring>
#include <vector>

#include "KvImageBuffer.h"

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

/*
 * Builds a display image from a queue's read slot: the slot's bytes with the queue's size and
 * pixel type, switched to the frame's own format when its info names a known code whose size
 * differs. KvDisplayFlagsFor then adds that format's Bayer flag when the caller set no pattern
 * bit. It also drops interpolation for a Bayer type unless exactly one pattern bit is set, so such
 * a mosaic shows as it arrives.
 */
#include "KvDisplayImage.h"

#include <algorithm>
#include <bit>

#include "KvGigEPixelFormat.h"
#include "KvImageBuffer.h"

KvDisplayImage KvDisplayImageOf(const KvImageBuffer& queue, const KvReadSlot& slot) {
    KvDisplayImage image;
    image.m_pData = slot.m_pData;
    image.m_nSize = slot.m_nSize;
    image.m_nImageID = slot.m_Info.GetImageID();
    image.m_nTimestamp = slot.m_Info.GetTimestamp();
    image.m_nWidth = queue.GetWidth();
    image.m_nHeight = queue.GetHeight();
    image.m_nPixelType = queue.GetPixelType();

    const KvImageInfo& info = slot.m_Info;
    // A reported image size below the slot's size limits the bytes; a size of zero keeps the
    // slot's size.
    if (info.GetImageSize() > 0) {
        image.m_nSize = static_cast<size_t>(std::min<uint64_t>(info.GetImageSize(), slot.m_nSize));
    }
    const uint64_t code = info.GetPixelType();
    // A code wider than 32 bits, or one the table does not know, keeps the queue's format and
    // leaves the Bayer flag unset.
    const auto format =
        code <= UINT32_MAX ? KvFindGigEPixelFormat(static_cast<uint32_t>(code)) : std::nullopt;
    if (!format) {
        return image;
    }
    image.m_nBayerFlag = format->m_nBayerFlag;
    if (info.GetWidth() == 0 || info.GetHeight() == 0) {
        return image;
    }
    const size_t queueBytes =
        KvPixelType::FromID(image.m_nPixelType).GetBufferSizeFor(image.m_nWidth, image.m_nHeight);
    // The frame's own format wins when its size, or its byte count, differs from what the queue's
    // type needs at the queue's size.
    const bool otherFormat = info.GetWidth() != image.m_nWidth ||
                             info.GetHeight() != image.m_nHeight ||
                             (info.GetImageSize() != 0 && info.GetImageSize() != queueBytes);
    if (otherFormat) {
        image.m_nWidth = info.GetWidth();
        image.m_nHeight = info.GetHeight();
        image.m_nPixelType = format->m_nPixelType;
    }
    return image;
}

uint32_t KvDisplayFlagsFor(const KvDisplayImage& image, uint32_t flags) {
    if ((flags & KvConversion::BAYER_MASK) == 0) {
        flags |= image.m_nBayerFlag;
    }
    if (KvPixelType::FromID(image.m_nPixelType).IsBayer() &&
        std::popcount(flags & KvConversion::BAYER_MASK) != 1) {
        flags &= ~KvConversion::INTERPOLATE;
    }
    return flags;
}

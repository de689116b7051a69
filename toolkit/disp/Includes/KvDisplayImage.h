#pragma once
// One frame as the display reads it: the bytes and the format they are in.

#include <cstddef>
#include <cstdint>

class KvImageBuffer;
struct KvReadSlot;

struct KvDisplayImage {
    const void* m_pData = nullptr;
    size_t m_nSize = 0;  // bytes of the frame at m_pData
    uint32_t m_nWidth = 0;
    uint32_t m_nHeight = 0;
    uint64_t m_nPixelType = 0;  // toolkit pixel-type identifier
    // The Bayer pattern the frame's own format names (a KvConversion::BAYER_*
    // flag, 0 when it names none); used when the conversion flags give none.
    uint32_t m_nBayerFlag = 0;
    uint32_t m_nImageID = 0;
    uint64_t m_nTimestamp = 0;
};

// A frame taken from a buffer queue. The queue's format describes it when the
// frame has that size (the camera object that sized the queue knows its
// packing, normalisation and interlacing); a frame of another size is read in
// the format its receiver recorded, when the toolkit maps that format.
KvDisplayImage KvDisplayImageOf(const KvImageBuffer& queue, const KvReadSlot& slot);

// The conversion flags a frame is converted with: the pattern its own format
// names when the flags give none, and no interpolation of a mosaic whose
// pattern is not known (shown in grey, it still tells what arrives).
uint32_t KvDisplayFlagsFor(const KvDisplayImage& image, uint32_t flags);

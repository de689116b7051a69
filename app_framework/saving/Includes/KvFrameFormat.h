#pragma once
// What a saving run knows about the frames it takes from a buffer queue:
// their size, their pixel type, and how the display turns them into colour
// (the same flags and filter, so a saved colour frame looks as shown).

#include <cstdint>

class KvRGBFilter;

struct KvFrameFormat {
    uint32_t m_nWidth = 0;
    uint32_t m_nHeight = 0;
    uint64_t m_nPixelType = 0;               // a toolkit pixel type (KvPixelType.h)
    uint32_t m_nConversionFlags = 0;         // KvConversionFlags.h
    const KvRGBFilter* m_pFilter = nullptr;  // may be null
};

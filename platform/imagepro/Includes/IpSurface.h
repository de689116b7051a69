#pragma once
// The host's painting surfaces, palettes and device-independent bitmaps, as
// a driver paints a preview into a surface the host gives it: the driver
// makes a palette, selects and realizes it in the surface, and draws an
// 8-bit bitmap whose colour table holds indices into that palette.

#include <cstdint>
#include <vector>

struct IpPaletteEntry {
    uint8_t m_nRed = 0;
    uint8_t m_nGreen = 0;
    uint8_t m_nBlue = 0;
};

struct IpPalette;

// The header of an 8-bit bitmap: rows of width bytes padded to a multiple of
// four; a positive height stores the rows bottom-up (the last row first), a
// negative one top-down. With IP_DIB_PAL_COLORS the colour table holds
// indices into the palette realized in the surface.
struct IpBitmapInfo {
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    uint16_t m_nBitCount = 8;
    uint32_t m_nColorsUsed = 256;
    uint16_t m_Colors[256] = {};
};

inline constexpr uint32_t IP_DIB_PAL_COLORS = 1;

// Bytes of one stored row of an 8-bit bitmap.
constexpr uint32_t IpBitmapStride(int32_t width) {
    return (static_cast<uint32_t>(width) + 3u) & ~3u;
}

// A surface of RGB pixels (three bytes each, red first, rows top-down).
struct IpSurface {
    IpSurface(int32_t width, int32_t height);

    int32_t m_nWidth;
    int32_t m_nHeight;
    std::vector<uint8_t> m_Rgb;
    IpPalette* m_pSelected = nullptr;
    std::vector<IpPaletteEntry> m_Realized;  // the colours indices draw in
};

extern "C" {
// Null for a count outside 1 to 256 or null entries.
IpPalette* IpCreatePalette(const IpPaletteEntry* entries, uint32_t count);
void IpDeletePalette(IpPalette* palette);
// Selects a palette into a surface; answers the one selected before.
IpPalette* IpSelectPalette(IpSurface* surface, IpPalette* palette);
// Makes the selected palette's colours those that indices draw in; answers
// the number of entries realized.
uint32_t IpRealizePalette(IpSurface* surface);
// Draws width x height pixels of the bitmap with its top-left corner at
// (x, y), clipped to the surface; answers the rows drawn (0 for a bitmap
// that is not 8-bit with palette indices).
int32_t IpSetDIBitsToDevice(IpSurface* surface, int32_t x, int32_t y, uint32_t width,
                            uint32_t height, const void* bits, const IpBitmapInfo* info,
                            uint32_t usage);
}

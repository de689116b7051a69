/*
 * Paints 8-bit palette-indexed bitmaps into in-memory RGB surfaces. A palette is created from
 * entries, selected into a surface and realized, which copies its colours into the surface.
 * IpSetDIBitsToDevice then maps each bitmap byte through the bitmap's colour table to a realized
 * entry, and writes that entry's RGB bytes clipped to the surface.
 */
#include "IpSurface.h"

#include <algorithm>
#include <utility>

struct IpPalette {
    std::vector<IpPaletteEntry> m_Entries;
};

// Negative sizes become 0, giving an empty surface.
IpSurface::IpSurface(int32_t width, int32_t height)
    : m_nWidth(std::max(width, 0)),
      m_nHeight(std::max(height, 0)),
      m_Rgb(static_cast<size_t>(m_nWidth) * static_cast<size_t>(m_nHeight) * 3, 0) {}

IpPalette* IpCreatePalette(const IpPaletteEntry* entries, uint32_t count) {
    if (!entries || count == 0 || count > 256) {
        return nullptr;
    }
    return new IpPalette{std::vector<IpPaletteEntry>(entries, entries + count)};
}

void IpDeletePalette(IpPalette* palette) {
    delete palette;
}

IpPalette* IpSelectPalette(IpSurface* surface, IpPalette* palette) {
    if (!surface) {
        return nullptr;
    }
    return std::exchange(surface->m_pSelected, palette);
}

uint32_t IpRealizePalette(IpSurface* surface) {
    if (!surface || !surface->m_pSelected) {
        return 0;
    }
    // Copies the entries, so drawing keeps these colours after the palette is changed, deselected
    // or deleted.
    surface->m_Realized = surface->m_pSelected->m_Entries;
    return static_cast<uint32_t>(surface->m_Realized.size());
}

int32_t IpSetDIBitsToDevice(IpSurface* surface, int32_t x, int32_t y, uint32_t width,
                            uint32_t height, const void* bits, const IpBitmapInfo* info,
                            uint32_t usage) {
    if (!surface || !bits || !info || info->m_nBitCount != 8 || usage != IP_DIB_PAL_COLORS ||
        info->m_nWidth <= 0 || info->m_nHeight == 0 || info->m_nColorsUsed > 256) {
        return 0;
    }
    const auto* rows = static_cast<const uint8_t*>(bits);
    const int32_t bitmapHeight = info->m_nHeight < 0 ? -info->m_nHeight : info->m_nHeight;
    // A drawing width or height larger than the bitmap's own is cut to it.
    const int32_t drawWidth = std::min<int32_t>(static_cast<int32_t>(width), info->m_nWidth);
    const int32_t drawHeight = std::min<int32_t>(static_cast<int32_t>(height), bitmapHeight);
    // Rows are padded to four bytes, so a bitmap 5 pixels wide stores 8 bytes a row.
    const uint32_t stride = IpBitmapStride(info->m_nWidth);
    const uint32_t colours = info->m_nColorsUsed == 0 ? 256 : info->m_nColorsUsed;
    int32_t drawn = 0;
    for (int32_t row = 0; row < drawHeight; ++row) {
        const int32_t sy = y + row;
        if (sy < 0 || sy >= surface->m_nHeight) {
            // Rows outside the surface are skipped and not counted; a row inside it counts even
            // when all its columns are clipped.
            continue;
        }
        // Bottom-up bitmaps store the picture's last row first.
        const int32_t stored = info->m_nHeight > 0 ? bitmapHeight - 1 - row : row;
        // In a bottom-up bitmap 4 rows high, picture row 0 is read from stored row 3, which starts
        // 3 * stride bytes into bits.
        const uint8_t* source = rows + static_cast<size_t>(stored) * stride;
        for (int32_t column = 0; column < drawWidth; ++column) {
            const int32_t sx = x + column;
            if (sx < 0 || sx >= surface->m_nWidth) {
                continue;
            }
            const uint8_t value = source[column];
            // Bytes past the colour count use table entry 0, and indices past the realized palette
            // draw black.
            const uint16_t index = value < colours ? info->m_Colors[value] : 0;
            const IpPaletteEntry colour =
                index < surface->m_Realized.size() ? surface->m_Realized[index] : IpPaletteEntry{};
            uint8_t* pixel = surface->m_Rgb.data() +
                             (static_cast<size_t>(sy) * static_cast<size_t>(surface->m_nWidth) +
                              static_cast<size_t>(sx)) *
                                 3;
            pixel[0] = colour.m_nRed;
            pixel[1] = colour.m_nGreen;
            pixel[2] = colour.m_nBlue;
        }
        ++drawn;
    }
    return drawn;
}

// The live preview: every second (narrow frames) or fourth line of the held
// frame, each reduced by the same factor into an 8-bit bitmap with a grey
// palette, drawn into the host's surface at the position the host chose.
#include <algorithm>
#include <array>
#include <new>

#include "CaptaluvoDriver.h"
#include "IpLineTransform.h"

namespace {

constexpr int32_t NARROW_WIDTH = 800;

}  // namespace

// Any open preview is closed first, so reopening replaces its buffers and palette. Returns 1 when
// the driver is not open and 4 when memory, the palette or a non-empty size is lacking. The width
// and height are written only on success.
int32_t CaptaluvoDriver::OpenPreview(int32_t x, int32_t y, int32_t* width, int32_t* height) {
    if (!m_bOpen) {
        return 1;
    }
    ClosePreview();
    CaptaluvoPreview& preview = m_Preview;
    const int32_t captureWidth = Control(IpControl::CAPTURE_WIDTH, 0, nullptr);
    const int32_t captureHeight = Control(IpControl::CAPTURE_HEIGHT, 0, nullptr);
    // Capture widths below NARROW_WIDTH are reduced by 2 and wider ones by 4. For example, a width
    // of 640 gives a factor of 2 and a 320-pixel preview, and a width of 1280 gives 4 and also
    // 320.
    preview.m_nFactor = captureWidth < NARROW_WIDTH ? 2 : 4;
    preview.m_nWidth = captureWidth / preview.m_nFactor;
    preview.m_nHeight = captureHeight / preview.m_nFactor;
    preview.m_nX = x;
    preview.m_nY = y;
    try {
        preview.m_pInfo = std::make_unique<IpBitmapInfo>();
        preview.m_pInfo->m_nWidth = preview.m_nWidth;
        preview.m_pInfo->m_nHeight = preview.m_nHeight;  // bottom-up
        preview.m_pInfo->m_nBitCount = 8;
        preview.m_pInfo->m_nColorsUsed = 256;
        std::array<IpPaletteEntry, 256> greys;
        for (uint16_t i = 0; i < 256; ++i) {
            preview.m_pInfo->m_Colors[i] = i;
            greys[i] = IpPaletteEntry{static_cast<uint8_t>(i), static_cast<uint8_t>(i),
                                      static_cast<uint8_t>(i)};
        }
        // Rows are padded to the stride IpBitmapStride gives, and the bitmap starts black, so rows
        // whose line never reads stay black.
        preview.m_Bits.assign(static_cast<size_t>(IpBitmapStride(preview.m_nWidth)) *
                                  static_cast<size_t>(preview.m_nHeight),
                              0);
        // This holds one whole capture line in the delivered pixel size, before it is reduced.
        preview.m_Line.resize(static_cast<size_t>(captureWidth) * DeliveredPixelSize());
        preview.m_pPalette = IpCreatePalette(greys.data(), 256);
    } catch (const std::bad_alloc&) {
        // ClosePreview deletes any palette already made and resets every field, so a failed open
        // leaves nothing half built.
        ClosePreview();
        return 4;
    }
    // A capture smaller than the factor gives an empty preview: a height of 3 with a factor of 4
    // gives 0 rows.
    if (!preview.m_pPalette || preview.m_nWidth <= 0 || preview.m_nHeight <= 0) {
        ClosePreview();
        return 4;
    }
    *width = preview.m_nWidth;
    *height = preview.m_nHeight;
    preview.m_bOpen = true;
    return 0;
}

// Returns 1 when the preview or the driver is not open, or the surface is null.
int32_t CaptaluvoDriver::PaintPreview(IpSurface* surface) {
    CaptaluvoPreview& preview = m_Preview;
    if (!preview.m_bOpen || !surface || !m_bOpen) {
        return 1;
    }
    // The grey palette is selected only for this draw, and the previous one is restored at the
    // end.
    IpPalette* previous = IpSelectPalette(surface, preview.m_pPalette);
    IpRealizePalette(surface);
    // The format may have changed since the preview opened: the line is read
    // as delivered now, and never reduced into more pixels than a row holds.
    const int32_t captureWidth = Control(IpControl::CAPTURE_WIDTH, 0, nullptr);
    preview.m_Line.resize(static_cast<size_t>(captureWidth) * DeliveredPixelSize());
    // For example, a capture width of 643 with a factor of 2 gives a 321-pixel row from 642 source
    // pixels, so the last column is dropped.
    const int32_t sourceWidth = std::min(captureWidth, preview.m_nWidth * preview.m_nFactor);
    const uint32_t stride = IpBitmapStride(preview.m_nWidth);
    for (int32_t row = 0; row < preview.m_nHeight; ++row) {
        // The bitmap is bottom-up, so preview row 0 goes into the last stored row.
        uint8_t* target =
            preview.m_Bits.data() + static_cast<size_t>(preview.m_nHeight - 1 - row) * stride;
        // Only every factor-th capture line is read. A line that fails leaves that row's earlier
        // pixels in place.
        if (GetLine(row * preview.m_nFactor, captureWidth, preview.m_Line.data()) == 0) {
            IpXfmReduceLine(preview.m_Line.data(), DeliveredImageType(), sourceWidth,
                            preview.m_nFactor, target);
        }
    }
    IpSetDIBitsToDevice(surface, preview.m_nX, preview.m_nY,
                        static_cast<uint32_t>(preview.m_nWidth),
                        static_cast<uint32_t>(preview.m_nHeight), preview.m_Bits.data(),
                        preview.m_pInfo.get(), IP_DIB_PAL_COLORS);
    IpSelectPalette(surface, previous);
    return 0;
}

// With no palette, only the reset runs, so this also works on a preview never opened. It returns 0
// in every case.
int32_t CaptaluvoDriver::ClosePreview() {
    CaptaluvoPreview& preview = m_Preview;
    if (preview.m_pPalette) {
        IpDeletePalette(preview.m_pPalette);
    }
    // Resetting frees the bitmap info and buffers and clears m_bOpen, so PaintPreview refuses to
    // draw until the preview is reopened.
    preview = CaptaluvoPreview{};
    return 0;
}

#pragma once
// The inner pixels of one row of an 8-bit Bayer mosaic with x86-64 vector
// instructions: the same means, rounded the same way, as the plain sites in
// BayerRows.cpp, bit for bit. The kernel does columns 1 .. n in blocks of 16
// pixels and returns n (0 or a multiple of 16, so the plain loop goes on at
// the same colour phase); the plain loop does the rest of the row and its two
// edge pixels. Blocks of 32 pixels where the processor has AVX2, of 16 where it
// has SSSE3; without either it does nothing and returns 0.
//
// It reads columns 0 .. n + 1 of the three rows and writes pixels 1 .. n.

#include <cstdint>

namespace KvImgDetail {

struct BayerRowShape {
    uint32_t channels;    // 3, or 4 with alpha 255 last
    bool ownColourFirst;  // byte 0 of a pixel is the colour of the row's non-green sites
    bool greenFirst;      // column 0 is a green site
};

uint32_t VectorBayerRow(const BayerRowShape& shape, const uint8_t* above, const uint8_t* row,
                        const uint8_t* below, uint32_t width, uint8_t* out);

}  // namespace KvImgDetail

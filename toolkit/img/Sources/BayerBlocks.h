#pragma once
// The inner pixels of an 8-bit Bayer row, written once for any vector width.
// Each file that includes it is compiled whole for one instruction set
// (BayerBlocksSsse3.cpp, BayerBlocksAvx2.cpp) and gives the template its
// vector operations; VectorBayerRows.cpp picks what the processor runs.

#if defined(__x86_64__)

#include "VectorBayerRows.h"
#include "VectorLanes.h"

namespace KvImgDetail {

// Columns `from` (odd) .. n of the row in blocks; returns n + 1, where the
// next kernel goes on.
uint32_t BayerBlocksSsse3(const BayerRowShape& shape, const uint8_t* above, const uint8_t* row,
                          const uint8_t* below, uint32_t width, uint32_t from, uint8_t* out);
uint32_t BayerBlocksAvx2(const BayerRowShape& shape, const uint8_t* above, const uint8_t* row,
                         const uint8_t* below, uint32_t width, uint32_t from, uint8_t* out);

namespace {

// The template reads its vectors as bytes through the compiler's vector
// operators; an instruction set gives it only loads, byte averages (rounded
// up), a lane mask and the store of finished pixels.

// (a + b + c + d + 2) >> 2 from byte averages. Each average rounds its pair
// up; averaging the two averages rounds once more, which is one too many
// exactly when a pair was odd and the two averages differ in their low bit.
template <typename Ops, typename V>
V Mean4(V a, V b, V c, V d) {
    const V ab = Ops::Avg(a, b);
    const V cd = Ops::Avg(c, d);
    return Ops::Avg(ab, cd) - (((a ^ b) | (c ^ d)) & (ab ^ cd) & 1);
}

// Where `mask` is set, x; elsewhere y.
template <typename V>
V Select(V mask, V x, V y) {
    return (mask & x) | (~mask & y);
}

// 16 pixels from their channels: three bytes each, or four with alpha 255.
template <uint32_t N>
void Put16(uint8_t* out, __m128i first, __m128i green, __m128i third) {
    if constexpr (N == 3) {
        Store(out, Scatter(first, green, third, 0));
        Store(out + 16, Scatter(first, green, third, 1));
        Store(out + 32, Scatter(first, green, third, 2));
    } else {
        const __m128i opaque = _mm_set1_epi8(-1);
        const __m128i low = _mm_unpacklo_epi8(first, green);
        const __m128i high = _mm_unpackhi_epi8(first, green);
        const __m128i lowAlpha = _mm_unpacklo_epi8(third, opaque);
        const __m128i highAlpha = _mm_unpackhi_epi8(third, opaque);
        Store(out, _mm_unpacklo_epi16(low, lowAlpha));
        Store(out + 16, _mm_unpackhi_epi16(low, lowAlpha));
        Store(out + 32, _mm_unpacklo_epi16(high, highAlpha));
        Store(out + 48, _mm_unpackhi_epi16(high, highAlpha));
    }
}

// Blocks start at an odd column, so lane i is a green site for one parity of
// i in every block; `green` is set on those lanes.
template <typename Ops, uint32_t N, bool OwnFirst>
uint32_t BayerBlocks(const uint8_t* a, const uint8_t* c, const uint8_t* b, uint32_t width,
                     uint32_t x, typename Ops::V green, uint8_t* out) {
    using V = typename Ops::V;
    // The last block's right neighbours are column x + kPixels, at most the edge.
    for (; x + Ops::kPixels + 1 <= width; x += Ops::kPixels) {
        const V left = Ops::Load(c + x - 1);
        const V centre = Ops::Load(c + x);
        const V right = Ops::Load(c + x + 1);
        const V up = Ops::Load(a + x);
        const V down = Ops::Load(b + x);
        const V diagonal = Mean4<Ops, V>(Ops::Load(a + x - 1), Ops::Load(b + x - 1),
                                         Ops::Load(a + x + 1), Ops::Load(b + x + 1));
        // At a green site the row's colour comes from across and the other
        // from above and below; at the row's own site green comes from the
        // four direct neighbours and the other colour from the diagonal ones.
        const V g = Select(green, centre, Mean4<Ops, V>(up, down, left, right));
        const V own = Select(green, Ops::Avg(left, right), centre);
        const V other = Select(green, Ops::Avg(up, down), diagonal);
        uint8_t* pixels = out + size_t(N) * x;
        if constexpr (OwnFirst) {
            Ops::template Put<N>(pixels, own, g, other);
        } else {
            Ops::template Put<N>(pixels, other, g, own);
        }
    }
    return x;
}

// The four shapes of a row for one vector width.
template <typename Ops>
uint32_t BayerBlocksFor(const BayerRowShape& shape, const uint8_t* a, const uint8_t* c,
                        const uint8_t* b, uint32_t width, uint32_t from, uint8_t* out) {
    // Lane i is column from + i, from odd: green on odd lanes when column 0 is.
    const typename Ops::V green = Ops::EveryOtherByte(shape.greenFirst);
    if (shape.channels == 3) {
        return shape.ownColourFirst ? BayerBlocks<Ops, 3, true>(a, c, b, width, from, green, out)
                                    : BayerBlocks<Ops, 3, false>(a, c, b, width, from, green, out);
    }
    return shape.ownColourFirst ? BayerBlocks<Ops, 4, true>(a, c, b, width, from, green, out)
                                : BayerBlocks<Ops, 4, false>(a, c, b, width, from, green, out);
}

}  // namespace
}  // namespace KvImgDetail

#endif

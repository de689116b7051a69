#include "VectorRows.h"

#if defined(__x86_64__)

#include <cpuid.h>
#include <immintrin.h>

#include <array>

// The tree is built for the x86-64 baseline (SSE2); the kernels that need
// byte shuffles are compiled for SSSE3 and used only where the processor
// says it has it.
#define KV_SSSE3 __attribute__((target("ssse3")))

namespace KvImgDetail {
namespace {

using Lanes = std::array<int8_t, 16>;
constexpr int8_t kZero = -128;  // a shuffle index whose byte comes out 0

// Four three-byte pixels from byte `first` of a 16-byte load, as 16-bit lanes
// (a, b) per pixel: the pixel's bytes `a` and `b`, either of them -1 for 0.
constexpr Lanes PixelLanes(int first, int a, int b) {
    Lanes lanes{};
    for (int p = 0; p < 4; ++p) {
        const int at = first + 3 * p;
        lanes[4 * p] = a < 0 ? kZero : int8_t(at + a);
        lanes[4 * p + 1] = kZero;
        lanes[4 * p + 2] = b < 0 ? kZero : int8_t(at + b);
        lanes[4 * p + 3] = kZero;
    }
    return lanes;
}

// Byte i of part `part` of 48 output bytes is pixel (16 * part + i) / 3 of
// the channel when it is that channel's byte, 0 elsewhere.
constexpr Lanes Interleave3(int channel, int part) {
    Lanes lanes{};
    for (int i = 0; i < 16; ++i) {
        const int at = 16 * part + i;
        lanes[i] = at % 3 == channel ? int8_t(at / 3) : kZero;
    }
    return lanes;
}

// Eight 16-bit lanes of twelve-bit samples packed two in three bytes,
// starting at byte `first` of a 16-byte load: lane 2k takes bytes (even) of
// pair k, lane 2k + 1 bytes (odd), each as (low byte, high byte).
constexpr Lanes PairLanes(int first, std::array<int, 2> even, std::array<int, 2> odd) {
    Lanes lanes{};
    for (int k = 0; k < 4; ++k) {
        const int pair = first + 3 * k;
        lanes[4 * k] = int8_t(pair + even[0]);
        lanes[4 * k + 1] = int8_t(pair + even[1]);
        lanes[4 * k + 2] = int8_t(pair + odd[0]);
        lanes[4 * k + 3] = int8_t(pair + odd[1]);
    }
    return lanes;
}

// (R, G) and (B, 0) of four pixels at the start of a load, or 4 bytes in.
constexpr std::array<Lanes, 2> kRedGreen = {PixelLanes(0, 0, 1), PixelLanes(4, 0, 1)};
constexpr std::array<Lanes, 2> kBlue = {PixelLanes(0, 2, -1), PixelLanes(4, 2, -1)};
constexpr std::array<std::array<Lanes, 3>, 3> kToRgb = {{
    {Interleave3(0, 0), Interleave3(0, 1), Interleave3(0, 2)},
    {Interleave3(1, 0), Interleave3(1, 1), Interleave3(1, 2)},
    {Interleave3(2, 0), Interleave3(2, 1), Interleave3(2, 2)},
}};
// Bit stream: sample 2k is (b0 | b1 << 8) >> 4, sample 2k + 1 is b2.
constexpr std::array<Lanes, 2> kBitStream12 = {PairLanes(0, {0, 1}, {1, 2}),
                                               PairLanes(4, {0, 1}, {1, 2})};
// Pairs: sample 2k is b0 << 4 | b1 & 15 from (b1 | b0 << 8), sample 2k + 1
// is b2 << 4 | b1 >> 4 from (b1 | b2 << 8).
constexpr std::array<Lanes, 2> kPair12 = {PairLanes(0, {1, 0}, {1, 2}),
                                          PairLanes(4, {1, 0}, {1, 2})};

// The first and third byte of each of four pairs from byte `first` of a
// 16-byte load, into bytes `to` .. `to` + 7; 0 elsewhere.
constexpr Lanes PairTops(int first, int to) {
    Lanes lanes{};
    lanes.fill(kZero);
    for (int p = 0; p < 8; ++p) {
        lanes[to + p] = int8_t(first + 3 * (p / 2) + 2 * (p % 2));
    }
    return lanes;
}
constexpr std::array<Lanes, 2> kPairTops = {PairTops(0, 0), PairTops(4, 8)};

inline __m128i Load(const void* p) {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}
inline void Store(void* p, __m128i v) {
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
}

KV_SSSE3 inline __m128i Shuffle(__m128i v, const Lanes& lanes) {
    return _mm_shuffle_epi8(v, Load(lanes.data()));
}

// Part `part` of the 48 bytes of 16 pixels from their three channels.
KV_SSSE3 inline __m128i Scatter(__m128i r, __m128i g, __m128i b, int part) {
    return _mm_or_si128(_mm_or_si128(Shuffle(r, kToRgb[0][part]), Shuffle(g, kToRgb[1][part])),
                        Shuffle(b, kToRgb[2][part]));
}

// Luma of the four pixels whose bytes start at `at` (or 4 bytes on, `late`):
// (4899 r + 9617 g + 1868 b + 8192) >> 14 in 32-bit lanes.
KV_SSSE3 inline __m128i Luma4(const uint8_t* at, int late) {
    const __m128i rgWeights = _mm_setr_epi16(4899, 9617, 4899, 9617, 4899, 9617, 4899, 9617);
    const __m128i bWeights = _mm_setr_epi16(1868, 8192, 1868, 8192, 1868, 8192, 1868, 8192);
    const __m128i one = _mm_setr_epi16(0, 1, 0, 1, 0, 1, 0, 1);
    const __m128i bytes = Load(at);
    const __m128i rg = Shuffle(bytes, kRedGreen[late]);
    const __m128i b1 = _mm_or_si128(Shuffle(bytes, kBlue[late]), one);
    const __m128i sum = _mm_add_epi32(_mm_madd_epi16(rg, rgWeights), _mm_madd_epi16(b1, bWeights));
    return _mm_srli_epi32(sum, 14);
}

KV_SSSE3 uint32_t LumaSsse3(const uint8_t* rgb, uint32_t width, uint8_t* out) {
    uint32_t x = 0;
    // Pixels 12..15 are read from 4 bytes into a load at byte 32, which ends
    // with the 16 pixels' 48 bytes.
    for (; x + 16 <= width; x += 16, rgb += 48) {
        const __m128i low = _mm_packs_epi32(Luma4(rgb, 0), Luma4(rgb + 12, 0));
        const __m128i high = _mm_packs_epi32(Luma4(rgb + 24, 0), Luma4(rgb + 32, 1));
        Store(out + x, _mm_packus_epi16(low, high));
    }
    return x;
}

// (weights . (d, e) + 8192) >> 14 for the four chroma pairs of each load,
// as eight 16-bit offsets, one per pair.
KV_SSSE3 inline __m128i ChromaOffsets(__m128i first, __m128i second, __m128i weights) {
    const __m128i round = _mm_set1_epi32(8192);
    const __m128i a = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(first, weights), round), 14);
    const __m128i b = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(second, weights), round), 14);
    return _mm_packs_epi32(a, b);
}

// Luma plus each pair's offset, clamped to 0..255, for 16 pixels.
KV_SSSE3 inline __m128i AddOffsets(__m128i lumaLow, __m128i lumaHigh, __m128i offsets) {
    return _mm_packus_epi16(_mm_add_epi16(lumaLow, _mm_unpacklo_epi16(offsets, offsets)),
                            _mm_add_epi16(lumaHigh, _mm_unpackhi_epi16(offsets, offsets)));
}

KV_SSSE3 uint32_t UyvySsse3(const uint8_t* s, uint32_t width, uint8_t* out) {
    const __m128i lowBytes = _mm_set1_epi16(0x00FF);
    const __m128i half = _mm_set1_epi16(128);
    // Lanes hold (u - 128, v - 128) pairs.
    const __m128i red = _mm_setr_epi16(0, 22970, 0, 22970, 0, 22970, 0, 22970);
    const __m128i green =
        _mm_setr_epi16(-5638, -11700, -5638, -11700, -5638, -11700, -5638, -11700);
    const __m128i blue = _mm_setr_epi16(29032, 0, 29032, 0, 29032, 0, 29032, 0);
    uint32_t x = 0;
    for (; x + 16 <= width; x += 16, s += 32, out += 48) {
        const __m128i a = Load(s);
        const __m128i b = Load(s + 16);
        const __m128i lumaA = _mm_srli_epi16(a, 8);
        const __m128i lumaB = _mm_srli_epi16(b, 8);
        const __m128i chromaA = _mm_sub_epi16(_mm_and_si128(a, lowBytes), half);
        const __m128i chromaB = _mm_sub_epi16(_mm_and_si128(b, lowBytes), half);
        const __m128i r = AddOffsets(lumaA, lumaB, ChromaOffsets(chromaA, chromaB, red));
        const __m128i g = AddOffsets(lumaA, lumaB, ChromaOffsets(chromaA, chromaB, green));
        const __m128i bl = AddOffsets(lumaA, lumaB, ChromaOffsets(chromaA, chromaB, blue));
        Store(out, Scatter(r, g, bl, 0));
        Store(out + 16, Scatter(r, g, bl, 1));
        Store(out + 32, Scatter(r, g, bl, 2));
    }
    return x;
}

KV_SSSE3 uint32_t BitStream12To8Ssse3(const uint8_t* s, uint32_t width, uint8_t* out) {
    // Multiplying high by 2^12 and 2^8 shifts even lanes by 4 and odd ones by 8.
    const __m128i shifts = _mm_setr_epi16(4096, 256, 4096, 256, 4096, 256, 4096, 256);
    const __m128i lowBytes = _mm_set1_epi16(0x00FF);
    uint32_t x = 0;
    for (; x + 16 <= width; x += 16, s += 24) {
        const __m128i a = Shuffle(Load(s), kBitStream12[0]);
        const __m128i b = Shuffle(Load(s + 8), kBitStream12[1]);
        const __m128i first = _mm_and_si128(_mm_mulhi_epu16(a, shifts), lowBytes);
        const __m128i second = _mm_and_si128(_mm_mulhi_epu16(b, shifts), lowBytes);
        Store(out + x, _mm_packus_epi16(first, second));
    }
    return x;
}

KV_SSSE3 inline __m128i Pair12Samples(__m128i lanes) {
    const __m128i top = _mm_setr_epi16(0x0FF0, -1, 0x0FF0, -1, 0x0FF0, -1, 0x0FF0, -1);
    const __m128i low = _mm_setr_epi16(0x000F, 0, 0x000F, 0, 0x000F, 0, 0x000F, 0);
    return _mm_or_si128(_mm_and_si128(_mm_srli_epi16(lanes, 4), top), _mm_and_si128(lanes, low));
}

KV_SSSE3 uint32_t Pair12To16Ssse3(const uint8_t* s, uint32_t width, uint16_t* out) {
    uint32_t x = 0;
    for (; x + 16 <= width; x += 16, s += 24) {
        Store(out + x, Pair12Samples(Shuffle(Load(s), kPair12[0])));
        Store(out + x + 8, Pair12Samples(Shuffle(Load(s + 8), kPair12[1])));
    }
    return x;
}

KV_SSSE3 uint32_t PairTopsSsse3(const uint8_t* s, uint32_t width, uint8_t* out) {
    uint32_t x = 0;
    for (; x + 16 <= width; x += 16, s += 24) {
        Store(out + x,
              _mm_or_si128(Shuffle(Load(s), kPairTops[0]), Shuffle(Load(s + 8), kPairTops[1])));
    }
    return x;
}

// Asked of the processor itself on the first conversion: the compiler's
// own feature test brings a constructor that asks for every feature each
// time this library is loaded, by programs that convert nothing.
bool HasSsse3() {
    static const bool has = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        return __get_cpuid(1, &a, &b, &c, &d) != 0 && (c & bit_SSSE3) != 0;
    }();
    return has;
}

}  // namespace

uint32_t VectorLuma(const uint8_t* rgb, uint32_t width, uint8_t* out) {
    return HasSsse3() ? LumaSsse3(rgb, width, out) : 0;
}

uint32_t VectorUyvyToRgb(const uint8_t* uyvy, uint32_t width, uint8_t* out) {
    return HasSsse3() ? UyvySsse3(uyvy, width, out) : 0;
}

uint32_t VectorWordsTo8(const uint8_t* words, uint32_t width, uint16_t mask, uint32_t shift,
                        uint8_t* out) {
    const __m128i keep = _mm_set1_epi16(int16_t(mask));
    const __m128i count = _mm_cvtsi32_si128(int(shift));
    uint32_t x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i a = _mm_srl_epi16(_mm_and_si128(Load(words + 2 * size_t(x)), keep), count);
        const __m128i b =
            _mm_srl_epi16(_mm_and_si128(Load(words + 2 * size_t(x) + 16), keep), count);
        Store(out + x, _mm_packus_epi16(a, b));
    }
    return x;
}

uint32_t VectorBitStream12To8(const uint8_t* src, uint32_t width, uint8_t* out) {
    return HasSsse3() ? BitStream12To8Ssse3(src, width, out) : 0;
}

uint32_t VectorPair12To16(const uint8_t* src, uint32_t width, uint16_t* out) {
    return HasSsse3() ? Pair12To16Ssse3(src, width, out) : 0;
}

uint32_t VectorPairTops(const uint8_t* src, uint32_t width, uint8_t* out) {
    return HasSsse3() ? PairTopsSsse3(src, width, out) : 0;
}

}  // namespace KvImgDetail

#else  // not x86-64: the plain loops do every pixel

namespace KvImgDetail {

uint32_t VectorLuma(const uint8_t*, uint32_t, uint8_t*) {
    return 0;
}
uint32_t VectorUyvyToRgb(const uint8_t*, uint32_t, uint8_t*) {
    return 0;
}
uint32_t VectorWordsTo8(const uint8_t*, uint32_t, uint16_t, uint32_t, uint8_t*) {
    return 0;
}
uint32_t VectorBitStream12To8(const uint8_t*, uint32_t, uint8_t*) {
    return 0;
}
uint32_t VectorPair12To16(const uint8_t*, uint32_t, uint16_t*) {
    return 0;
}
uint32_t VectorPairTops(const uint8_t*, uint32_t, uint8_t*) {
    return 0;
}

}  // namespace KvImgDetail

#endif

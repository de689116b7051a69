// The Bayer row blocks 32 pixels wide, for processors with AVX2. The whole
// file is compiled for it: VectorBayerRows.cpp calls it only where it runs.
#if defined(__x86_64__)
#pragma GCC target("avx2")

#include "BayerBlocks.h"

namespace KvImgDetail {
namespace {

struct Avx2 {
    typedef uint8_t V __attribute__((vector_size(32)));
    static constexpr uint32_t kPixels = 32;

    static V Load(const uint8_t* p) {
        return V(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
    }
    static V Avg(V a, V b) { return V(_mm256_avg_epu8(__m256i(a), __m256i(b))); }
    static V EveryOtherByte(bool odd) {
        return V(_mm256_set1_epi16(int16_t(odd ? 0xFF00 : 0x00FF)));
    }
    // Each half as 16 pixels: the byte interleave works within 128 bits.
    template <uint32_t N>
    static void Put(uint8_t* out, V first, V green, V third) {
        const __m256i f = __m256i(first), g = __m256i(green), t = __m256i(third);
        Put16<N>(out, _mm256_castsi256_si128(f), _mm256_castsi256_si128(g),
                 _mm256_castsi256_si128(t));
        Put16<N>(out + 16 * N, _mm256_extracti128_si256(f, 1), _mm256_extracti128_si256(g, 1),
                 _mm256_extracti128_si256(t, 1));
    }
};

}  // namespace

uint32_t BayerBlocksAvx2(const BayerRowShape& shape, const uint8_t* above, const uint8_t* row,
                         const uint8_t* below, uint32_t width, uint32_t from, uint8_t* out) {
    return BayerBlocksFor<Avx2>(shape, above, row, below, width, from, out);
}

}  // namespace KvImgDetail

#endif

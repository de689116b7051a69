// The Bayer row blocks 16 pixels wide, for processors with SSSE3. The whole
// file is compiled for it: VectorBayerRows.cpp calls it only where it runs.
#if defined(__x86_64__)
#pragma GCC target("ssse3")

#include "BayerBlocks.h"

namespace KvImgDetail {
namespace {

struct Ssse3 {
    typedef uint8_t V __attribute__((vector_size(16)));
    static constexpr uint32_t kPixels = 16;

    static V Load(const uint8_t* p) {
        return V(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    static V Avg(V a, V b) { return V(_mm_avg_epu8(__m128i(a), __m128i(b))); }
    static V EveryOtherByte(bool odd) { return V(_mm_set1_epi16(int16_t(odd ? 0xFF00 : 0x00FF))); }
    template <uint32_t N>
    static void Put(uint8_t* out, V first, V green, V third) {
        Put16<N>(out, __m128i(first), __m128i(green), __m128i(third));
    }
};

}  // namespace

uint32_t BayerBlocksSsse3(const BayerRowShape& shape, const uint8_t* above, const uint8_t* row,
                          const uint8_t* below, uint32_t width, uint32_t from, uint8_t* out) {
    return BayerBlocksFor<Ssse3>(shape, above, row, below, width, from, out);
}

}  // namespace KvImgDetail

#endif

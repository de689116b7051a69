#pragma once
// What the x86-64 vector kernels share: unaligned loads and stores, byte
// shuffles by constant index tables, and the interleaving of three byte
// channels into R, G, B triplets. Included by the kernels' own files only.
//
// Everything here is internal to each file that includes it and uses nothing
// from the standard library: a file compiled for a wider instruction set keeps
// its own copies, so none of its code can stand in for a baseline caller's.

#if defined(__x86_64__)

#include <cpuid.h>
#include <immintrin.h>
#include <stdint.h>

// The tree is built for the x86-64 baseline (SSE2); the kernels that need
// byte shuffles are compiled for SSSE3 and used only where the processor
// says it has it.
#define KV_SSSE3 __attribute__((target("ssse3")))

namespace KvImgDetail {
namespace {

// A byte shuffle's index table.
struct Lanes {
    int8_t at[16];
};
constexpr int8_t kZero = -128;  // a shuffle index whose byte comes out 0

// Byte i of part `part` of 48 output bytes is pixel (16 * part + i) / 3 of
// the channel when it is that channel's byte, 0 elsewhere.
constexpr Lanes Interleave3(int channel, int part) {
    Lanes lanes{};
    for (int i = 0; i < 16; ++i) {
        const int at = 16 * part + i;
        lanes.at[i] = at % 3 == channel ? int8_t(at / 3) : kZero;
    }
    return lanes;
}

constexpr Lanes kToRgb[3][3] = {
    {Interleave3(0, 0), Interleave3(0, 1), Interleave3(0, 2)},
    {Interleave3(1, 0), Interleave3(1, 1), Interleave3(1, 2)},
    {Interleave3(2, 0), Interleave3(2, 1), Interleave3(2, 2)},
};

inline __m128i Load(const void* p) {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}
inline void Store(void* p, __m128i v) {
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
}

KV_SSSE3 inline __m128i Shuffle(__m128i v, const Lanes& lanes) {
    return _mm_shuffle_epi8(v, Load(lanes.at));
}

// Part `part` of the 48 bytes of 16 pixels from their three channels, in the
// order given.
KV_SSSE3 inline __m128i Scatter(__m128i first, __m128i second, __m128i third, int part) {
    return _mm_or_si128(
        _mm_or_si128(Shuffle(first, kToRgb[0][part]), Shuffle(second, kToRgb[1][part])),
        Shuffle(third, kToRgb[2][part]));
}

// Asked of the processor itself on the first conversion: the compiler's
// own feature test brings a constructor that asks for every feature each
// time the library is loaded, by programs that convert nothing.
inline bool HasSsse3() {
    static const bool has = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        return __get_cpuid(1, &a, &b, &c, &d) != 0 && (c & bit_SSSE3) != 0;
    }();
    return has;
}

// AVX2 needs the processor's instructions and the system saving the wide
// registers on a switch.
inline bool HasAvx2() {
    static const bool has = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0) {
            return false;
        }
        unsigned low = 0, high = 0;
        __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        if ((low & 6) != 6) {
            return false;  // the system does not keep the wide registers
        }
        return __get_cpuid_count(7, 0, &a, &b, &c, &d) != 0 && (b & bit_AVX2) != 0;
    }();
    return has;
}

}  // namespace
}  // namespace KvImgDetail

#endif

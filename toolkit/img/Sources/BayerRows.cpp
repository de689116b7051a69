/*
 * Scalar Bayer demosaicing, one row at a time, into 8-bit RGB, BGR, RGBA or BGRA pixels or 16-bit
 * RGB pixels. BayerRow is specialised on the sample type, the channel order, the row's colour and
 * whether column 0 is green. Run fills the interior columns, for 8-bit samples first through the
 * vector kernels, and Edges fills columns 0 and width - 1 with the missing neighbour mirrored.
 * ForPattern pairs the kernels of a pattern's two row kinds, and SelectBayer8 and SelectBayer16
 * fix the channel layout.
 */
#include "BayerRows.h"

#include <limits>
#include <type_traits>

#include "KvConversionFlags.h"
#include "VectorBayerRows.h"

namespace KvImgDetail {
namespace {

// N channels a pixel, red at RI, blue at BI, green at 1, alpha (N == 4) at 3.
// RedRow: the row's non-green sites are red. GreenFirst: column 0 is green.
template <typename T, int N, int RI, int BI, bool RedRow, bool GreenFirst>
struct BayerRow {
    // Alpha, when present, is the sample type's maximum: 255 or 65535.
    static void Put(T* o, uint32_t r, uint32_t g, uint32_t b) {
        o[RI] = T(r);
        o[1] = T(g);
        o[BI] = T(b);
        if constexpr (N == 4) {
            o[3] = std::numeric_limits<T>::max();
        }
    }

    template <bool Green>
    static void Site(const T* a, const T* c, const T* b, uint32_t x, uint32_t xl, uint32_t xr,
                     T* o) {
        if constexpr (Green) {
            // Rounded averages. On a red row the horizontal neighbours of a green site are red and
            // the vertical ones blue; on a blue row it is the other way round.
            const uint32_t across = (uint32_t(c[xl]) + c[xr] + 1) >> 1;
            const uint32_t upDown = (uint32_t(a[x]) + b[x] + 1) >> 1;
            if constexpr (RedRow) {
                Put(o, across, c[x], upDown);
            } else {
                Put(o, upDown, c[x], across);
            }
        } else {
            // At a red or blue site, green comes from the four direct neighbours and the opposite
            // colour from the four diagonal ones. For example, 10, 11, 12 and 14 give (47 + 2) >>
            // 2 = 12.
            const uint32_t green = (uint32_t(a[x]) + b[x] + c[xl] + c[xr] + 2) >> 2;
            const uint32_t diagonal = (uint32_t(a[xl]) + a[xr] + b[xl] + b[xr] + 2) >> 2;
            if constexpr (RedRow) {
                Put(o, c[x], green, diagonal);
            } else {
                Put(o, diagonal, green, c[x]);
            }
        }
    }

    static void Edges(const T* a, const T* c, const T* b, uint32_t width, T* out) {
        // An edge column reuses its one inner neighbour on both sides. Column 0 is green exactly
        // when GreenFirst. The last column follows the parity of width - 1: with GreenFirst, width
        // 5 makes column 4 green, and width 4 makes column 3 a colour site.
        Site<GreenFirst>(a, c, b, 0, 1, 1, out);
        const uint32_t last = width - 1;
        if ((last % 2 == 0) == GreenFirst) {
            Site<true>(a, c, b, last, last - 1, last - 1, out + N * last);
        } else {
            Site<false>(a, c, b, last, last - 1, last - 1, out + N * last);
        }
    }

    // width >= 2: the caller refuses narrower frames.
    static void Run(const T* a, const T* c, const T* b, uint32_t width, T* out) {
        const uint32_t last = width - 1;
        uint32_t x = 1;
        if constexpr (std::is_same_v<T, uint8_t>) {
            // The vector kernels may cover a run of columns from 1, and x moves past them. The
            // scalar loop expects x to stay odd, where a site is non-green when GreenFirst and
            // green otherwise.
            x += VectorBayerRow({N, RedRow == (RI == 0), GreenFirst}, a, c, b, width, out);
        }
        // Pairs are done while both pixels have a right neighbour inside the row, then any
        // leftover interior pixel. Width 5 gives columns 1 and 2, then 3, then edges 0 and 4;
        // width 2 leaves only the edges.
        for (; x + 1 < last; x += 2) {
            Site<!GreenFirst>(a, c, b, x, x - 1, x + 1, out + N * x);
            Site<GreenFirst>(a, c, b, x + 1, x, x + 2, out + N * (x + 1));
        }
        if (x < last) {
            Site<!GreenFirst>(a, c, b, x, x - 1, x + 1, out + N * x);
        }
        Edges(a, c, b, width, out);
    }
};

template <typename T, int N, int RI, int BI>
BayerKernels<T> ForPattern(uint32_t pattern) {
    using RedGreenFirst = BayerRow<T, N, RI, BI, true, true>;
    using RedColourFirst = BayerRow<T, N, RI, BI, true, false>;
    using BlueGreenFirst = BayerRow<T, N, RI, BI, false, true>;
    using BlueColourFirst = BayerRow<T, N, RI, BI, false, false>;
    switch (pattern) {
        case KvConversion::BAYER_GRBG:
            // GRBG: row 0 is G R G R, a red row starting green, and row 1 is B G B G, a blue row
            // starting with its colour. The other patterns read the same way.
            return {RedGreenFirst::Run, BlueColourFirst::Run, RedGreenFirst::Edges,
                    BlueColourFirst::Edges};
        case KvConversion::BAYER_GBRG:
            return {BlueGreenFirst::Run, RedColourFirst::Run, BlueGreenFirst::Edges,
                    RedColourFirst::Edges};
        case KvConversion::BAYER_RGGB:
            return {RedColourFirst::Run, BlueGreenFirst::Run, RedColourFirst::Edges,
                    BlueGreenFirst::Edges};
        case KvConversion::BAYER_BGGR:
            return {BlueColourFirst::Run, RedGreenFirst::Run, BlueColourFirst::Edges,
                    RedGreenFirst::Edges};
        // An unrecognised pattern gives default-constructed, empty kernels.
        default:
            return {};
    }
}

}  // namespace

BayerKernels<uint8_t> SelectBayer8(uint32_t pattern, KvPixelLayout destination) {
    switch (destination) {
        case KvPixelLayout::Rgb8:
            return ForPattern<uint8_t, 3, 0, 2>(pattern);
        case KvPixelLayout::Bgr8:
            return ForPattern<uint8_t, 3, 2, 0>(pattern);
        case KvPixelLayout::Rgba8:
            return ForPattern<uint8_t, 4, 0, 2>(pattern);
        case KvPixelLayout::Bgra8:
            return ForPattern<uint8_t, 4, 2, 0>(pattern);
        // Any other destination layout gives empty kernels.
        default:
            return {};
    }
}

BayerKernels<uint16_t> SelectBayer16(uint32_t pattern) {
    // 16-bit output is always three channels, in red, green, blue order.
    return ForPattern<uint16_t, 3, 0, 2>(pattern);
}

}  // namespace KvImgDetail

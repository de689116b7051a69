#include "VectorBayerRows.h"

#if defined(__x86_64__)

#include "BayerBlocks.h"

namespace KvImgDetail {

uint32_t VectorBayerRow(const BayerRowShape& shape, const uint8_t* above, const uint8_t* row,
                        const uint8_t* below, uint32_t width, uint8_t* out) {
    uint32_t x = 1;
    if (HasAvx2()) {
        x = BayerBlocksAvx2(shape, above, row, below, width, x, out);
    }
    // A 16-pixel block where the wide ones end, or all of them.
    if (HasSsse3()) {
        x = BayerBlocksSsse3(shape, above, row, below, width, x, out);
    }
    return x - 1;
}

}  // namespace KvImgDetail

#else  // not x86-64: the plain loop does every pixel

namespace KvImgDetail {

uint32_t VectorBayerRow(const BayerRowShape&, const uint8_t*, const uint8_t*, const uint8_t*,
                        uint32_t, uint8_t*) {
    return 0;
}

}  // namespace KvImgDetail

#endif

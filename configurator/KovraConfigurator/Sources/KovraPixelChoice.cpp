/*
 * Converts between a camera pixel-type identifier and a choice of bit depth, Bayer and packed
 * flags. KovraPixelChoiceOf accepts only the identifiers in its table and reads the flags from
 * fixed bits. KovraPixelTypeOf builds an identifier back from a choice.
 */
#include "KovraPixelChoice.h"

namespace {

constexpr uint64_t BAYER = 0x20000;
constexpr uint64_t PACKED = 0x400000;
constexpr uint64_t NORMALIZED = 0x100000;

// The identifiers the tab knows, by depth.
constexpr struct {
    uint64_t m_nPixelType;
    int m_nBits;
} KNOWN[] = {{0x10001, 8},   {0x20010, 8},   {0x110002, 10}, {0x120011, 10}, {0x410002, 10},
             {0x420011, 10}, {0x110003, 12}, {0x120012, 12}, {0x410003, 12}, {0x420012, 12}};

}  // namespace

// Returns false and leaves choice untouched for any identifier outside the table.
bool KovraPixelChoiceOf(uint64_t pixelType, KovraPixelChoice& choice) {
    for (const auto& known : KNOWN) {
        if (known.m_nPixelType == pixelType) {
            choice.m_nBits = known.m_nBits;
            choice.m_bBayer = (pixelType & BAYER) != 0;
            choice.m_bPacked = (pixelType & PACKED) != 0;
            return true;
        }
    }
    return false;
}

uint64_t KovraPixelTypeOf(const KovraPixelChoice& choice) {
    // Depth offset: 12 bits gives 2, 10 bits gives 1, and anything else gives 0. For example,
    // Bayer, 10 bits and packed gives 0x20011 + 0x400000 = 0x420011, which is in the table.
    const int depth = choice.m_nBits == 12 ? 2 : choice.m_nBits == 10 ? 1 : 0;
    const uint64_t base = choice.m_bBayer ? 0x20010 + depth : 0x10001 + depth;
    // At depth 0 no flag bit is added, so m_bPacked is ignored for 8-bit choices.
    if (depth == 0) {
        return base;
    }
    return base + (choice.m_bPacked ? PACKED : NORMALIZED);
}

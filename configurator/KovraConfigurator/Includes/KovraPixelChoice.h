#pragma once
// The pixel format as the "Pixel Format" tab offers it: a bit depth, gray or
// Bayer samples, and for 10 and 12 bits packed or normalized samples, against
// the pixel-type identifier the camera object takes (0x10000 gray, 0x20000
// Bayer, the depth in the low bits, 0x400000 packed, 0x100000 normalized).

#include <cstdint>

struct KovraPixelChoice {
    int m_nBits = 8;  // 8, 10 or 12
    bool m_bBayer = false;
    bool m_bPacked = false;  // 8 bits have no packed form
};

// The tab's reading of an identifier; false for one it does not offer.
bool KovraPixelChoiceOf(uint64_t pixelType, KovraPixelChoice& choice);
// The identifier of a choice; "packed" is ignored at 8 bits.
uint64_t KovraPixelTypeOf(const KovraPixelChoice& choice);

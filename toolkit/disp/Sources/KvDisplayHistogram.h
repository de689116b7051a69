#pragma once
// How often each 8-bit value occurs in a shown frame, per colour channel.

#include <array>
#include <cstdint>

class QImage;

struct KvDisplayHistogram {
    enum Channel { RED = 0, GREEN = 1, BLUE = 2 };

    std::array<std::array<uint32_t, 256>, 3> m_nCounts{};
    // False for a grey frame: the three channels are equal, one curve says it.
    bool m_bColor = false;
    bool m_bValid = false;

    // Counts every pixel of an image of Qt's 32-bit RGB format; swapped: the
    // image holds red where Qt keeps blue (the display's BGR colour order).
    static KvDisplayHistogram Of(const QImage& image, bool color, bool swapped);
};

#pragma once
// What a simulated Kovra camera looks at: a test chart of the kind a person
// checks a camera with, as linear 12-bit levels (0..4095) of red, green and
// blue at each sensor pixel, before exposure and gain. It depends only on the
// sensor pixel (column sx, line sy of a W x H sensor) and the frame number, so
// a test can predict any pixel.
//
// Eight bands of H / 8 lines each (band = 8 * sy / H, integer division):
//   bands 0-2  colour bars, eight of W / 8 columns (bar = 8 * sx / W): white,
//              yellow, cyan, green, magenta, red, blue, black, each channel
//              3072 (on) or 0 (off)
//   bands 3-5  fine detail on a 1024 background; LIGHT = 3584, DARK = 256:
//              left half (sx < W / 2): a star of 36 light and 36 dark sectors
//                about (W / 4, 9 * H / 16) with radius R = min(W / 4, 3 * H / 16)
//                * 15 / 16; a pixel whose centre (dx = 2 sx + 1 - 2 cx, dy =
//                2 sy + 1 - 2 cy, in half pixels) has dx^2 + dy^2 <= (2R)^2 is in
//                sector floor((atan2(dy, dx) + pi) * 36 / pi) (at most 71),
//                light when the sector is even
//              right half: four groups of lines of n = 1, 2, 3, 4 pixels
//                (n = 1 + 4 * (sx - W / 2) / (W - W / 2)), light where
//                (sx / n) is even above line 9 * H / 16 (vertical lines) and
//                where (sy / n) is even from there on (horizontal lines)
//   band 6     a track of 512 along which a LIGHT square of side S = max(1,
//              3 * H / 32) moves right with the frame: its top line is
//              6 * H / 8 + (H / 8 - S) / 2 and its left column (f * STEP) mod
//              (W + S) - S in frame f, STEP = max(1, W / 128)
//   band 7     a grey ramp 4095 * sx / (W - 1) along the line
// Everything outside the colour bars is grey (red = green = blue).

#include <cstdint>

struct SimSceneColour {
    uint32_t m_nRed = 0;
    uint32_t m_nGreen = 0;
    uint32_t m_nBlue = 0;
};

SimSceneColour SimKovraScene(int64_t sx, int64_t sy, int64_t width, int64_t height, uint64_t frame);

// The level a monochrome sensor sees: BT.601 luma, (299 R + 587 G + 114 B +
// 500) / 1000.
uint32_t SimSceneLuma(const SimSceneColour& colour);

/*
 * Models the analog side of the simulator: full-range RGB-to-YUV conversion, three test scenes
 * sampled at a frame position (x, y from 0 to 1) of a given field, a fixed six-input test wiring,
 * and lookup of decoder video standards. SimSceneSample is what an input carries; a decoder reads
 * its standard through SimTvpStandard (register codes 1 to 12) or SimItuStandard (a BT.601 entry),
 * and both index the same table.
 */
#include "SimAnalogVideo.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double NTSC_RATE = 30000.0 / 1001.0;
// The moving square's left edge advances 1/100 of the width per field, so it crosses the picture
// once every 100 fields.
constexpr uint32_t FIELDS_PER_CROSSING = 100;

// Full-amplitude bars in RGB, left to right.
constexpr double BARS[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                               {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};

// Indexed by register code minus 1; SimItuStandard reuses entries 1 (525 lines) and 3 (625 lines).
const SimVideoStandard TVP_STANDARDS[12] = {
    {"(J, M) NTSC Square Pixel", false, 640, 480, NTSC_RATE},
    {"(J, M) NTSC ITU-R BT.601", false, 720, 480, NTSC_RATE},
    {"(B, G, H, I, N) PAL Square Pixel", true, 768, 576, 25},
    {"(B, G, H, I, N) PAL ITU-R BT.601", true, 720, 576, 25},
    {"(M) PAL Square Pixel", false, 640, 480, NTSC_RATE},
    {"(M) PAL ITU-R BT.601", false, 720, 480, NTSC_RATE},
    {"(Combination-N) PAL Square Pixel", true, 768, 576, 25},
    {"(Combination-N) ITU-R BT.601", true, 720, 576, 25},
    {"NTSC 4.43 Square Pixel", false, 640, 480, NTSC_RATE},
    {"NTSC 4.43 ITU-R BT.601", false, 720, 480, NTSC_RATE},
    {"SECAM Square Pixel", true, 768, 576, 25},
    {"SECAM ITU-R BT.601", true, 720, 576, 25},
};

}  // namespace

// The coefficients of each of U and V sum to 0, so any grey with r = g = b gives U = V = 0 and Y
// equal to that grey level.
SimYuv SimYuvFromRgb(double r, double g, double b) {
    return {0.299 * r + 0.587 * g + 0.114 * b, -0.168736 * r - 0.331264 * g + 0.5 * b,
            0.5 * r - 0.418688 * g - 0.081312 * b};
}

SimYuv SimSceneSample(SimScene scene, double x, double y, uint64_t field) {
    switch (scene) {
        case SimScene::ColourBars: {
            // The clamp keeps x = 1 (8 * 1 = 8) on the last bar; x = 0.3 gives bar 2.
            const int bar = std::clamp(static_cast<int>(x * 8), 0, 7);
            return SimYuvFromRgb(BARS[bar][0], BARS[bar][1], BARS[bar][2]);
        }
        case SimScene::GreyRamp:
            // Luma alone, rising from 0 at the left edge to 255 at the right; U and V stay 0.
            return {255 * std::clamp(x, 0.0, 1.0), 0, 0};
        case SimScene::MovingColour:
        default: {
            // The square is a quarter of the picture's height on a 4:3 picture.
            const double left =
                static_cast<double>(field % FIELDS_PER_CROSSING) / FIELDS_PER_CROSSING;
            // Side 0.1875 of the width: a quarter of the height times 3/4 for a 4:3 picture, so
            // the square stays square.
            const double side = 0.25 * 3 / 4;
            const double dx = x - left;
            // Wrap example: with left = 0.95, x = 0.05 gives dx = -0.9 and dx + 1 = 0.1 < 0.1875,
            // so x is inside the square.
            if ((dx >= 0 && dx < side) || dx + 1 < side) {  // wraps round at the right edge
                if (y >= 0.375 && y < 0.625) {
                    return SimYuvFromRgb(255, 255, 255);
                }
            }
            // Outside the square, a background whose colour varies with both x and y.
            return SimYuvFromRgb(255 * x, 255 * y, 128);
        }
    }
}

const SimWiring& SimTestWiring() {
    static const SimWiring wiring = {
        SimAnalogSignal{SimScene::MovingColour, true, true},
        SimAnalogSignal{SimScene::ColourBars, false, true},
        SimAnalogSignal{SimScene::GreyRamp, true, false},
        std::nullopt,
        SimAnalogSignal{SimScene::ColourBars, true, true},
        std::nullopt,
    };
    return wiring;
}

std::optional<SimVideoStandard> SimTvpStandard(uint32_t code) {
    // Code 0 (automatic) and codes above 12 have no table entry.
    if (code < 1 || code > 12) {
        return std::nullopt;
    }
    return TVP_STANDARDS[code - 1];
}

SimVideoStandard SimItuStandard(bool lines625) {
    return TVP_STANDARDS[lines625 ? 3 : 1];
}

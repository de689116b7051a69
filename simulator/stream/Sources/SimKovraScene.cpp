#include "SimKovraScene.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr uint32_t BAR_ON = 3072;  // 75 % bars: gain has room before they clip
constexpr uint32_t LIGHT = 3584;
constexpr uint32_t DARK = 256;
constexpr uint32_t BACKGROUND = 1024;
constexpr uint32_t TRACK = 512;
constexpr uint32_t FULL = 4095;
constexpr int STAR_SECTORS = 72;

SimSceneColour Grey(uint32_t level) {
    return {level, level, level};
}

// White, yellow, cyan, green, magenta, red, blue, black: bit 2 red, 1 green, 0 blue.
SimSceneColour Bar(int64_t bar) {
    static constexpr uint32_t kChannels[8] = {7, 6, 3, 2, 5, 4, 1, 0};
    const uint32_t c = kChannels[std::clamp<int64_t>(bar, 0, 7)];
    return {c & 4 ? BAR_ON : 0, c & 2 ? BAR_ON : 0, c & 1 ? BAR_ON : 0};
}

uint32_t Star(int64_t sx, int64_t sy, int64_t w, int64_t h) {
    const int64_t radius = std::min(w / 4, 3 * h / 16) * 15 / 16;
    const int64_t dx = 2 * sx + 1 - 2 * (w / 4);
    const int64_t dy = 2 * sy + 1 - 2 * (9 * h / 16);
    if (dx * dx + dy * dy > 4 * radius * radius) {
        return BACKGROUND;
    }
    const double angle = std::atan2(static_cast<double>(dy), static_cast<double>(dx));
    const int sector = std::min(
        STAR_SECTORS - 1,
        static_cast<int>((angle + std::numbers::pi) * (STAR_SECTORS / 2) / std::numbers::pi));
    return sector % 2 == 0 ? LIGHT : DARK;
}

uint32_t Lines(int64_t sx, int64_t sy, int64_t w, int64_t h) {
    const int64_t n = 1 + 4 * (sx - w / 2) / (w - w / 2);
    const int64_t across = sy < 9 * h / 16 ? sx : sy;
    return (across / n) % 2 == 0 ? LIGHT : DARK;
}

uint32_t Track(int64_t sx, int64_t sy, int64_t w, int64_t h, uint64_t frame) {
    const int64_t side = std::max<int64_t>(1, 3 * h / 32);
    const int64_t top = 6 * h / 8 + (h / 8 - side) / 2;
    const uint64_t period = static_cast<uint64_t>(w + side);
    const uint64_t step = static_cast<uint64_t>(std::max<int64_t>(1, w / 128));
    const int64_t left = static_cast<int64_t>((frame % period) * step % period) - side;
    const bool inside = sx >= left && sx < left + side && sy >= top && sy < top + side;
    return inside ? LIGHT : TRACK;
}

}  // namespace

SimSceneColour SimKovraScene(int64_t sx, int64_t sy, int64_t width, int64_t height,
                             uint64_t frame) {
    if (width < 2 || height < 1) {
        return {};
    }
    switch (std::clamp<int64_t>(8 * sy / height, 0, 7)) {
        case 0:
        case 1:
        case 2:
            return Bar(8 * sx / width);
        case 3:
        case 4:
        case 5:
            return Grey(sx < width / 2 ? Star(sx, sy, width, height)
                                       : Lines(sx, sy, width, height));
        case 6:
            return Grey(Track(sx, sy, width, height, frame));
        default:
            return Grey(
                static_cast<uint32_t>(FULL * std::clamp<int64_t>(sx, 0, width - 1) / (width - 1)));
    }
}

uint32_t SimSceneLuma(const SimSceneColour& colour) {
    return (299 * colour.m_nRed + 587 * colour.m_nGreen + 114 * colour.m_nBlue + 500) / 1000;
}

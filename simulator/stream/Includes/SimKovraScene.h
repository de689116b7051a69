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

#include <cstddef>
#include <cstdint>
#include <vector>

struct SimSceneColour {
    uint32_t m_nRed = 0;
    uint32_t m_nGreen = 0;
    uint32_t m_nBlue = 0;
};

class SimKovraSceneLine;

// The scene of one sensor size. What depends on the column alone, and the
// star, are worked out once, and what depends on the line alone once a line,
// so that a frame costs little more per pixel than a lookup.
class SimKovraScene {
public:
    static constexpr uint32_t BAR_ON = 3072;  // 75 % bars: gain has room before they clip
    static constexpr uint32_t LIGHT = 3584;
    static constexpr uint32_t DARK = 256;
    static constexpr uint32_t BACKGROUND = 1024;
    static constexpr uint32_t TRACK = 512;

    SimKovraScene(int64_t width, int64_t height);

    int64_t Width() const { return m_nWidth; }
    int64_t Height() const { return m_nHeight; }

    SimKovraSceneLine Line(int64_t sy, uint64_t frame) const;
    SimSceneColour At(int64_t sx, int64_t sy, uint64_t frame) const;

private:
    friend class SimKovraSceneLine;
    struct Column {
        uint8_t m_nBar = 0;
        uint8_t m_nLineWidth = 1;   // of the line pairs, in the right half
        bool m_bLightLine = false;  // a vertical line pair's light half
        uint16_t m_nRamp = 0;
    };
    int64_t m_nWidth;
    int64_t m_nHeight;
    std::vector<Column> m_Columns;
    int64_t m_nStarLeft = 0;  // the star's square of side m_nStarSide
    int64_t m_nStarTop = 0;
    int64_t m_nStarSide = 0;
    std::vector<uint16_t> m_Star;  // its levels, line by line
};

class SimKovraSceneLine {
public:
    SimSceneColour At(int64_t sx) const;

private:
    friend class SimKovraScene;
    enum class Band { Bars, Detail, Track, Ramp, None };

    const SimKovraScene* m_pScene = nullptr;
    Band m_eBand = Band::None;
    int64_t m_nY = 0;
    bool m_bHorizontalLines = false;
    const uint16_t* m_pStar = nullptr;  // the star's levels on this line, or none
    int64_t m_nSquareLeft = 0;          // the moving square's columns on this line,
    int64_t m_nSquareEnd = 0;           // none where the line misses it
};

inline SimSceneColour SimSceneGrey(uint32_t level) {
    return {level, level, level};
}

inline SimSceneColour SimKovraSceneLine::At(int64_t sx) const {
    if (m_eBand == Band::None || sx < 0 || sx >= m_pScene->m_nWidth) {
        return {};
    }
    const SimKovraScene::Column& column = m_pScene->m_Columns[static_cast<size_t>(sx)];
    switch (m_eBand) {
        case Band::Bars: {
            // White, yellow, cyan, green, magenta, red, blue, black: bit 2 red,
            // 1 green, 0 blue.
            static constexpr uint8_t kChannels[8] = {7, 6, 3, 2, 5, 4, 1, 0};
            const uint32_t c = kChannels[column.m_nBar & 7];
            constexpr uint32_t on = SimKovraScene::BAR_ON;
            return {c & 4 ? on : 0, c & 2 ? on : 0, c & 1 ? on : 0};
        }
        case Band::Detail:
            if (sx < m_pScene->m_nWidth / 2) {
                const int64_t x = sx - m_pScene->m_nStarLeft;
                const bool inStar = m_pStar && x >= 0 && x < m_pScene->m_nStarSide;
                return SimSceneGrey(inStar ? m_pStar[x] : SimKovraScene::BACKGROUND);
            }
            if (m_bHorizontalLines) {
                return SimSceneGrey((m_nY / column.m_nLineWidth) % 2 == 0 ? SimKovraScene::LIGHT
                                                                          : SimKovraScene::DARK);
            }
            return SimSceneGrey(column.m_bLightLine ? SimKovraScene::LIGHT : SimKovraScene::DARK);
        case Band::Track:
            return SimSceneGrey(sx >= m_nSquareLeft && sx < m_nSquareEnd ? SimKovraScene::LIGHT
                                                                         : SimKovraScene::TRACK);
        default:
            return SimSceneGrey(column.m_nRamp);
    }
}

// The level a monochrome sensor sees: BT.601 luma, (299 R + 587 G + 114 B +
// 500) / 1000.
uint32_t SimSceneLuma(const SimSceneColour& colour);

/*
 * Builds a synthetic scene for a sensor of a given size and answers it line by line. The
 * constructor precomputes what depends only on the column (bar index, line width and parity, ramp
 * level) and a square bitmap of a spoked star. Line then sorts a row into a band by eighths of the
 * height and fills in the row's parts: the star row, the horizontal-line flag or the moving
 * square's span. SimKovraSceneLine::At resolves a single column from those parts.
 */
#include "SimKovraScene.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr uint32_t FULL = 4095;
constexpr uint32_t LIGHT = SimKovraScene::LIGHT;
constexpr uint32_t DARK = SimKovraScene::DARK;
constexpr uint32_t BACKGROUND = SimKovraScene::BACKGROUND;
constexpr int STAR_SECTORS = 72;

// The star's level at a pixel whose centre lies (dx, dy) half pixels from
// its centre.
uint16_t StarLevel(int64_t dx, int64_t dy, int64_t radius) {
    // dx and dy are in half pixels, so the radius doubled and squared is 4 r²; every pixel outside
    // the disc is background.
    if (dx * dx + dy * dy > 4 * radius * radius) {
        return BACKGROUND;
    }
    const double angle = std::atan2(static_cast<double>(dy), static_cast<double>(dx));
    // atan2 gives -π..π, so adding π and scaling by 36/π maps it to 0..72 five-degree sectors. The
    // min folds the exact angle π (dy 0, dx < 0) from 72 into 71. Example: angle 0 gives sector
    // 36, which is even, so LIGHT.
    const int sector = std::min(
        STAR_SECTORS - 1,
        static_cast<int>((angle + std::numbers::pi) * (STAR_SECTORS / 2) / std::numbers::pi));
    return sector % 2 == 0 ? LIGHT : DARK;
}

}  // namespace

SimKovraScene::SimKovraScene(int64_t width, int64_t height) : m_nWidth(width), m_nHeight(height) {
    // Too small a sensor leaves m_Columns empty, so Line returns bare lines; this also keeps the
    // divisions by width - 1 and width - half off zero.
    if (width < 2 || height < 1) {
        return;
    }
    m_Columns.resize(static_cast<size_t>(width));
    const int64_t half = width / 2;
    for (int64_t sx = 0; sx < width; ++sx) {
        Column& c = m_Columns[static_cast<size_t>(sx)];
        // Eight equal bars, 0..7. Example: width 640, sx 100 gives 800 / 640 = 1.
        c.m_nBar = static_cast<uint8_t>(8 * sx / width);
        if (sx >= half) {
            // The right half's lines widen from 1 to 4 columns. Example: width 640 gives 1 at sx
            // 320 and 1 + 1276 / 320 = 4 at sx 639.
            c.m_nLineWidth = static_cast<uint8_t>(1 + 4 * (sx - half) / (width - half));
            c.m_bLightLine = (sx / c.m_nLineWidth) % 2 == 0;
        }
        c.m_nRamp = static_cast<uint16_t>(FULL * sx / (width - 1));
    }
    // The star is centred at width/4 and 9h/16, the middle of the detail band, which spans
    // 6h/16..12h/16. Its radius fits both the left half and that band, less a sixteenth. Example:
    // 640 × 480 gives min(160, 90) × 15 / 16 = 84.
    const int64_t radius = std::min(width / 4, 3 * height / 16) * 15 / 16;
    const int64_t cx = width / 4, cy = 9 * height / 16;
    m_nStarLeft = cx - radius - 1;
    m_nStarTop = cy - radius - 1;
    m_nStarSide = 2 * radius + 2;
    m_Star.resize(static_cast<size_t>(m_nStarSide * m_nStarSide));
    for (int64_t y = 0; y < m_nStarSide; ++y) {
        for (int64_t x = 0; x < m_nStarSide; ++x) {
            // The pixel centre sits at x + 0.5, so doubling gives its offset in half pixels.
            const int64_t dx = 2 * (m_nStarLeft + x) + 1 - 2 * cx;
            const int64_t dy = 2 * (m_nStarTop + y) + 1 - 2 * cy;
            m_Star[static_cast<size_t>(y * m_nStarSide + x)] = StarLevel(dx, dy, radius);
        }
    }
}

SimKovraSceneLine SimKovraScene::Line(int64_t sy, uint64_t frame) const {
    SimKovraSceneLine line;
    line.m_pScene = this;
    line.m_nY = sy;
    if (m_Columns.empty() || sy < 0 || sy >= m_nHeight) {
        return line;
    }
    const int64_t w = m_nWidth, h = m_nHeight;
    // Picks the row's eighth. Example: h 480, sy 200 gives 1600 / 480 = 3, which is Detail.
    switch (8 * sy / h) {
        case 0:
        case 1:
        case 2:
            line.m_eBand = SimKovraSceneLine::Band::Bars;
            break;
        case 3:
        case 4:
        case 5:
            line.m_eBand = SimKovraSceneLine::Band::Detail;
            line.m_bHorizontalLines = sy >= 9 * h / 16;
            if (sy >= m_nStarTop && sy < m_nStarTop + m_nStarSide) {
                line.m_pStar = m_Star.data() + (sy - m_nStarTop) * m_nStarSide;
            }
            break;
        case 6: {
            line.m_eBand = SimKovraSceneLine::Band::Track;
            // Square side 3h/32, centred in the seventh eighth. Example: h 480 gives side 45 and
            // top 360 + 7 = 367.
            const int64_t side = std::max<int64_t>(1, 3 * h / 32);
            const int64_t top = 6 * h / 8 + (h / 8 - side) / 2;
            if (sy >= top && sy < top + side) {
                const uint64_t period = static_cast<uint64_t>(w + side);
                const uint64_t step = static_cast<uint64_t>(std::max<int64_t>(1, w / 128));
                // The square moves w/128 columns a frame and wraps over w + side, so it starts
                // fully off the left edge. Example: w 640 gives period 685 and step 5; frame 10
                // puts its left edge at 50 - 45 = 5.
                line.m_nSquareLeft = static_cast<int64_t>((frame % period) * step % period) - side;
                line.m_nSquareEnd = line.m_nSquareLeft + side;
            }
            break;
        }
        default:
            line.m_eBand = SimKovraSceneLine::Band::Ramp;
            break;
    }
    return line;
}

SimSceneColour SimKovraScene::At(int64_t sx, int64_t sy, uint64_t frame) const {
    // Builds the whole line for one pixel, so a caller reading many pixels of a row is better off
    // calling Line once.
    return Line(sy, frame).At(sx);
}

uint32_t SimSceneLuma(const SimSceneColour& colour) {
    // The weights sum to 1000 and the +500 rounds to nearest. Example: pure red 4095 gives 1224905
    // / 1000 = 1224.
    return (299 * colour.m_nRed + 587 * colour.m_nGreen + 114 * colour.m_nBlue + 500) / 1000;
}

// Colours through the Bayer path: a mosaic whose halves are two known
// colours, shown on the display, must come out in those colours away from
// the edges, whichever corner the mosaic starts with, wherever the pattern
// comes from, through the RGB filter and in either colour order.
#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "KvConversionFlags.h"
#include "KvDisplayEx.h"
#include "KvDisplayTestSupport.h"
#include "KvImageBuffer.h"
#include "KvPixelType.h"
#include "KvRGBFilter.h"

namespace {

constexpr uint32_t WIDTH = 32;
constexpr uint32_t HEIGHT = 16;

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

constexpr Rgb LEFT{220, 120, 30};
constexpr Rgb RIGHT{10, 200, 240};

// The mosaic of a frame whose left half is LEFT and right half RIGHT; the
// pattern names the colours of rows 0 and 1 ("GRBG": G R, then B G).
std::vector<uint8_t> Mosaic(const std::string& pattern) {
    std::vector<uint8_t> frame(WIDTH * HEIGHT);
    for (uint32_t y = 0; y < HEIGHT; ++y) {
        for (uint32_t x = 0; x < WIDTH; ++x) {
            const Rgb& c = x < WIDTH / 2 ? LEFT : RIGHT;
            const char colour = pattern[(y % 2) * 2 + x % 2];
            frame[y * WIDTH + x] = static_cast<uint8_t>(colour == 'R'   ? c.r
                                                        : colour == 'G' ? c.g
                                                                        : c.b);
        }
    }
    return frame;
}

Rgb At(const QImage& image, int x, int y) {
    const QRgb pixel = image.pixel(x, y);
    return {qRed(pixel), qGreen(pixel), qBlue(pixel)};
}

// Every pixel at least four pixels from an edge of its half has the colour.
void ExpectHalves(const QImage& image, const Rgb& left, const Rgb& right) {
    ASSERT_EQ(image.size(), QSize(WIDTH, HEIGHT));
    for (int y = 4; y < int(HEIGHT) - 4; ++y) {
        for (int x = 4; x < int(WIDTH) / 2 - 4; ++x) {
            ASSERT_EQ(At(image, x, y), left) << "x " << x << " y " << y;
            ASSERT_EQ(At(image, x + WIDTH / 2, y), right) << "x " << x + WIDTH / 2 << " y " << y;
        }
    }
}

struct Pattern {
    const char* name;
    uint32_t flag;
};

const Pattern PATTERNS[] = {
    {"RGGB", KvConversion::BAYER_RGGB},
    {"GRBG", KvConversion::BAYER_GRBG},
    {"GBRG", KvConversion::BAYER_GBRG},
    {"BGGR", KvConversion::BAYER_BGGR},
};

class KvDisplayColour : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(m_Display.CreateDisplayWindow("colours", 0, 0, 320, 160), KvCode::OK);
    }

    KvResult Show(const std::vector<uint8_t>& mosaic, uint32_t flags) {
        KvDisplayImage image;
        image.m_pData = mosaic.data();
        image.m_nSize = mosaic.size();
        image.m_nWidth = WIDTH;
        image.m_nHeight = HEIGHT;
        image.m_nPixelType = KvPixelID::BAYER8;
        return m_Display.ShowImage(0, image, flags);
    }

    QImage Shown() {
        QImage image;
        EXPECT_TRUE(m_Display.GetShownImage(0, image));
        return image;
    }

    KvDisplayEx m_Display;
};

}  // namespace

TEST_F(KvDisplayColour, EveryMosaicCornerGivesTheKnownColours) {
    for (const Pattern& pattern : PATTERNS) {
        SCOPED_TRACE(pattern.name);
        ASSERT_EQ(Show(Mosaic(pattern.name), pattern.flag | KvConversion::INTERPOLATE), KvCode::OK)
            << m_Display.GetInfoString().str();
        ExpectHalves(Shown(), LEFT, RIGHT);
    }
}

// A queue sized for the camera's format, and one sized for a whole sensor at
// two bytes a pixel by a camera object that does not know its format yet.
TEST_F(KvDisplayColour, TheStreamsFormatServesWhereTheCameraNamesNone) {
    constexpr uint32_t BAYER_RG8 = 0x01080009;
    KvImageBuffer queues[] = {{WIDTH, HEIGHT, KvPixelID::BAYER8}, {640, 480, KvPixelID::GRAY16}};
    for (KvImageBuffer& queue : queues) {
        SCOPED_TRACE(queue.GetWidth());
        ASSERT_EQ(ProduceFrame(queue, Mosaic("RGGB"), 7, BAYER_RG8, WIDTH, HEIGHT), KvCode::OK);
        ASSERT_EQ(m_Display.ShowBuffer(0, &queue, KvConversion::INTERPOLATE), KvCode::OK)
            << m_Display.GetInfoString().str();
        ExpectHalves(Shown(), LEFT, RIGHT);
        EXPECT_EQ(queue.SetBufferSize(64), KvCode::OK) << "the buffer was given back";
    }
}

TEST_F(KvDisplayColour, TheFilterAndTheColourOrderApply) {
    KvRGBFilter filter(8);
    ASSERT_EQ(filter.SetGains(0.5, 1.0, 1.0), KvCode::OK);
    filter.SetOffsets(0, 0, 10);
    ASSERT_EQ(m_Display.SetRGBFilter(0, &filter), KvCode::OK);
    const uint32_t flags = KvConversion::BAYER_GBRG | KvConversion::INTERPOLATE;
    ASSERT_EQ(Show(Mosaic("GBRG"), flags), KvCode::OK);
    ExpectHalves(Shown(), {110, 120, 40}, {5, 200, 250});

    ASSERT_EQ(m_Display.SetRGBFilter(0, nullptr), KvCode::OK);
    m_Display.SetRGBMode(false);  // a display that takes blue first
    ASSERT_EQ(Show(Mosaic("GBRG"), flags), KvCode::OK);
    ExpectHalves(Shown(), {LEFT.b, LEFT.g, LEFT.r}, {RIGHT.b, RIGHT.g, RIGHT.r});
}

// Without interpolation, or without a pattern to interpolate with, the user
// still sees what arrives.
TEST_F(KvDisplayColour, AMosaicNotInterpolatedShowsInGrey) {
    const std::vector<uint8_t> mosaic = Mosaic("RGGB");
    for (const uint32_t flags : {KvConversion::BAYER_RGGB, KvConversion::INTERPOLATE}) {
        ASSERT_EQ(Show(mosaic, flags), KvCode::OK) << m_Display.GetInfoString().str();
        const QImage image = Shown();
        for (uint32_t y = 0; y < HEIGHT; ++y) {
            for (uint32_t x = 0; x < WIDTH; ++x) {
                const int sample = mosaic[y * WIDTH + x];
                ASSERT_EQ(At(image, int(x), int(y)), (Rgb{sample, sample, sample}))
                    << "flags " << flags << " at " << x << ", " << y;
            }
        }
    }
}

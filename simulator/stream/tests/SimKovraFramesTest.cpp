// Kovra-shaped frames: each setting shows in the frame a host receives.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <numeric>

#include "KvSimKovraCamera.h"
#include "SimKovraFrames.h"

namespace {

SimKovraView View(const char* model, bool color = false) {
    SimKovraView view;
    view.m_pModel = FindKovraModel(model);
    view.m_Settings = KovraFactorySettings(*view.m_pModel);
    view.m_bColor = color;
    return view;
}

std::vector<uint8_t> Frame(const SimKovraView& view, uint64_t frame = 1) {
    std::vector<uint8_t> data(SimKovraFormat(view).PayloadSize());
    SimKovraFill(view, frame, data);
    return data;
}

// A camera whose 12-bit pixels are the scene's levels: full exposure, the
// model's lowest gain, the neutral offset.
SimKovraView Neutral(const char* model, bool color) {
    SimKovraView view = View(model, color);
    view.m_Settings.m_nBitDepth = 12;
    view.m_Settings.m_bShutterOn = true;
    view.m_Settings.m_nShutterTime = 20000;
    view.m_Settings.m_dGain = {view.m_pModel->m_Gain.m_dMin, view.m_pModel->m_Gain.m_dMin};
    view.m_Settings.m_nOffset = {16, 16};
    return view;
}

uint32_t Sample12(const std::vector<uint8_t>& data, uint32_t width, uint32_t x, uint32_t y) {
    const size_t at = 2 * (size_t(y) * width + x);
    return data[at] | data[at + 1] << 8;
}

double Mean(const std::vector<uint8_t>& data) {
    return std::accumulate(data.begin(), data.end(), 0.0) / static_cast<double>(data.size());
}

}  // namespace

TEST(SimKovraFrames, WindowBinningAndBitDepthShapeTheFormat) {
    SimKovraView view = View("VKR-Q1");
    SimImageFormat format = SimKovraFormat(view);
    EXPECT_EQ(format.m_nWidth, 640u);
    EXPECT_EQ(format.m_nHeight, 480u);
    EXPECT_EQ(format.m_nPixelFormat, 0x01080001u);
    EXPECT_GT(format.m_dFrameRate, 0);

    view.m_Settings.m_eHorizontalMode = KovraHorizontalMode::Window;
    view.m_Settings.m_nWindowLeft = 101;
    view.m_Settings.m_nWindowRight = 300;
    view.m_Settings.m_eVerticalMode = KovraVerticalMode::Binning;
    view.m_Settings.m_nBitDepth = 12;
    format = SimKovraFormat(view);
    EXPECT_EQ(format.m_nWidth, 200u);
    EXPECT_EQ(format.m_nHeight, 240u);
    EXPECT_EQ(format.m_nOffsetX, 100u);
    EXPECT_EQ(format.m_nPixelFormat, 0x01100005u);
    EXPECT_EQ(format.PayloadSize(), 200u * 240 * 2);

    view.m_Settings.m_eTriggerSource = KovraTriggerSource::External;
    EXPECT_EQ(SimKovraFormat(view).m_dFrameRate, 0) << "a triggered camera does not run freely";
}

TEST(SimKovraFrames, BayerPhaseFollowsTheSensorAndTheWindowStart) {
    // The host's table: the pattern of a frame from the parities of its start.
    struct Case {
        const char* model;
        int left, top;  // 1-based window start
        uint32_t code;
    };
    const Case cases[] = {
        {"VKR-S1", 1, 1, 0x01080009},  // Sony, h even, v even: RGGB
        {"VKR-S1", 2, 1, 0x01080008},  // h odd: GRBG
        {"VKR-S1", 1, 2, 0x0108000A},  // v odd: GBRG
        {"VKR-S1", 2, 2, 0x0108000B},  // both odd: BGGR
        {"VKR-Q1", 1, 1, 0x01080008},  // other sensors: GRBG
        {"VKR-Q1", 2, 1, 0x01080009}, {"VKR-Q1", 1, 2, 0x0108000B}, {"VKR-Q1", 2, 2, 0x0108000A},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.left) + "," +
                     std::to_string(c.top));
        SimKovraView view = View(c.model, true);
        view.m_Settings.m_eHorizontalMode = KovraHorizontalMode::Window;
        view.m_Settings.m_nWindowLeft = c.left;
        view.m_Settings.m_nWindowRight = c.left + 99;
        view.m_Settings.m_eVerticalMode = KovraVerticalMode::Window;
        view.m_Settings.m_nWindowTop = c.top;
        view.m_Settings.m_nWindowBottom = c.top + 49;
        EXPECT_EQ(SimKovraFormat(view).m_nPixelFormat, c.code);
        // Image reversal of an even width starts one column further.
        view.m_Settings.m_bImageReversal = true;
        SimKovraView shifted = view;
        shifted.m_Settings.m_bImageReversal = false;
        shifted.m_Settings.m_nWindowLeft += 1;
        shifted.m_Settings.m_nWindowRight += 1;
        EXPECT_EQ(SimKovraFormat(view).m_nPixelFormat, SimKovraFormat(shifted).m_nPixelFormat);
    }
}

// A colour sensor bins within each colour: a binned pixel is the mean of the
// sensor pixels of its own colour, and the frame keeps the mosaic's pattern.
// Deep samples leave the device as its sample layout register says: in the
// low bits or the top bits of 16-bit little-endian words, or as a bit stream
// (least significant bit first, each line starting on a byte); the leader's
// pixel format names the layout.
TEST(SimKovraFrames, DeepSamplesTakeTheLayoutTheHostChose) {
    using namespace KvDeviceReg;
    struct Case {
        int m_nBits;
        uint32_t m_nSamples;
        bool m_bColor;
        uint32_t m_nCode;
        size_t m_nLineBytes;  // of the 101-pixel window
    };
    const Case cases[] = {
        {10, VIDEO_SAMPLES_LOW_BITS, false, 0x01100003, 202},    // Mono10
        {12, VIDEO_SAMPLES_LOW_BITS, false, 0x01100005, 202},    // Mono12
        {10, VIDEO_SAMPLES_NORMALIZED, false, 0x01100007, 202},  // Mono16
        {12, VIDEO_SAMPLES_NORMALIZED, false, 0x01100007, 202},
        {10, VIDEO_SAMPLES_PACKED, false, 0x010A0046, 127},     // Mono10p: 1010 bits
        {12, VIDEO_SAMPLES_PACKED, false, 0x010C0047, 152},     // Mono12p: 1212 bits
        {8, VIDEO_SAMPLES_PACKED, false, 0x01080001, 101},      // 8 bits stay bytes
        {10, VIDEO_SAMPLES_NORMALIZED, true, 0x0110002E, 202},  // BayerGR16
        {10, VIDEO_SAMPLES_PACKED, true, 0x010A0056, 127},      // BayerGR10p
        {12, VIDEO_SAMPLES_PACKED, true, 0x010C0057, 152},      // BayerGR12p
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.m_nBits) + " bits, layout " + std::to_string(c.m_nSamples) +
                     (c.m_bColor ? ", colour" : ""));
        SimKovraView view = View("VKR-Q1", c.m_bColor);
        view.m_Settings.m_eHorizontalMode = KovraHorizontalMode::Window;
        view.m_Settings.m_nWindowLeft = 1;
        view.m_Settings.m_nWindowRight = 101;
        view.m_Settings.m_nTestMode = 1;  // 16 (x + frame) mod 4096 in 12 bits
        view.m_Settings.m_nBitDepth = c.m_nBits;
        view.m_nSamples = c.m_nSamples;
        const SimImageFormat format = SimKovraFormat(view);
        EXPECT_EQ(format.m_nPixelFormat, c.m_nCode);
        ASSERT_EQ(format.PayloadSize(), c.m_nLineBytes * format.m_nHeight);
        const uint64_t frameId = 7;
        std::vector<uint8_t> data(format.PayloadSize(), 0xEE);  // stale bytes must not show
        SimKovraFill(view, frameId, data);
        const size_t y = 3;
        const uint8_t* line = &data[y * c.m_nLineBytes];
        for (uint32_t x = 0; x < 101; ++x) {
            const uint32_t sample = ((16 * (x + frameId)) & 4095) >> (12 - c.m_nBits);
            uint32_t got = 0;
            if (c.m_nBits == 8) {
                got = line[x];
            } else if (c.m_nSamples == VIDEO_SAMPLES_PACKED) {
                for (int bit = 0; bit < c.m_nBits; ++bit) {
                    const size_t at = size_t{x} * c.m_nBits + bit;
                    got |= uint32_t((line[at / 8] >> (at % 8)) & 1) << bit;
                }
            } else {
                got = line[2 * x] | uint32_t{line[2 * x + 1]} << 8;
                if (c.m_nSamples == VIDEO_SAMPLES_NORMALIZED) {
                    EXPECT_EQ(got & ((1u << (16 - c.m_nBits)) - 1), 0u) << "x " << x;
                    got >>= 16 - c.m_nBits;
                }
            }
            ASSERT_EQ(got, sample) << "x " << x;
        }
        if (c.m_nSamples == VIDEO_SAMPLES_PACKED && c.m_nBits == 10) {
            EXPECT_EQ(line[126] >> 2, 0) << "the bits after the last sample are clear";
        }
    }
}

TEST(SimKovraFrames, AColourSensorBinsWithinEachColour) {
    for (const char* model : {"VKR-Q1", "VKR-S1"}) {  // GRBG and RGGB sensors
        SCOPED_TRACE(model);
        SimKovraView full = View(model, true);
        full.m_Settings.m_nBitDepth = 12;
        full.m_Settings.m_bShutterOn = true;  // the same exposure whatever the readout's speed
        full.m_Settings.m_nShutterTime = 20000;
        SimKovraView binned = full;
        binned.m_Settings.m_eHorizontalMode = KovraHorizontalMode::Binning;
        binned.m_Settings.m_eVerticalMode = KovraVerticalMode::Binning;
        EXPECT_EQ(SimKovraFormat(binned).m_nPixelFormat, SimKovraFormat(full).m_nPixelFormat);
        const std::vector<uint8_t> sensor = Frame(full), frame = Frame(binned);
        const int64_t width = SimKovraFormat(full).m_nWidth;
        const int64_t binnedWidth = SimKovraFormat(binned).m_nWidth;
        auto sample = [](const std::vector<uint8_t>& data, int64_t at) {
            return data[2 * at] | data[2 * at + 1] << 8;
        };
        const int64_t binnedHeight = SimKovraFormat(binned).m_nHeight;
        // Blocks where neighbouring sensor pixels differ: across the edge of
        // the white and yellow bars, in the grey ramp, on the star.
        const std::pair<int64_t, int64_t> blocks[] = {{binnedWidth / 8 - 3, 0},
                                                      {binnedWidth / 2, binnedHeight - 4},
                                                      {binnedWidth / 4 - 3, binnedHeight / 2}};
        for (const auto& [x0, y0] : blocks) {
            for (int64_t y = y0; y < y0 + 4; ++y) {
                for (int64_t x = x0; x < x0 + 6; ++x) {
                    // Sensor pixels (x - x % 2) * 2 + x % 2 and two further, likewise for y.
                    const int64_t sx = (x - x % 2) * 2 + x % 2, sy = (y - y % 2) * 2 + y % 2;
                    const double mean =
                        (sample(sensor, sy * width + sx) + sample(sensor, sy * width + sx + 2) +
                         sample(sensor, (sy + 2) * width + sx) +
                         sample(sensor, (sy + 2) * width + sx + 2)) /
                        4.0;
                    EXPECT_NEAR(sample(frame, y * binnedWidth + x), mean, 1.0) << x << ", " << y;
                }
            }
        }
    }
}

TEST(SimKovraFrames, SettingsShowInThePixels) {
    SimKovraView view = View("VKR-Q2");
    // Test pattern 1: a ramp along the line that moves with the frame.
    view.m_Settings.m_nTestMode = 1;
    std::vector<uint8_t> data = Frame(view, 3);
    EXPECT_EQ(data[0], (16 * 3) >> 4);
    EXPECT_EQ(data[10], (16 * 13) >> 4);
    EXPECT_EQ(data[640 + 10], data[10]) << "every line the same";
    view.m_Settings.m_bNegativeImage = true;
    EXPECT_EQ(Frame(view, 3)[10], 255 - ((16 * 13) >> 4));
    view.m_Settings.m_bNegativeImage = false;
    view.m_Settings.m_nTestMode = 0;

    // A shorter shutter darkens the scene; more gain on one tap brightens its half.
    view.m_Settings.m_bShutterOn = true;
    view.m_Settings.m_nShutterTime = 20000;
    const double full = Mean(Frame(view));
    view.m_Settings.m_nShutterTime = 5000;
    EXPECT_LT(Mean(Frame(view)), full * 0.4);
    view.m_Settings.m_nShutterTime = 10000;
    view.m_Settings.m_bDualTap = true;
    view.m_Settings.m_dGain = {6.0, 12.0};
    data = Frame(view);
    double left = 0, right = 0;
    for (size_t y = 0; y < 480; ++y) {
        for (size_t x = 0; x < 320; ++x) {
            left += data[y * 640 + x];
            right += data[y * 640 + 320 + x];
        }
    }
    EXPECT_GT(right, left * 1.5);

    // Image reversal mirrors every line.
    view.m_Settings.m_bImageReversal = true;
    const std::vector<uint8_t> mirrored = Frame(view);
    view.m_Settings.m_bImageReversal = false;
    view.m_Settings.m_bDualTap = false;
    view.m_Settings.m_dGain = {6.0, 6.0};
    SimKovraView plain = view;
    const std::vector<uint8_t> straight = Frame(plain);
    view.m_Settings.m_bImageReversal = true;
    const std::vector<uint8_t> reversed = Frame(view);
    EXPECT_EQ(reversed[5], straight[639 - 5]);
    EXPECT_NE(mirrored, reversed) << "the taps' gains still apply to their sensor halves";
}

TEST(SimKovraFrames, ATriggeredCameraSendsOneFramePerTrigger) {
    KovraCameraOptions options;
    options.m_nBaudRate = 0;
    KvSimKovraCamera camera(*FindKovraModel("VKR-Q1"), options);
    SimKovraImageSource source([&] {
        SimKovraView view = View("VKR-Q1");
        view.m_Settings = camera.Settings();
        view.m_nTriggeredFrames = camera.TriggeredFrames();
        return view;
    });
    EXPECT_EQ(source.NextFormat().PayloadSize(), 640u * 480);

    camera.Write("str et s\r");
    camera.Advance(std::chrono::milliseconds(50));
    EXPECT_EQ(source.NextFormat().PayloadSize(), 0u) << "no trigger yet";
    EXPECT_GT(source.NextFormat().m_dFrameRate, 0) << "asked again soon";
    camera.SetTriggerInput(KovraTriggerSource::External, true);
    camera.SetTriggerInput(KovraTriggerSource::External, false);
    const SimImageFormat format = source.NextFormat();
    ASSERT_EQ(format.PayloadSize(), 640u * 480);
    std::vector<uint8_t> frame(format.PayloadSize());
    source.Fill(1, format, frame);
    EXPECT_EQ(source.NextFormat().PayloadSize(), 0u) << "one frame per trigger";
}

// The scene on the 640 x 480 sensor of a VKR-Q1, pixel by pixel as the chart
// defines it: bars in bands 0-2 (80 columns each), the star about (160, 270)
// with radius 84 and the line groups in bands 3-5, the square of side 45 on
// the track (lines 367..411, 5 columns a frame), the ramp in band 7.
TEST(SimKovraFrames, TheSceneShowsBarsDetailMotionAndARamp) {
    constexpr uint32_t kOn = 3072, kLight = 3584, kDark = 256;
    auto luma = [](uint32_t r, uint32_t g, uint32_t b) {
        return (299 * r + 587 * g + 114 * b + 500) / 1000;
    };
    // White, yellow, cyan, green, magenta, red, blue, black.
    const uint32_t bars[8][3] = {{1, 1, 1}, {1, 1, 0}, {0, 1, 1}, {0, 1, 0},
                                 {1, 0, 1}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}};
    auto star = [&](uint32_t x, uint32_t y) {
        const double angle = std::atan2(2.0 * y + 1 - 540, 2.0 * x + 1 - 320);
        return int((angle + std::numbers::pi) * 36 / std::numbers::pi) % 2 == 0 ? kLight : kDark;
    };
    struct Pixel {
        uint32_t x, y, level;
    };
    std::vector<Pixel> expected;
    for (uint32_t k = 0; k < 8; ++k) {
        expected.push_back(
            {40 + 80 * k, 90, luma(kOn * bars[k][0], kOn * bars[k][1], kOn * bars[k][2])});
    }
    for (const auto& [x, y] : {std::pair{200u, 270u}, std::pair{199u, 275u}, std::pair{160u, 230u},
                               std::pair{130u, 300u}}) {
        expected.push_back({x, y, star(x, y)});
    }
    expected.insert(expected.end(), {
                                        {10, 200, 1024},     // outside the star
                                        {330, 200, kLight},  // one-pixel vertical lines
                                        {331, 200, kDark},
                                        {563, 200, kLight},  // four-pixel lines
                                        {564, 200, kDark},
                                        {330, 300, kLight},  // horizontal lines
                                        {330, 301, kDark},
                                        {0, 450, 0},  // the ramp
                                        {320, 450, 4095 * 320 / 639},
                                        {639, 450, 4095},
                                    });
    const SimKovraView view = Neutral("VKR-Q1", false);
    const std::vector<uint8_t> frame = Frame(view, 10);
    for (const Pixel& p : expected) {
        EXPECT_EQ(Sample12(frame, 640, p.x, p.y), p.level) << p.x << ", " << p.y;
    }
    EXPECT_NE(expected[4].level, expected[5].level)
        << "the chosen pixels lie in both kinds of sector";

    // Frame 10 puts the square's left edge at column 5, frame 11 at 10.
    for (const auto& [frameId, x, level] :
         {std::tuple{10u, 4u, 512u}, std::tuple{10u, 5u, kLight}, std::tuple{10u, 49u, kLight},
          std::tuple{10u, 52u, 512u}, std::tuple{11u, 52u, kLight}, std::tuple{11u, 9u, 512u}}) {
        EXPECT_EQ(Sample12(Frame(view, frameId), 640, x, 389), level) << frameId << ": " << x;
    }
    EXPECT_EQ(Sample12(frame, 640, 27, 366), 512u) << "above the square";
    EXPECT_EQ(Sample12(frame, 640, 27, 367), kLight);
    EXPECT_EQ(Sample12(frame, 640, 27, 411), kLight);
    EXPECT_EQ(Sample12(frame, 640, 27, 412), 512u) << "below the square";
}

// On a colour sensor each pixel takes its mosaic colour's channel of the bar:
// the VKR-Q1's mosaic starts G R / B G.
TEST(SimKovraFrames, ColourBarsGoThroughTheMosaic) {
    const std::vector<uint8_t> frame = Frame(Neutral("VKR-Q1", true));
    struct Site {
        uint32_t x, y, level;
    };
    const Site sites[] = {
        {81, 90, 3072},  {80, 90, 3072},  {80, 91, 0},      // yellow: red, green, not blue
        {161, 90, 0},    {160, 90, 3072}, {160, 91, 3072},  // cyan
        {401, 90, 3072}, {400, 90, 0},    {400, 91, 0},     // red
        {481, 90, 0},    {480, 90, 0},    {480, 91, 3072},  // blue
    };
    for (const Site& s : sites) {
        EXPECT_EQ(Sample12(frame, 640, s.x, s.y), s.level) << s.x << ", " << s.y;
    }
}

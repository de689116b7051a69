// The Kovra camera's frames as the ZE Redeze streams them: every setting the
// host can change over the console shows in the format or in the pixels.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "SimKovraSource.h"
#include "SimRedezeDevice.h"

namespace {

// The model name must be one FindKovraModel finds, because its result is dereferenced for the
// factory settings; colour is off unless asked for.
SimKovraView ViewOf(const char* model, bool color = false) {
    SimKovraView view;
    view.m_pModel = FindKovraModel(model);
    view.m_bColor = color;
    view.m_Settings = KovraFactorySettings(*view.m_pModel);
    return view;
}

// The buffer is sized from the view's own format, so a windowed, binned or deeper view gets
// exactly its payload; frameId selects which frame's moving content is drawn.
std::vector<uint8_t> Frame(const SimKovraView& view, uint64_t frameId = 1) {
    std::vector<uint8_t> data(SimKovraFormat(view).PayloadSize());
    SimKovraFillFrame(view, frameId, data);
    return data;
}

// An empty buffer gives 0 rather than dividing by zero.
double Mean(const std::vector<uint8_t>& data) {
    return data.empty() ? 0 : std::accumulate(data.begin(), data.end(), 0.0) / data.size();
}

}  // namespace

TEST(SimKovraSource, WindowBinningDepthAndColourGiveTheFormat) {
    struct Case {
        const char* m_pModel;
        bool m_bColor;
        // Each case's captureless lambda converts to this function pointer and edits the factory
        // settings before the format is computed.
        void (*m_fSet)(KovraSettings&);
        uint32_t m_nWidth, m_nHeight, m_nOffsetX, m_nOffsetY, m_nPixelFormat;
    };
    using S = KovraSettings;
    // Expected values worked through: binning halves 640 x 480 to 320 x 240, and the centred
    // mode's 228 columns leave 206 on each side of 640.
    const Case cases[] = {
        {"VKR-Q1", false, [](S&) {}, 640, 480, 0, 0, 0x01080001},
        {"VKR-Q1", false,
         [](S& s) {
             s.m_eHorizontalMode = KovraHorizontalMode::Window;
             // Window bounds are 1-based and inclusive: columns 11..110 give width 100 at
             // zero-based offset 10, and rows 5..54 give height 50 at offset 4.
             s.m_nWindowLeft = 11, s.m_nWindowRight = 110;
             s.m_eVerticalMode = KovraVerticalMode::Window;
             s.m_nWindowTop = 5, s.m_nWindowBottom = 54;
         },
         100, 50, 10, 4, 0x01080001},
        {"VKR-Q1", false,
         [](S& s) {
             s.m_eHorizontalMode = KovraHorizontalMode::Binning;
             s.m_eVerticalMode = KovraVerticalMode::Binning;
             s.m_nBitDepth = 10;
         },
         320, 240, 0, 0, 0x01100003},
        {"VKR-Q1", false, [](S& s) { s.m_nBitDepth = 12; }, 640, 480, 0, 0, 0x01100005},
        {"VKR-Q1", false, [](S& s) { s.m_eHorizontalMode = KovraHorizontalMode::Center; }, 228, 480,
         206, 0, 0x01080001},
        // Colour: the other sensors start with green-red, Sony sensors with red.
        {"VKR-Q2", true, [](S&) {}, 640, 480, 0, 0, 0x01080008},
        {"VKR-S1", true, [](S&) {}, 1384, 1032, 0, 0, 0x01080009},
        {"VKR-S1", true, [](S& s) { s.m_nBitDepth = 12; }, 1384, 1032, 0, 0, 0x01100011},
        // An odd window start moves the pattern one colour on.
        {"VKR-Q2", true,
         [](S& s) {
             s.m_eHorizontalMode = KovraHorizontalMode::Window;
             // A start of 2 is zero-based column 1, an odd start, so the green-red code 0x01080008
             // becomes 0x01080009.
             s.m_nWindowLeft = 2, s.m_nWindowRight = 101;
         },
         100, 480, 1, 0, 0x01080009},
        {"VKR-Q2", true,
         [](S& s) {
             s.m_eVerticalMode = KovraVerticalMode::Window;
             // A top of 2 is zero-based row 1, so the vertical phase moves; the depth of 10 also
             // widens the code to 16-bit words.
             s.m_nWindowTop = 2, s.m_nWindowBottom = 101;
             s.m_nBitDepth = 10;
         },
         640, 100, 0, 1, 0x0110000F},
        // Reversal of an even width starts the line on the other colour.
        {"VKR-Q2", true, [](S& s) { s.m_bImageReversal = true; }, 640, 480, 0, 0, 0x01080009},
    };
    for (const Case& c : cases) {
        SimKovraView view = ViewOf(c.m_pModel, c.m_bColor);
        c.m_fSet(view.m_Settings);
        const SimImageFormat format = SimKovraFormat(view);
        // Several cases share a model, so the trace adds the expected width to tell them apart.
        SCOPED_TRACE(std::string(c.m_pModel) + " " + std::to_string(c.m_nWidth));
        EXPECT_EQ(format.m_nWidth, c.m_nWidth);
        EXPECT_EQ(format.m_nHeight, c.m_nHeight);
        EXPECT_EQ(format.m_nOffsetX, c.m_nOffsetX);
        EXPECT_EQ(format.m_nOffsetY, c.m_nOffsetY);
        EXPECT_EQ(format.m_nPixelFormat, c.m_nPixelFormat);
    }
}

TEST(SimKovraSource, TestModesAreExactRamps) {
    SimKovraView view = ViewOf("VKR-Q1");
    view.m_Settings.m_nTestMode = 1;
    std::vector<uint8_t> frame = Frame(view);
    for (size_t x = 0; x < 640; ++x) {
        // Mode 1 ramps along the line; in 8 bits a byte holds x & 0xFF, so columns from 256 wrap
        // to 0.
        ASSERT_EQ(frame[640 * 7 + x], x & 0xFF) << x;
    }
    // Twelve bits: the low bits of little-endian words, down the columns.
    view.m_Settings.m_nTestMode = 2;
    view.m_Settings.m_nBitDepth = 12;
    frame = Frame(view);
    for (size_t y = 0; y < 480; ++y) {
        // Mode 2 ramps down the rows; in column 3, row y holds y itself, and rows past 255 need
        // the high byte.
        ASSERT_EQ(frame[2 * (640 * y + 3)] | frame[2 * (640 * y + 3) + 1] << 8, y) << y;
    }
    // Mode 3 moves with the frame.
    view.m_Settings.m_nTestMode = 3;
    view.m_Settings.m_nBitDepth = 8;
    // Mode 3 adds frame, row and column: frame 5 at row 2, column 3 gives 10, and frame 6 gives
    // 11.
    EXPECT_EQ(Frame(view, 5)[640 * 2 + 3], 5 + 2 + 3);
    EXPECT_EQ(Frame(view, 6)[640 * 2 + 3], 6 + 2 + 3);
}

TEST(SimKovraSource, ShutterGainOffsetAndNegativeShowInTheScene) {
    SimKovraView view = ViewOf("VKR-Q2");
    view.m_Settings.m_bShutterOn = true;
    // A 100 exposure against 20000 must leave the mean more than five times darker.
    view.m_Settings.m_nShutterTime = 100;
    const double dark = Mean(Frame(view));
    view.m_Settings.m_nShutterTime = 20000;
    const std::vector<uint8_t> bright = Frame(view);
    EXPECT_GT(Mean(bright), dark * 5);

    view.m_Settings.m_bNegativeImage = true;
    const std::vector<uint8_t> negative = Frame(view);
    // Every 997th byte is sampled; each must be exactly 255 minus the bright byte.
    for (size_t i = 0; i < bright.size(); i += 997) {
        ASSERT_EQ(negative[i], 255 - bright[i]) << i;
    }

    // Two-tap readout: the right half of a line is tap 2 with its own offset.
    view.m_Settings.m_bNegativeImage = false;
    view.m_Settings.m_nShutterTime = 1000;
    view.m_Settings.m_bDualTap = true;
    const std::vector<uint8_t> even = Frame(view);
    // Only tap 2's offset rises by 40, so column 100 on the left half is unchanged while column
    // 500 on the right gains 40, capped at 255.
    view.m_Settings.m_nOffset[1] = 16 + 40;
    const std::vector<uint8_t> lifted = Frame(view);
    EXPECT_EQ(lifted[640 * 100 + 100], even[640 * 100 + 100]);
    EXPECT_EQ(lifted[640 * 100 + 500], std::min(even[640 * 100 + 500] + 40, 255));

    // More gain, more light.
    view.m_Settings.m_nOffset[1] = 16;
    // The offset is restored first, so only the gain differs from the even frame.
    view.m_Settings.m_dGain = {12.0, 12.0};
    EXPECT_GT(Mean(Frame(view)), Mean(even) * 1.5);
}

TEST(SimKovraSource, FramesDifferAndRepeat) {
    const SimKovraView view = ViewOf("VKR-Q1");
    // The same id reproduces identical bytes; the next id changes them.
    EXPECT_EQ(Frame(view, 3), Frame(view, 3));
    EXPECT_NE(Frame(view, 3), Frame(view, 4));  // the bar moved
}

TEST(SimKovraSource, ATriggeredCameraSendsOneFramePerTrigger) {
    SimRedezeOptions options;
    options.m_sModel = "VKR-Q1";
    options.m_Camera.m_nBaudRate = 0;
    SimRedezeDevice device(options);
    SimKovraSource source(device);
    // Before any console command the camera runs freely with a full 640 x 480 frame.
    EXPECT_EQ(source.NextFormat().PayloadSize(), 640u * 480);
    EXPECT_GT(source.NextFormat().m_dFrameRate, 0);  // free running

    // WithCamera runs the lambda on the device's camera; after the command and 50 ms of camera
    // time, the source reports no payload until a trigger arrives.
    device.WithCamera([](KvSimKovraCamera& camera) {
        camera.Write("str et s\r");
        camera.Advance(std::chrono::milliseconds(50));
        camera.ReadAll();
    });
    EXPECT_EQ(source.NextFormat().PayloadSize(), 0u);
    device.WithCamera([](KvSimKovraCamera& camera) {
        // One rising and falling pulse on the external input allows exactly one frame, so the
        // format after this Fill is empty again.
        camera.SetTriggerInput(KovraTriggerSource::External, true);
        camera.SetTriggerInput(KovraTriggerSource::External, false);
    });
    const SimImageFormat format = source.NextFormat();
    ASSERT_EQ(format.PayloadSize(), 640u * 480);
    std::vector<uint8_t> frame(format.PayloadSize());
    source.Fill(1, format, frame);
    EXPECT_EQ(source.NextFormat().PayloadSize(), 0u);
}

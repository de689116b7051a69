// The TVP5145 camera against the simulated capture module: what reaches the
// chip's registers, through either way the module offers. Addresses
// 127.0.18.1 to 127.0.18.8 and 127.0.18.21.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "DecoderBench.h"
#include "KvCaptureRegisters.h"
#include "KvVideoDecoder.h"

namespace {

// The camera name that each test passes to the bench's Create; it selects the decoder class.
constexpr const char* TVP = "Video Decoder - TVP5145";
using Writes = std::vector<std::pair<uint8_t, uint8_t>>;

// Counts the logged writes to 0x20 or 0x00, the two registers a source is programmed through.
// SetVideoSource(23, true) shows the pattern: one write to 0x20 and two to 0x00, so three in all.
size_t SourceWrites(const Writes& writes) {
    return static_cast<size_t>(std::count_if(writes.begin(), writes.end(), [](const auto& w) {
        return w.first == 0x20 || w.first == 0x00;
    }));
}

// One way the module reaches the chip. It holds the bench preset to load, the bench address, and
// the single start-up value that differs between the two ways.
struct Access {
    const char* m_pPreset;
    const char* m_pAddress;
    uint8_t m_nOutputFormatter;  // register 0x0D of the start-up values
};

// Lets gtest print a parameter by its preset name instead of dumping the struct's bytes.
void PrintTo(const Access& access, std::ostream* out) {
    *out << access.m_pPreset;
}

class TvpAccess : public ::testing::TestWithParam<Access> {};

}  // namespace

TEST_P(TvpAccess, StartUpAndUpdateProgramTheRegistersTheTablesGive) {
    DecoderBench bench(GetParam().m_pAddress, GetParam().m_pPreset);
    auto camera = bench.Create<KvVideoDecoder>(TVP);
    ASSERT_TRUE(camera);
    ASSERT_EQ(camera->GetErrorInfo(), KvCode::OK) << camera->GetInfoString().str();
    // The reset's restart, then the start-up values in their order.
    const Writes startUp = bench.Writes();
    // The eight writes expected first. Only register 0x0D differs between the two ways, so it is
    // taken from the parameter.
    const Writes expected = {
        {0x7F, 0x00}, {0xC2, 0x05}, {0xC0, 0xFF}, {0x0D, GetParam().m_nOutputFormatter},
        {0x03, 0x9B}, {0x01, 0x15}, {0x1A, 0x08}, {0x25, 0x01}};
    // Checked first so that the eight-element slice below cannot run past the end of a shorter
    // log.
    ASSERT_GE(startUp.size(), expected.size());
    // Only the first eight writes are compared. Any later start-up writes go unchecked here.
    EXPECT_EQ(Writes(startUp.begin(), startUp.begin() + 8), expected);

    ASSERT_EQ(camera->SetVideoSource(11, false), KvCode::OK);  // S-Video 1B luma, 2B chroma
    ASSERT_EQ(camera->SetVideoMode(3), KvCode::OK);
    ASSERT_EQ(camera->SetOperatingMode(2), KvCode::OK);
    ASSERT_EQ(camera->SetColorKiller(2), KvCode::OK);
    ASSERT_EQ(camera->SetColorKillerThreshold(-24), KvCode::OK);
    ASSERT_EQ(camera->SetLuminanceFilter(1), KvCode::OK);
    ASSERT_EQ(camera->SetParameter(KvVideoDecoder::PEAKING_GAIN, int64_t{2}), KvCode::OK);
    ASSERT_EQ(camera->SetTrapFilterSelect(3), KvCode::OK);
    ASSERT_EQ(camera->SetBrightness(150), KvCode::OK);
    ASSERT_EQ(camera->SetColorSaturation(90), KvCode::OK);
    ASSERT_EQ(camera->SetContrast(170), KvCode::OK);
    ASSERT_EQ(camera->SetHue(-90), KvCode::OK);
    ASSERT_EQ(camera->SetAutoCropping(true), KvCode::OK);
    EXPECT_EQ(bench.Writes(), Writes{}) << "setters only store";
    // The update writes every stored setting. The checks below read the bench's copy of each
    // register afterwards.
    ASSERT_EQ(camera->UpdateToCamera(true), KvCode::OK) << camera->GetInfoString().str();

    // Source 11 programs mode 2 into 0x20 and input 3 into 0x00. Video mode 3 lands unchanged in
    // 0x28.
    EXPECT_EQ(bench.Chip(0x20), 2);
    EXPECT_EQ(bench.Chip(0x00), 3);
    EXPECT_EQ(bench.Chip(0x28), 3);
    // Operating mode 2 sits four bits up, so 2 × 16 = 32.
    EXPECT_EQ(bench.Chip(0x02), 2 * 16);
    // The colour killer mode sits above the low five bits (2 × 32). The threshold fills those five
    // bits, mapped from its -18 to -30 dB range onto 0 to 31.
    EXPECT_EQ(bench.Chip(0x06), 2 * 32 + 15) << "-24 dB: 6 / 12 x 31 = 15.5, cut to 15";
    // Luminance filter 1 accounts for the 64, and peaking gain 2 is shifted two bits up, giving 8.
    EXPECT_EQ(bench.Chip(0x08), 64 + 2 * 4);
    EXPECT_EQ(bench.Chip(0x0E), 3);
    // Brightness, saturation and contrast reach 0x09, 0x0A and 0x0C exactly as given.
    EXPECT_EQ(bench.Chip(0x09), 150);
    EXPECT_EQ(bench.Chip(0x0A), 90);
    EXPECT_EQ(bench.Chip(0x0C), 170);
    // A negative hue is scaled by 128 and stored as a two's-complement byte, so -64 becomes 0xC0.
    EXPECT_EQ(bench.Chip(0x0B), 0xC0) << "-90 / 180 x 128 = -64";
    // CAPTURE_CONTROL is read from the module's device directly, not through the camera. After
    // this update only its top bit is expected set.
    uint32_t control = 0;
    ASSERT_EQ(bench.m_Grabber.GetDevice()->ReadRegister(KvCaptureReg::CAPTURE_CONTROL, &control),
              KvCode::OK);
    EXPECT_EQ(control, 0x80000000u);

    // A second update overwrites the same registers with the new values. A positive hue scales by
    // 127, and -30 dB maps to the full 31: 12 / 12 × 31.
    ASSERT_EQ(camera->SetHue(45), KvCode::OK);
    ASSERT_EQ(camera->SetColorKillerThreshold(-30), KvCode::OK);
    ASSERT_EQ(camera->UpdateToCamera(true), KvCode::OK);
    EXPECT_EQ(bench.Chip(0x0B), 31) << "45 / 180 x 127 = 31.75";
    EXPECT_EQ(bench.Chip(0x06), 2 * 32 + 31);
}

// Runs the test once for each preset. The test name's suffix comes from the output-formatter byte:
// 0x80 names the video controller way, anything else I2C.
INSTANTIATE_TEST_SUITE_P(BothWays, TvpAccess,
                         ::testing::Values(Access{"tvp5145", "127.0.18.1", 0x80},
                                           Access{"tvp5145-i2c", "127.0.18.2", 0x84}),
                         [](const auto& param) {
                             return std::string(param.param.m_nOutputFormatter == 0x80
                                                    ? "VideoController"
                                                    : "I2C");
                         });

TEST(TvpSource, TheSourceRegistersFollowTheTableAndAreWrittenOnlyWhenTheyChange) {
    DecoderBench bench("127.0.18.3", "tvp5145");
    auto camera = bench.Create<KvVideoDecoder>(TVP);
    ASSERT_TRUE(camera);
    // Writes() hands back the writes logged since its last call and empties the log. This bare
    // call therefore drops the start-up writes.
    bench.Writes();
    // Passing true sends the source at once, without an update: 0x20 gets 1, then 0x00 is written
    // twice, first 8 and then 7.
    ASSERT_EQ(camera->SetVideoSource(23, true), KvCode::OK);
    EXPECT_EQ(bench.Writes(), (Writes{{0x20, 1}, {0x00, 8}, {0x00, 7}}));

    // Composite sources are written once; the S-Video ones every time.
    ASSERT_EQ(camera->SetVideoSource(3, false), KvCode::OK);
    ASSERT_EQ(camera->UpdateToCamera(true), KvCode::OK);
    // The source changed from 23 to 3, so the update writes it. The next update finds it unchanged
    // and writes nothing to the pair.
    EXPECT_EQ(SourceWrites(bench.Writes()), 3u);
    ASSERT_EQ(camera->UpdateToCamera(true), KvCode::OK);
    EXPECT_EQ(SourceWrites(bench.Writes()), 0u);
    ASSERT_EQ(camera->SetVideoSource(10, false), KvCode::OK);
    // S-Video source 10 is written again on every update, even though the stored source stays the
    // same.
    for (int update = 0; update < 2; ++update) {
        ASSERT_EQ(camera->UpdateToCamera(true), KvCode::OK);
        EXPECT_EQ(SourceWrites(bench.Writes()), 3u) << "update " << update;
    }
    // A reset puts the chip back to its power-up values: the next update
    // programs the source again although it did not change.
    ASSERT_EQ(camera->SetVideoSource(3, false), KvCode::OK);
    ASSERT_EQ(camera->UpdateToCamera(true), KvCode::OK);
    ASSERT_EQ(camera->ResetCamera(), KvCode::OK);
    ASSERT_EQ(camera->UpdateToCamera(true), KvCode::OK);
    // After the reset, the update reprograms the unchanged source 3 as mode 3 and input 1.
    EXPECT_EQ(bench.Chip(0x20), 3);
    EXPECT_EQ(bench.Chip(0x00), 1);
}

TEST(TvpSource, EverySourceSelectsItsOwnRegisterPair) {
    // Two sources programmed alike would show the same pins whichever the
    // user picked.
    std::vector<std::pair<uint8_t, uint8_t>> seen;
    // For every source index, its register pair must not have been seen before, and FindSource
    // must map the pair back to that same index.
    for (uint8_t source = 0; source < KvVideoDecoder::SOURCE_COUNT; ++source) {
        const auto r = KvVideoDecoder::GetSourceRegisters(source);
        const std::pair pair{r.m_nMode, r.m_nInput};
        EXPECT_EQ(std::count(seen.begin(), seen.end(), pair), 0) << "source " << int(source);
        seen.push_back(pair);
        EXPECT_EQ(KvVideoDecoder::FindSource(r.m_nMode, r.m_nInput), source);
    }
    EXPECT_EQ(KvVideoDecoder::FindSource(2, 4), 22) << "component in either S-Video mode";
    // The result 0 is also source 0's own index, so "no match" cannot be told from source 0 by the
    // result alone.
    EXPECT_EQ(KvVideoDecoder::FindSource(3, 5), 0) << "nothing matches";
}

TEST(TvpSource, AConstructionWithoutResetTakesTheSourceTheChipHolds) {
    DecoderBench bench("127.0.18.4", "tvp5145");
    // Each array is register then value: mode 1 and input 2, the pair of source 15. They are
    // written straight to the chip at I2C address 0x5C before any camera exists.
    const uint8_t source15[] = {0x20, 1}, input15[] = {0x00, 2};
    ASSERT_TRUE(bench.Module().I2cTransfer(0x5C, source15));
    ASSERT_TRUE(bench.Module().I2cTransfer(0x5C, input15));
    KvCameraLimits limits;
    // Built directly with the last argument false, so no reset runs and the constructor takes the
    // source from the chip's registers.
    KvVideoDecoder camera(&bench.m_Grabber, limits, KvVideoDecoder::DefaultInputs(), false);
    EXPECT_EQ(camera.GetVideoSource(), 15);
    EXPECT_EQ(bench.Chip(0x20), 1) << "nothing written";
    // With the reset the chip starts from its power-up input.
    auto reset = bench.Create<KvVideoDecoder>(TVP);
    ASSERT_TRUE(reset);
    EXPECT_EQ(reset->GetVideoSource(), 0);
}

TEST(TvpRegister, TheRawRegisterIsWrittenAtOnceAndReadWithItsAddress) {
    DecoderBench bench("127.0.18.5", "tvp5145");
    auto camera = bench.Create<KvVideoDecoder>(TVP);
    ASSERT_TRUE(camera);
    bench.Writes();
    // The 16-bit value carries the register address in its high byte and the value in its low
    // byte. The write goes out at once: 0x0980 writes 0x80 to 0x09.
    ASSERT_EQ(camera->SetParameter(KvString("tvp5145_register"), uint16_t{0x0980}), KvCode::OK);
    EXPECT_EQ(bench.Writes(), (Writes{{0x09, 0x80}}));
    // The text form is read as the same hex number, so "0x0A40" puts 0x40 in 0x0A.
    ASSERT_EQ(camera->SetParameter(KvString("tvp5145_register"), KvString("0x0A40")), KvCode::OK);
    EXPECT_EQ(bench.Chip(0x0A), 0x40);
    // The standard status: automatic detection on, the PAL BT.601 standard of
    // the moving scene on composite 1A.
    uint16_t value = 0x8C00;
    // On a read, the high byte picks the register and the low byte is replaced by the chip's
    // value: 0x8C00 comes back as 0x8C84.
    ASSERT_EQ(camera->GetParameter(KvString("tvp5145_register"), value), KvCode::OK);
    EXPECT_EQ(value, 0x8C84);
    // Whatever low byte is passed in is overwritten, so 0x09FF reads back as 0x0980, the value
    // written above.
    value = 0x09FF;
    ASSERT_EQ(camera->GetParameter(KvString("tvp5145_register"), value), KvCode::OK);
    EXPECT_EQ(value, 0x0980);
}

TEST(TvpSettings, RefusedValuesGiveTheirTextAndChangeNothing) {
    DecoderBench bench("127.0.18.6", "tvp5145");
    auto camera = bench.Create<KvVideoDecoder>(TVP);
    ASSERT_TRUE(camera);
    KvVideoDecoder& c = *camera;
    // One refused call: the parameter it touches, the call itself, and the error text expected.
    struct Case {
        const char* m_pName;
        std::function<KvResult()> m_Set;
        const char* m_pText;
    };
    // Both values just outside the threshold range, -17 and -31, are refused. So are the gaps at 1
    // in the colour killer and operating mode sets. The last case goes through the text parameter
    // path and must give the same text.
    const Case cases[] = {
        {"video_source", [&] { return c.SetVideoSource(24, true); },
         "Invalid video source, must be between 0 and 23."},
        {"video_mode", [&] { return c.SetVideoMode(13); }, "Invalid video mode, must be 0 to 12"},
        {"operating_mode", [&] { return c.SetOperatingMode(1); },
         "Invalid operating mode, must be 0, 2 or 3"},
        {"color_killer", [&] { return c.SetColorKiller(1); },
         "Invalid color killer mode, must be 0, 2 or 3"},
        {"color_killer_treshold", [&] { return c.SetColorKillerThreshold(-17); },
         "Invalid color killer threshold, must be between -30 and -18 dB"},
        {"color_killer_treshold", [&] { return c.SetColorKillerThreshold(-31); },
         "Invalid color killer threshold, must be between -30 and -18 dB"},
        {"luminance_filter", [&] { return c.SetLuminanceFilter(2); },
         "Invalid luminance filter, must be between 0 and 1"},
        {"trap_filter_select", [&] { return c.SetTrapFilterSelect(4); },
         "Invalid trap filter select, must be between 0 and 3"},
        {"operating_mode",
         [&] { return c.SetParameter(KvString("operating_mode"), KvString("1")); },
         "Invalid operating mode, must be 0, 2 or 3"},
    };
    // Drops the start-up writes so that the final check sees only what the refused calls wrote.
    bench.Writes();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.m_pText);
        KvString before;
        // The parameter's text before the call. It is compared afterwards to show that the refusal
        // stored nothing.
        ASSERT_EQ(c.GetParameter(KvString(k.m_pName), before), KvCode::OK);
        EXPECT_EQ(k.m_Set(), KvCode::INVALID_ARGUMENT);
        KvErrorInfo info;
        c.GetErrorInfo(&info);
        EXPECT_EQ(info.m_sMessage, KvString(k.m_pText));
        // The error names the decoder module as its source.
        EXPECT_EQ(info.m_sSourceFile, KvString("KvVideoDecoder"));
        KvString after;
        c.GetParameter(KvString(k.m_pName), after);
        EXPECT_EQ(after, before);
    }
    // The threshold keeps its default of -18 after the two refused values.
    EXPECT_EQ(c.GetColorKillerThreshold(), -18);
    EXPECT_EQ(bench.Writes(), Writes{});
}

TEST(TvpConstruction, ACaptureModuleWithoutTheDecoderIsReported) {
    // With no preset, the bench's module has no TVP5145 answering, so the start-up fails.
    DecoderBench bench("127.0.18.7", "");  // the Kovra camera's module
    auto camera = bench.Create<KvVideoDecoder>(TVP);
    ASSERT_TRUE(camera) << "the object is built all the same";
    KvErrorInfo info;
    // Construction still returns an object. The failure is kept as its error, HARDWARE with this
    // text.
    EXPECT_EQ(camera->GetErrorInfo(&info), KvCode::HARDWARE);
    EXPECT_EQ(info.m_sMessage, KvString("Could not initialize video controller!"));
}

TEST(TvpConstruction, TheCameraAnnouncesTheDecodersPixelTypes) {
    const std::pair<const char*, uint64_t> expected[] = {
        {"Grayscale 8", 0x10001},
        {"Grayscale 8 Interlaced", 0x210001},
        {"Grayscale 10", 0x10002},
        {"Grayscale 10 Interlaced", 0x210002},
        {"Grayscale 10 Normalized", 0x110002},
        {"Grayscale 10 Normalized Interlaced", 0x310002},
        {"YUV 8", 0x40001},
        {"YUV 8 Interlaced", 0x240001},
        {"YUV 10", 0x40002},
        {"YUV 10 Interlaced", 0x240002},
        {"YUV 10 Normalized", 0x140002},
        {"YUV 10 Normalized Interlaced", 0x340002},
    };
    // A grabber with no device: the limits and the input list come from the class alone, without
    // any chip.
    KvGrabber unconnected;
    KvVideoDecoder camera(&unconnected);
    const KvCameraLimits& limits = *camera.GetLimits();
    // Twelve pixel types, compared by name and value in exactly this order.
    ASSERT_EQ(limits.GetPixelTypeCount(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(limits.GetPixelTypeInfo(i)->m_sName, KvString(expected[i].first));
        EXPECT_EQ(limits.GetPixelTypeInfo(i)->m_nPixelType, expected[i].second);
    }
    // One input per source, 0 to 23.
    EXPECT_EQ(camera.GetInputList().GetInputCount(), 24u);
    EXPECT_EQ(camera.GetInputList().GetInputName(15), KvString("S-Video 2A Luma 1B chroma"));
}

TEST(TvpPages, ThePagesListPositionsBecomeSettings) {
    DecoderBench bench("127.0.18.8", "tvp5145");
    auto camera = bench.Create<KvVideoDecoder>(TVP);
    ASSERT_TRUE(camera);
    // The input page passes list positions. Position 2 of the operating modes 0, 2, 3 is mode 3,
    // while source 5 and video mode 4 are taken as they are.
    ASSERT_EQ(camera->ApplyInputPage({5, 4, 2}), KvCode::OK);
    EXPECT_EQ(camera->GetVideoSource(), 5);
    EXPECT_EQ(camera->GetVideoMode(), 4);
    EXPECT_EQ(camera->GetOperatingMode(), 3);
    KvVideoDecoderImagePageValues image;
    image.m_bAutoCropping = true;
    // Position 1 of the colour killer modes 0, 2, 3 becomes 2. The threshold, filters, gain and
    // picture values are stored as given.
    image.m_nColorKiller = 1;
    image.m_nColorKillerThreshold = -25;
    image.m_nLuminanceFilter = 1;
    image.m_nTrapFilterSelect = 2;
    image.m_nPeakingGain = 3;
    image.m_nBrightness = 10;
    image.m_nColorSaturation = 20;
    image.m_nHue = -30;
    image.m_nContrast = 40;
    ASSERT_EQ(camera->ApplyImagePage(image), KvCode::OK);
    EXPECT_TRUE(camera->GetAutoCropping());
    EXPECT_EQ(camera->GetColorKiller(), 2);
    EXPECT_EQ(camera->GetColorKillerThreshold(), -25);
    EXPECT_EQ(camera->GetTrapFilterSelect(), 2);
    int64_t peaking = 0;
    camera->GetParameter(KvVideoDecoder::PEAKING_GAIN, peaking);
    EXPECT_EQ(peaking, 3);
    EXPECT_EQ(camera->GetHue(), -30);
    EXPECT_EQ(camera->GetContrast(), 40);
}

TEST(TvpRegister, ADecoderThatDoesNotAnswerFailsTheAccess) {
    DecoderBench bench("127.0.18.21", "tvp5145");
    auto camera = bench.Create<KvVideoDecoder>(TVP);
    ASSERT_TRUE(camera);
    KvDevice& device = *bench.m_Grabber.GetDevice();
    // Holding the decoder in reset through the module leaves every later chip access unanswered.
    ASSERT_EQ(device.WriteRegister(KvCaptureReg::DECODER_RESET, KvCaptureReg::DECODER_RESET_HOLD),
              KvCode::OK);
    // A raw write to register 9 then fails with HARDWARE, and the text names the register.
    EXPECT_EQ(camera->SetParameter(KvString("tvp5145_register"), uint16_t{0x0901}),
              KvCode::HARDWARE);
    EXPECT_EQ(camera->GetInfoString(),
              KvString("The decoder did not answer the access to its register 9"));
    // An update fails the same way while the chip is held.
    EXPECT_EQ(camera->UpdateToCamera(true), KvCode::HARDWARE);
    // The reset releases the chip and starts it again.
    ASSERT_EQ(camera->ResetCamera(), KvCode::OK);
    EXPECT_EQ(camera->UpdateToCamera(true), KvCode::OK) << camera->GetInfoString().str();
    // 0x9B is the start-up value of 0x03 from the expected list, which shows the start-up ran
    // again.
    EXPECT_EQ(bench.Chip(0x03), 0x9B);
}

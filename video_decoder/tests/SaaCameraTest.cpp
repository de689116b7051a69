// The SAA711x camera against simulated capture modules with two channels:
// settings per channel through the grabber's extensions, raw decoder
// registers, automatic input switching, and the progressive variant.
// Addresses 127.0.18.12 to 127.0.18.18 and 127.0.18.27 to 127.0.18.29.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <span>

#include "DecoderBench.h"
#include "KvCaptureRegisters.h"
#include "KvGrabberExtension.h"
#include "KvVideoDecoderSAA.h"
#include "KvVideoSettingsSAA.h"
#include "KvXMLDocument.h"

namespace {

// Kind names the registry creates cameras by; PROGRESSIVE needs a module with the B/W progressive
// variant.
constexpr const char* SAA7115 = "Video Decoder - SAA 7115";
constexpr const char* SAA7113 = "Video Decoder - SAA 7113";
constexpr const char* PROGRESSIVE = "Video Decoder - SAA 7115 - B/W Progressive";

// Starts at -1, so a failed read leaves -1 beside the reported error.
int64_t Get(KvVideoDecoderSAA& camera, const char* name) {
    int64_t value = -1;
    EXPECT_EQ(camera.GetParameter(KvString(name), value), KvCode::OK)
        << name << ": " << camera.GetInfoString().str();
    return value;
}

}  // namespace

TEST(SaaCamera, EachChannelKeepsItsOwnSettingsInItsOwnDecoder) {
    DecoderBench bench("127.0.18.12", "saa7115");
    auto camera = bench.Create<KvVideoDecoderSAA>(SAA7115);
    ASSERT_TRUE(camera);
    ASSERT_EQ(camera->GetErrorInfo(), KvCode::OK) << camera->GetInfoString().str();
    EXPECT_EQ(camera->GetChannelCount(), 2);
    EXPECT_TRUE(camera->IsUsingSAA7115());

    ASSERT_EQ(camera->SetParameter(KvString("brightness"), int64_t{90}), KvCode::OK);
    // Setting the channel through its parameter name, here to 1, sends the settings that follow to
    // channel 1's extensions.
    ASSERT_EQ(camera->SetParameter(KvString("current_channel"), int64_t{1}), KvCode::OK);
    ASSERT_EQ(camera->SetParameter(KvString("hue"), int64_t{0x20}), KvCode::OK);
    ASSERT_EQ(camera->SetParameter(KvString("brightness"), int64_t{170}), KvCode::OK);
    // Hue on channel 1 is parameter 3 of extension 33.
    int64_t hue = 0;
    // Extension 33 is the picture group 32 plus channel 1, and hue is index 3 among the picture
    // names.
    ASSERT_EQ(bench.m_Grabber.GetExtension(33)->GetValue(3, hue), KvCode::OK);
    EXPECT_EQ(hue, 0x20);
    // Applied at once: each decoder holds its own channel's values.
    EXPECT_EQ(bench.Chip(0x0D, 1), 0x20);
    EXPECT_EQ(bench.Chip(0x0D, 0), 0x00);
    EXPECT_EQ(bench.Chip(0x0A, 0), 90);
    EXPECT_EQ(bench.Chip(0x0A, 1), 170);
    // Reads follow the current channel: 170 on channel 1, then 90 after switching back to channel
    // 0.
    EXPECT_EQ(Get(*camera, "brightness"), 170);
    ASSERT_EQ(camera->SetCurrentChannel(KvChannel(0)), KvCode::OK);
    EXPECT_EQ(Get(*camera, "brightness"), 90);
    EXPECT_EQ(Get(*camera, "current_channel"), 0);

    // The controller's register bytes for a group of settings.
    ASSERT_EQ(camera->SetParameter(KvString("automatic_field_detection"), int64_t{0}), KvCode::OK);
    ASSERT_EQ(camera->SetParameter(KvString("field_selection"), int64_t{1}), KvCode::OK);
    ASSERT_EQ(camera->SetParameter(KvString("horizontal_time_constant"), int64_t{2}), KvCode::OK);
    ASSERT_EQ(camera->SetParameter(KvString("vertical_noise_reduction"), int64_t{3}), KvCode::OK);
    // These four settings share chip register 0x08. Field selection 1 gives 0x40, horizontal time
    // constant 2 gives 2 << 3 = 0x10, noise reduction 3 fills the low bits, and automatic
    // detection 0 adds nothing, so the register holds 0x53.
    EXPECT_EQ(bench.Chip(0x08, 0), 0x40 | 2 << 3 | 3);

    // Settings the chip does not have; a channel past the count.
    int64_t value = 0;
    // aperture_factor is mapped only for the SAA7113, so the SAA7115 camera reports it as missing.
    EXPECT_EQ(camera->GetParameter(KvString("aperture_factor"), value), KvCode::MISSING_FEATURE);
    EXPECT_EQ(camera->GetInfoString(), KvString("Parameter does not exist"));
    // The channels are 0 and 1; asking for 2 fails, and the current channel stays 0.
    EXPECT_EQ(camera->SetCurrentChannel(KvChannel(2)), KvCode::INVALID_ARGUMENT);
    EXPECT_EQ(camera->GetInfoString(), KvString("Channel ID is invalid"));
    EXPECT_EQ(camera->GetCurrentChannel().GetId(), 0u);
    // A value outside the extension's range is refused there and not applied.
    EXPECT_EQ(camera->SetParameter(KvString("contrast"), int64_t{200}), KvCode::INVALID_ARGUMENT);
    // 0x40 is contrast's starting value, so the refused 200 left the chip untouched.
    EXPECT_EQ(bench.Chip(0x0B, 0), 0x40);
    // A name the module has no parameter for stays the camera's own.
    ASSERT_EQ(camera->SetParameter(KvString("hsync_start"), int64_t{77}), KvCode::OK);
    EXPECT_EQ(Get(*camera, "hsync_start"), 77);
    EXPECT_EQ(camera->SetParameter(KvString("hue"), int64_t{500}, true), KvCode::OK)
        << "check-only sets nothing";
}

TEST(SaaCamera, RawRegistersAreWrittenAndReadOnTheChannelsDecoder) {
    // Three channels, so the raw register value can name channel 2.
    DecoderBench bench("127.0.18.13", "saa7113", 3);
    auto camera = bench.Create<KvVideoDecoderSAA>(SAA7113);
    ASSERT_TRUE(camera);
    EXPECT_FALSE(camera->IsUsingSAA7115());
    // The raw value packs channel, register and data: 0x020A77 is channel 2, register 0x0A, value
    // 0x77. Only channel 2's chip changes, and channel 1 keeps 0x80.
    ASSERT_EQ(camera->SetParameter(KvString("saa_register"), int64_t{0x020A77}), KvCode::OK);
    EXPECT_EQ(bench.Chip(0x0A, 2), 0x77);
    EXPECT_EQ(bench.Chip(0x0A, 1), 0x80);
    int64_t value = 0x020A55;  // a data byte in the request is not what comes back
    // A read answers with the register in bits 8 to 15 and the chip's value below it, so 0x020A55
    // comes back as 0x0A77.
    ASSERT_EQ(camera->GetParameter(KvString("saa_register"), value), KvCode::OK);
    EXPECT_EQ(value, 0x0A77);
    value = 0x7F021000;
    // Bits above the channel byte, here 0x7F, do not disturb the read.
    ASSERT_EQ(camera->GetParameter(KvString("saa_register"), value), KvCode::OK);
    EXPECT_EQ(value, 0x1009) << "register 0x10 in bits 8 to 15, its value below, nothing above";
    value = 0x030A00;
    // Channel 3 does not exist on a three-channel module.
    EXPECT_EQ(camera->GetParameter(KvString("saa_register"), value), KvCode::INVALID_ARGUMENT);
}

TEST(SaaCamera, TheModuleSwitchesToAnInputThatCarriesVideo) {
    DecoderBench bench("127.0.18.14", "saa7115");
    auto camera = bench.Create<KvVideoDecoderSAA>(SAA7115);
    ASSERT_TRUE(camera);
    EXPECT_TRUE(camera->SwitchesInputsItself());
    // Input 3 has nothing connected, and chip register 0x02 shows the choice as 3.
    ASSERT_EQ(camera->SetParameter(KvString("video_source"), int64_t{3}), KvCode::OK);
    EXPECT_EQ(bench.Chip(0x02), 3) << "composite 4: nothing connected";

    // Without immediate modification the mask waits for the update.
    camera->SetImmediateModification(false);
    ASSERT_EQ(camera->AddAutoSwitchInput(3), KvCode::OK);
    ASSERT_EQ(camera->AddAutoSwitchInput(1), KvCode::OK);
    // Extension 16 is channel 0's general group and parameter 11 is the switching mask, so inputs
    // 3 and 1 make 8 | 2 = 10.
    KvGrabberExtension& general = *bench.m_Grabber.GetExtension(16);
    int64_t mask = 0;
    ASSERT_EQ(general.GetValue(11, mask), KvCode::OK);
    EXPECT_EQ(mask, 8 | 2);
    // Without immediate modification, the chip keeps the user's input until UpdateToCamera.
    EXPECT_EQ(bench.Chip(0x02), 3);
    ASSERT_EQ(camera->UpdateToCamera(true), KvCode::OK) << camera->GetInfoString().str();
    int64_t input = 0x0200;
    // 0x0200 asks for channel 0's register 0x02; the answer 0x0201 means the module switched to
    // input 1.
    ASSERT_EQ(camera->GetParameter(KvString("saa_register"), input), KvCode::OK);
    EXPECT_EQ(input, 0x0201) << "composite 2 carries the colour bars";
    EXPECT_EQ(Get(*camera, "video_source"), 3) << "the choice stays the user's";
    bool on = false;
    // Input 3 is in mask 10 and input 2 is not.
    ASSERT_EQ(camera->IsAutoSwitchInput(3, on), KvCode::OK);
    EXPECT_TRUE(on);
    ASSERT_EQ(camera->IsAutoSwitchInput(2, on), KvCode::OK);
    EXPECT_FALSE(on);

    // With immediate modification each change reaches the module at once.
    camera->SetImmediateModification(true);
    // Removing 1 and adding 2 leaves 8 | 4 = 12, and the module switches to input 2 at once.
    ASSERT_EQ(camera->RemoveAutoSwitchInput(1), KvCode::OK);
    ASSERT_EQ(camera->AddAutoSwitchInput(2), KvCode::OK);
    EXPECT_EQ(bench.Chip(0x02), 2) << "the grey ramp on composite 3";
    // The switch went from 525 lines to 625: the update takes the new size.
    ASSERT_EQ(camera->UpdateToCamera(true), KvCode::OK);
    const GrabbedFrame frame = GrabOne(*camera);
    ASSERT_EQ(frame.m_nWidth, 720u);
    // Bytes 10 and 700 both lie in the first row of the 720-pixel-wide frame.
    EXPECT_LT(frame.m_Data[10], frame.m_Data[700]) << "dark on the left, bright on the right";
    ASSERT_EQ(camera->ClearAutoSwitchInputs(), KvCode::OK);
    ASSERT_EQ(general.GetValue(11, mask), KvCode::OK);
    // Clearing writes 0 to the mask.
    EXPECT_EQ(mask, 0);
}

TEST(SaaCamera, FieldRateAndBrightnessShowInTheFrames) {
    DecoderBench bench("127.0.18.15", "saa7113");
    auto camera = bench.Create<KvVideoDecoderSAA>(SAA7113);
    ASSERT_TRUE(camera);
    ASSERT_EQ(camera->UpdateToCamera(true), KvCode::OK);
    const GrabbedFrame before = GrabOne(*camera);
    EXPECT_EQ(before.m_nHeight, 576u) << "the moving scene runs at 50 Hz";
    // Turning automatic field detection off with field selection 1 changes the frames to 480
    // lines.
    ASSERT_EQ(camera->SetParameter(KvString("automatic_field_detection"), int64_t{0}), KvCode::OK);
    ASSERT_EQ(camera->SetParameter(KvString("field_selection"), int64_t{1}), KvCode::OK);
    ASSERT_EQ(camera->SetParameter(KvString("brightness"), int64_t{200}), KvCode::OK);
    ASSERT_EQ(camera->UpdateToCamera(true), KvCode::OK);
    const GrabbedFrame after = GrabOne(*camera);
    EXPECT_EQ(after.m_nHeight, 480u);
    int64_t height = 0;
    // The camera's reported height follows the new format too.
    camera->GetParameter(KvCameraParam::HEIGHT, height);
    EXPECT_EQ(height, 480);
    double sumBefore = 0, sumAfter = 0;
    // Only the first 400 rows are summed, which both the 576-line and 480-line frames hold. The
    // sum must rise by more than 40 per byte over 720 * 400 = 288000 bytes.
    for (size_t i = 0; i < 720 * 400; ++i) {
        sumBefore += before.m_Data[i];
        sumAfter += after.m_Data[i];
    }
    EXPECT_GT(sumAfter, sumBefore + 40.0 * 720 * 400);
}

TEST(SaaCamera, ResetBringsEveryChannelsSettingsBack) {
    DecoderBench bench("127.0.18.16", "saa7115");
    auto camera = bench.Create<KvVideoDecoderSAA>(SAA7115);
    ASSERT_TRUE(camera);
    ASSERT_EQ(camera->SetParameter(KvString("saturation"), int64_t{11}), KvCode::OK);
    ASSERT_EQ(camera->SetCurrentChannel(KvChannel(1)), KvCode::OK);
    ASSERT_EQ(camera->SetParameter(KvString("chroma_gain"), int64_t{99}), KvCode::OK);
    // After the reset, each channel's values are back in its own chip: channel 0's saturation in
    // register 0x0C, channel 1's chroma gain in 0x0F.
    ASSERT_EQ(camera->ResetCamera(), KvCode::OK);
    EXPECT_EQ(bench.Chip(0x0C, 0), 11);
    // 0x80 | 99 is 227: the chroma gain with bit 7 also set in that register.
    EXPECT_EQ(bench.Chip(0x0F, 1), 0x80 | 99);
}

TEST(SaaCamera, TheProgressiveKindNeedsTheProgressiveModule) {
    DecoderBench plain("127.0.18.17", "saa7115");
    // The registry still creates the camera; the refusal shows only as its stored error.
    auto refused = plain.Create<KvVideoDecoderSAA>(PROGRESSIVE);
    ASSERT_TRUE(refused);
    KvErrorInfo info;
    EXPECT_EQ(refused->GetErrorInfo(&info), KvCode::WRONG_STATE);
    EXPECT_EQ(info.m_sMessage, KvString("B/W Progressive module is not detected on this device"));
    // Destroys the refused camera while its bench is still alive.
    refused.reset();

    DecoderBench bw("127.0.18.18", "saa7115-bw");
    auto camera = bw.Create<KvVideoDecoderSAA>(PROGRESSIVE);
    ASSERT_TRUE(camera);
    EXPECT_TRUE(camera->IsBWProgressive());
    EXPECT_EQ(Get(*camera, "progressive mode"), 1);
    const KvCameraLimits& limits = *camera->GetLimits();
    // The progressive module offers two pixel types, the second being 0x210001.
    ASSERT_EQ(limits.GetPixelTypeCount(), 2u);
    EXPECT_EQ(limits.GetPixelTypeInfo(1)->m_nPixelType, 0x210001u);
    uint32_t status = 0;
    ASSERT_EQ(bw.m_Grabber.GetDevice()->ReadRegister(
                  KvCaptureReg::FormatBase(0) + KvCaptureReg::FORMAT_STATUS, &status),
              KvCode::OK);
    // Format 0's status register must not have STATUS_FIELDS set.
    EXPECT_EQ(status & KvCaptureReg::STATUS_FIELDS, 0u) << "one picture, not two fields";
    // Colour output is not what this module delivers.
    ASSERT_EQ(camera->SetParameter(KvCameraParam::PIXEL_TYPE, int64_t{0x40001}), KvCode::OK);
    // The pixel type is accepted when set; only the update refuses it.
    EXPECT_EQ(camera->UpdateToCamera(true), KvCode::INVALID_ARGUMENT);
}

// Sets each mapped name to 1 on channel 1 and reads it back from the extension at the expected
// group and index.
TEST(SaaCamera, EveryNameReachesItsExtensionParameter) {
    struct Mapped {
        const char* m_pName;
        uint32_t m_nGroup;
        uint32_t m_nIndex;
    };
    // Indices are positions in the constructors' name lists: field_selection is sixth in the
    // general list, so its index is 5.
    const Mapped common[] = {
        {"video_source", 16, 0},
        {"automatic_field_detection", 16, 4},
        {"field_selection", 16, 5},
        {"horizontal_time_constant", 16, 6},
        {"vertical_noise_reduction", 16, 7},
        {"fast_colour_time_constant", 16, 8},
        {"colour_detection_standard", 16, 9},
        {"brightness", 32, 0},
        {"contrast", 32, 1},
        {"saturation", 32, 2},
        {"hue", 32, 3},
        {"automatic_gain_control", 48, 0},
        {"static_gain_control", 48, 1},
        {"static_gain_control1", 48, 2},
        {"static_gain_control2", 48, 3},
        {"automatic_chroma_gain_control", 48, 4},
        {"chroma_gain", 48, 5},
    };
    // In this table, automatic_chroma_detection is checked only on the SAA7115 module.
    const Mapped saa7115[] = {
        {"automatic_chroma_detection", 16, 10},
        {"luma_filter", 64, 0},
        {"chroma_trap_comb_filter_bypass", 64, 1},
        {"luma_comb_filter", 64, 2},
        {"chroma_comb_filter", 64, 3},
        {"large_chroma_luma_bandwidth", 64, 4},
        {"chroma_luma_bandwidth_adjust", 64, 5},
        {"secam_color_killer_level", 64, 6},
        {"pal_ntsc_color_killer_level", 64, 7},
        {"Vsync", 96, 0},
        {"vsync_start", 96, 1},
        {"vsync_stop", 96, 2},
    };
    const Mapped saa7113[] = {
        {"aperture_factor", 80, 0},       {"aperture_bandpass", 80, 1},
        {"prefilter_active", 80, 2},      {"chroma_trap_bypass", 80, 3},
        {"chrominance_bandwidth", 80, 4}, {"automatic_color_killer", 80, 5},
    };
    const struct {
        const char* m_pPreset;
        const char* m_pAddress;
        const char* m_pKind;
        // The names mapped only by this module's camera kind.
        std::span<const Mapped> m_Own;
    } modules[] = {{"saa7115", "127.0.18.27", SAA7115, saa7115},
                   {"saa7113", "127.0.18.28", SAA7113, saa7113}};
    for (const auto& module : modules) {
        SCOPED_TRACE(module.m_pKind);
        DecoderBench bench(module.m_pAddress, module.m_pPreset);
        auto camera = bench.Create<KvVideoDecoderSAA>(module.m_pKind);
        ASSERT_TRUE(camera);
        ASSERT_EQ(camera->SetCurrentChannel(KvChannel(1)), KvCode::OK);
        std::vector<Mapped> all(std::begin(common), std::end(common));
        all.insert(all.end(), module.m_Own.begin(), module.m_Own.end());
        for (const Mapped& m : all) {
            ASSERT_EQ(camera->SetParameter(KvString(m.m_pName), int64_t{1}), KvCode::OK)
                << m.m_pName << ": " << camera->GetInfoString().str();
            int64_t value = -1;
            // On channel 1 the extension type is the group plus 1, for example 33 for brightness.
            KvGrabberExtension* extension = bench.m_Grabber.GetExtension(m.m_nGroup + 1);
            ASSERT_NE(extension, nullptr) << m.m_pName;
            ASSERT_EQ(extension->GetValue(m.m_nIndex, value), KvCode::OK) << m.m_pName;
            EXPECT_EQ(value, 1) << m.m_pName;
        }
    }
}

TEST(SaaCamera, EveryChannelsSettingsComeBackFromAConfigurationFile) {
    DecoderBench bench("127.0.18.29", "saa7115");
    auto camera = bench.Create<KvVideoDecoderSAA>(SAA7115);
    ASSERT_TRUE(camera);
    // The file goes into the test temp directory and is removed at the end.
    const std::string path = ::testing::TempDir() + "saa-config.xml";
    ASSERT_EQ(camera->SetParameter(KvString("brightness"), int64_t{44}), KvCode::OK);
    ASSERT_EQ(camera->SetCurrentChannel(KvChannel(1)), KvCode::OK);
    ASSERT_EQ(camera->SetParameter(KvString("brightness"), int64_t{55}), KvCode::OK);
    // vsync_stop exists only for the SAA7115; here it is set on channel 1.
    ASSERT_EQ(camera->SetParameter(KvString("vsync_stop"), int64_t{700}), KvCode::OK);
    KvXMLDocument out;
    out.CreateDocument("Camera_Interface_Application");
    ASSERT_EQ(camera->SaveToXML(out), KvCode::OK) << camera->GetInfoString().str();
    ASSERT_EQ(out.SaveDocument(path), KvCode::OK);

    // Both channels are changed after saving, so the load has values to bring back.
    ASSERT_EQ(camera->SetParameter(KvString("brightness"), int64_t{1}), KvCode::OK);
    ASSERT_EQ(camera->SetCurrentChannel(KvChannel(0)), KvCode::OK);
    ASSERT_EQ(camera->SetParameter(KvString("brightness"), int64_t{2}), KvCode::OK);
    KvXMLDocument in;
    ASSERT_EQ(in.LoadDocument(path), KvCode::OK);
    ASSERT_EQ(camera->LoadFromXML(in), KvCode::OK) << camera->GetInfoString().str();
    EXPECT_EQ(bench.Chip(0x0A, 0), 44);
    EXPECT_EQ(bench.Chip(0x0A, 1), 55);
    // Chip register 0x16 takes the low byte of 700 = 0x2BC, which is 0xBC = 188.
    EXPECT_EQ(bench.Chip(0x16, 1), 700 & 0xFF);

    // A value the module cannot take: nothing of the file is set.
    std::string text;
    {
        std::ifstream file(path);
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    // 64 = 0x40 is contrast's starting value as saved; 300 lies outside its range.
    const std::string good = "\"contrast\">64<";
    ASSERT_NE(text.find(good), std::string::npos) << text;
    text.replace(text.find(good), good.size(), "\"contrast\">300<");
    std::ofstream(path) << text;
    // Brightness 3 on channel 0 must survive the failed load, even though the file holds 44 for
    // it.
    ASSERT_EQ(camera->SetParameter(KvString("brightness"), int64_t{3}), KvCode::OK);
    ASSERT_EQ(in.LoadDocument(path), KvCode::OK);
    EXPECT_EQ(camera->LoadFromXML(in), KvCode::INVALID_ARGUMENT);
    EXPECT_EQ(bench.Chip(0x0A, 0), 3);
    // Removes the temporary file; a failed assertion earlier in the test returns before this.
    std::remove(path.c_str());
}

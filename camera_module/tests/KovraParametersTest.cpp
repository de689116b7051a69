/*
 * Tests VarkelKovra on an unconnected grabber, built with an empty limits object and no model
 * constructor, so only the family values apply. It checks the 49 rows after the base parameters,
 * with their names, types, identifiers, sample ranges, defaults and attributes. It also checks
 * writes to the read-only text rows, the last error string that reads once, and the pixel format
 * lists. Last come the feature refusals before any camera answer and the exclusion between LUT and
 * flat field. Commands that need the console fail with NOT_CONNECTED, while the value is still
 * stored.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "KvGrabber.h"
#include "VarkelKovra.h"

using namespace KvCameraParam;

namespace {

// A camera between the base constructor and a model constructor: family
// ranges and defaults.
struct FamilyCamera {
    KvGrabber m_Grabber;
    // Declared after m_Grabber, so the grabber exists before the camera receives its address.
    VarkelKovra m_Camera{&m_Grabber, new KvCameraLimits};
};

}  // namespace

TEST(KovraParameters, AFreshCameraHasTheFortyNineRowsInOrderWithTheFamilyRanges) {
    FamilyCamera family;
    VarkelKovra& camera = family.m_Camera;
    // The Kovra rows follow the COUNT base parameters.
    ASSERT_EQ(camera.GetParameterCount(), COUNT + KOVRA_ROW_COUNT);

    // The rows as the camera's documentation lists them, names and types.
    constexpr uint32_t T = KvParameterType::TEXT, I = KvParameterType::INT64,
                       B = KvParameterType::BOOL, R = KvParameterType::DOUBLE;
    // Expected names and types in row order; row i has the index COUNT + i.
    const std::pair<const char*, uint32_t> rows[] = {
        {"Last Error String", T},
        {"Manufacturer data", T},
        {"Camera Software Version", T},
        {"Camera Firmware Version", T},
        {"Defective Pixels Map", T},
        {"Horizontal Window Mode", I},
        {"Horizontal Window Position Left", I},
        {"Horizontal Window Position Right", I},
        {"Vertical Window Mode", I},
        {"Vertical Window Top Lines", I},
        {"Vertical Window Bottom Lines", I},
        {"Shutter Enable", B},
        {"Shutter Time", I},
        {"Long Integration Enable", B},
        {"Long Integration Time", I},
        {"Strobe Position Enable", B},
        {"Strobe Position", I},
        {"Trigger Duration", I},
        {"Pre Exposure Standard Time", I},
        {"Pre Exposure Double Time", I},
        {"User LUT", I},
        {"Channel 1 Offset", I},
        {"Channel 1 Gain", R},
        {"Channel 2 Offset", I},
        {"Channel 2 Gain", R},
        {"Noise Correction Enable", B},
        {"Defective Pixels Correction Enable", B},
        {"Test Mode", I},
        {"Image Reversal Enable", B},
        {"Trigger Type", I},
        {"Trigger Mode", I},
        {"Exposure Pulse Width Control Enable", B},
        {"Negative Image Enable", B},
        {"Auto Iris Enable", B},
        {"Auto Iris Level", I},
        {"Kovra Frame Rate Control Enable", B},
        {"Kovra Frame Rate", I},
        {"Kovra Frame Time", I},
        {"Boot Mode", I},
        {"Temperature Alarm Enable", B},
        {"Temperature Alarm Set", I},
        {"Temperature Alarm Clear", I},
        {"Current Temperature", R},
        {"Camera Speed", R},
        {"Camera Exposure", I},
        {"Kovra GPIO Program", I},
        {"External Trigger Edge", I},
        {"Flat Field Correction", B},
        {"Kovra Test Point", I},
    };
    ASSERT_EQ(std::size(rows), KOVRA_ROW_COUNT);
    for (size_t i = 0; i < std::size(rows); ++i) {
        const auto& [name, type] = rows[i];
        KvParameterInfo info;
        ASSERT_EQ(camera.GetParameterInfo(static_cast<uint32_t>(COUNT + i), info), KvCode::OK);
        EXPECT_EQ(info.m_sName, name) << "row " << i + 1;
        EXPECT_EQ(info.m_nType, type) << name;
        // The identifier equals the index, which links each row's position to its id.
        EXPECT_EQ(info.m_nIdentifier, COUNT + i) << "the repository chose the identifier";
    }

    // A sample of ranges and defaults, in the parameter's own type.
    struct Range {
        const char* name;
        int64_t min, max, value;
    };
    // The defaults are checked through the parameter info text. For the Enable and Edge rows, 0
    // and 1 stand for false and true.
    const Range ranges[] = {
        {"Horizontal Window Position Right", 2, 640, 640},
        {"Shutter Time", 50, 500000, 50},
        {"Pre Exposure Double Time", 1, 65535, 10},
        {"Channel 1 Offset", 0, 255, 16},
        {"Kovra Frame Time", 333, 500000, 500000},
        {"Temperature Alarm Set", -128, 127, 80},
        {"Temperature Alarm Clear", -128, 127, 75},
        {"Camera Exposure", 0, 110000000, 50},
        {"External Trigger Edge", 0, 1, 1},
        {"Shutter Enable", 0, 1, 0},
    };
    for (const Range& r : ranges) {
        int64_t min = 0, max = 0;
        ASSERT_EQ(camera.GetParameterRange(KvString(r.name), min, max), KvCode::OK) << r.name;
        EXPECT_EQ(min, r.min) << r.name;
        EXPECT_EQ(max, r.max) << r.name;
        KvParameterInfo info;
        uint32_t index = 0;
        camera.GetIndex(KvString(r.name), index);
        camera.GetParameterInfo(index, info);
        // GetIndex and GetParameterInfo results are not checked here; a failed lookup shows up as
        // a wrong value text.
        EXPECT_EQ(info.m_sValue, std::to_string(r.value)) << r.name;
    }
    double gainMin = 0, gainMax = 0;
    camera.GetParameterRange(KvString("Channel 2 Gain"), gainMin, gainMax);
    EXPECT_EQ(gainMin, 6.0);
    EXPECT_EQ(gainMax, 30.0);

    // Attributes and the base parameters written at construction.
    const std::pair<const char*, uint32_t> attributes[] = {{"Last Error String", 128},
                                                           {"Defective Pixels Map", 128},
                                                           {"Current Temperature", 0},
                                                           {"Camera Exposure", 0},
                                                           {"Shutter Time", 0}};
    // 99 is a sentinel, so a name whose attributes are never written fails the check.
    for (const auto& [name, expected] : attributes) {
        uint32_t value = 99;
        camera.GetAttributes(KvString(name), value);
        EXPECT_EQ(value, expected) << name;
    }
    int64_t channels = 0;
    bool console = false, automatic = true;
    // The base constructor sets one data channel and the serial console on, and turns the
    // automatic Bayer pattern off.
    camera.GetParameter(DATA_CHANNELS, channels);
    camera.GetParameter(SERIAL_CONSOLE, console);
    camera.GetParameter(AUTOMATIC_BAYER_PATTERN, automatic);
    EXPECT_EQ(channels, 1);
    EXPECT_TRUE(console);
    EXPECT_FALSE(automatic);
    EXPECT_EQ(camera.GetErrorInfo(), KvCode::OK);

    // Descriptors start at the family values with the shadow at the default.
    const KovraDescriptor& shutter = camera.GetDescriptor(KovraRow::SHUTTER_TIME);
    EXPECT_EQ(shutter.m_nMin, 50);
    EXPECT_EQ(shutter.m_nShadow, 50);
    EXPECT_EQ(camera.GetDescriptor(KovraRow::CHANNEL1_GAIN).m_dShadow, 6.0);
}

// Text rows accept writes without storing them. The last error string is filled by IsErrorResponse
// and emptied by the first read.
TEST(KovraParameters, TextRowsIgnoreWritesAndTheLastErrorReadsOnce) {
    FamilyCamera family;
    VarkelKovra& camera = family.m_Camera;
    // The set answers OK even though nothing is stored.
    EXPECT_EQ(camera.SetParameter(KvString("Manufacturer data"), KvString("forged")), KvCode::OK);
    // Reading it asks the camera ("gmd"), which needs a connection; the stored
    // value shows the write was ignored.
    KvString text = "unchanged?";
    // NOT_CONNECTED shows that the read tried the console.
    EXPECT_EQ(camera.GetParameter(KvString("Manufacturer data"), text), KvCode::NOT_CONNECTED);
    uint32_t index = 0;
    camera.GetIndex(KvString("Manufacturer data"), index);
    KvParameterInfo info;
    camera.GetParameterInfo(index, info);
    // The stored text is still empty, so the earlier write was dropped.
    EXPECT_EQ(info.m_sValue, "");

    // A reply counts as an error when it holds "Error" or "error". The OK reply does not, and the
    // last checked error text is what stays stored.
    EXPECT_TRUE(camera.IsErrorResponse("sst 1\r\n\r\nError: value out of range\r\n\r\n:"));
    EXPECT_FALSE(camera.IsErrorResponse("sst 100\r\n\r\nOK\r\n\r\n:"));
    EXPECT_TRUE(camera.IsErrorResponse("\r\nerror\r\n"));
    ASSERT_EQ(camera.GetParameter(KvString("Last Error String"), text), KvCode::OK);
    EXPECT_EQ(text, "\r\nerror\r\n");
    ASSERT_EQ(camera.GetParameter(KvString("Last Error String"), text), KvCode::OK);
    EXPECT_EQ(text, "");

    // Other names go through the repository's text form.
    ASSERT_EQ(camera.SetParameter(KvString("Shutter Time"), KvString("1234")), KvCode::OK);
    ASSERT_EQ(camera.GetParameter(KvString("Shutter Time"), text), KvCode::OK);
    EXPECT_EQ(text, "1234");
    EXPECT_EQ(camera.SetParameter(KvString("Shutter Time"), KvString("49")),
              KvCode::INVALID_ARGUMENT);
}

// For one and two taps: names are unique, no format uses more taps than the model has, and name
// and type bits agree. A Bayer RGB name goes with bit 0x20000, and a name ending in "packed" goes
// with bit 0x400000.
TEST(KovraParameters, PixelFormatListsOfOneAndTwoTapModels) {
    for (uint8_t taps : {1, 2}) {
        const auto formats = KovraPixelFormats(taps);
        EXPECT_EQ(formats.size(), taps == 1 ? 10u : 20u);
        std::set<std::string> names;
        for (const KovraPixelFormat& f : formats) {
            EXPECT_TRUE(names.insert(f.m_pName).second) << f.m_pName;
            EXPECT_LE(f.m_nTaps, taps);
            const bool bayer = (f.m_nPixelType & 0x20000) != 0;
            EXPECT_EQ(std::string(f.m_pName).starts_with("Bayer RGB"), bayer) << f.m_pName;
            const bool packed = (f.m_nPixelType & 0x400000) != 0;
            EXPECT_EQ(std::string(f.m_pName).ends_with("packed"), packed) << f.m_pName;
        }
    }
    // On the two-tap list, the fourth entry is a one-tap format.
    EXPECT_STREQ(KovraPixelFormats(2)[3].m_pName, "Grayscale 10, 1 tap normalized");
    EXPECT_EQ(KovraPixelFormats(2)[3].m_nPixelType, 0x110002u);
}

// Frame time and flat field are refused until a settings reply shows them. After the R2 name and
// an "fc" line, LUT and flat field drop each other.
TEST(KovraParameters, FeatureRefusalsAndTheTableFlatFieldExclusion) {
    FamilyCamera family;
    VarkelKovra& camera = family.m_Camera;
    // Before any answer the camera has neither frame time nor flat field.
    EXPECT_EQ(camera.SetParameter(KvString("Kovra Frame Time"), int64_t{1000}),
              KvCode::NOT_SUPPORTED);
    EXPECT_EQ(camera.SetParameter(KvString("Flat Field Correction"), true), KvCode::NOT_SUPPORTED);
    int64_t frameTime = 0;
    EXPECT_EQ(camera.GetParameter(KvString("Kovra Frame Time"), frameTime), KvCode::NOT_SUPPORTED);

    // A model where table and flat field exclude each other (R2).
    camera.StoreCameraName("VKR-R2-GE-1M");
    // The model name is stored first, then a settings reply holding an "fc off" line turns the
    // flat field feature on.
    camera.ParseWorkingSettings("\r\nfc off\r\n");
    ASSERT_TRUE(camera.HasFlatField());
    ASSERT_TRUE(camera.LutExcludesFlatField());
    // Each set clears the other feature: flat field on sets User LUT to 0, and a non-zero table
    // turns the flat field off.
    ASSERT_EQ(camera.SetParameter(KvString("User LUT"), int64_t{1}), KvCode::OK);
    ASSERT_EQ(camera.SetParameter(KvString("Flat Field Correction"), true), KvCode::OK);
    int64_t lut = -1;
    camera.GetParameter(KvString("User LUT"), lut);
    EXPECT_EQ(lut, 0) << "switching the flat field on drops the table";
    ASSERT_EQ(camera.SetParameter(KvString("User LUT"), int64_t{2}), KvCode::OK);
    bool flatField = true;
    camera.GetParameter(KvString("Flat Field Correction"), flatField);
    EXPECT_FALSE(flatField) << "choosing a table drops the flat field";

    // The trigger type decides the base trigger mode.
    camera.SetParameter(KvString("Trigger Type"), int64_t{1});
    int64_t baseMode = -1;
    camera.GetParameter(TRIGGER_MODE, baseMode);
    EXPECT_EQ(baseMode, 3);
    camera.SetParameter(KvString("Trigger Type"), int64_t{2});
    camera.GetParameter(TRIGGER_MODE, baseMode);
    EXPECT_EQ(baseMode, 0);

    // A pixel type the toolkit does not know is refused.
    EXPECT_EQ(camera.SetParameter(PIXEL_TYPE, int64_t{0x7777}), KvCode::NOT_SUPPORTED);
    // A new depth is told to the camera ("sbd 12"); without a connection that
    // fails, and the depth is taken all the same.
    EXPECT_EQ(camera.SetParameter(PIXEL_TYPE, int64_t{0x410003}), KvCode::NOT_CONNECTED);
    EXPECT_EQ(camera.GetBitDepth(), 12);
}

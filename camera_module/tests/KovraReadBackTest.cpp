// The read-back and the replies of the queries, on answers produced by the
// simulated camera model itself: commands go to the model, its bytes come
// back, and the camera class reads them the way it reads a real camera.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "KovraBench.h"
#include "KovraNumbers.h"

using namespace KvCameraParam;

// Every line goes to the simulated R2 before one read-back, so a single parse of its working
// settings must route each key to the right parameter and also to that parameter's shadow row.
TEST(KovraReadBack, EveryKeyOfTheWorkingSettingsReachesItsParameterAndShadow) {
    Bench bench("VKR-R2");
    for (const char* line :
         {"shm w",    "shw 11 1500", "svm w",     "svw 5 1000", "sst 2000",  "sli off",
          "ssp 700",  "std 7",       "spe 300",   "sde 40",     "slt 2",     "sao 1 20",
          "sao 2 30", "sag 1 7.25",  "sag 2 8.5", "sdm off",    "sbd 12",    "snc on",
          "sdc on",   "stm 2",       "sir on",    "str et d",   "sni on",    "sai 90",
          "sci on",   "sfr 30",      "sbf u2",    "sta on",     "stt 70 60", "str_e f"}) {
        bench.Set(line);
    }
    bench.ReadBack();
    VarkelKovra& camera = *bench.m_pCamera;

    struct Expect {
        const char* name;
        KovraRow row;
        int64_t value;
    };
    // Each entry ties a parameter name to its shadow row. For example, "str et d" gives Trigger
    // Type 1 and Trigger Mode 2, and "sfr 30" gives Frame Rate 30 with the derived Frame Time
    // 33330, the same pair the push test sees.
    const Expect expected[] = {
        {"Horizontal Window Mode", KovraRow::HORIZONTAL_WINDOW_MODE, 1},
        {"Horizontal Window Position Left", KovraRow::HORIZONTAL_LEFT, 11},
        {"Horizontal Window Position Right", KovraRow::HORIZONTAL_RIGHT, 1500},
        {"Vertical Window Mode", KovraRow::VERTICAL_WINDOW_MODE, 1},
        {"Vertical Window Top Lines", KovraRow::VERTICAL_TOP, 5},
        {"Vertical Window Bottom Lines", KovraRow::VERTICAL_BOTTOM, 1000},
        {"Shutter Enable", KovraRow::SHUTTER_ENABLE, 1},
        {"Shutter Time", KovraRow::SHUTTER_TIME, 2000},
        {"Long Integration Enable", KovraRow::LONG_INTEGRATION_ENABLE, 0},
        {"Long Integration Time", KovraRow::LONG_INTEGRATION_TIME, 70},  // the model default
        {"Strobe Position Enable", KovraRow::STROBE_ENABLE, 1},
        {"Strobe Position", KovraRow::STROBE_POSITION, 700},
        {"Trigger Duration", KovraRow::TRIGGER_DURATION, 7},
        {"Pre Exposure Standard Time", KovraRow::PRE_EXPOSURE_STANDARD, 300},
        {"Pre Exposure Double Time", KovraRow::PRE_EXPOSURE_DOUBLE, 40},
        {"User LUT", KovraRow::USER_LUT, 2},
        {"Channel 1 Offset", KovraRow::CHANNEL1_OFFSET, 20},
        {"Channel 2 Offset", KovraRow::CHANNEL2_OFFSET, 30},
        {"Noise Correction Enable", KovraRow::NOISE_CORRECTION, 1},
        {"Defective Pixels Correction Enable", KovraRow::DEFECT_CORRECTION, 1},
        {"Test Mode", KovraRow::TEST_MODE, 2},
        {"Image Reversal Enable", KovraRow::IMAGE_REVERSAL, 1},
        {"Trigger Type", KovraRow::TRIGGER_TYPE, 1},
        {"Trigger Mode", KovraRow::TRIGGER_MODE, 2},
        {"Negative Image Enable", KovraRow::NEGATIVE_IMAGE, 1},
        {"Auto Iris Enable", KovraRow::AUTO_IRIS_ENABLE, 1},
        {"Auto Iris Level", KovraRow::AUTO_IRIS_LEVEL, 90},
        {"Exposure Pulse Width Control Enable", KovraRow::PULSE_WIDTH_CONTROL, 1},
        {"Kovra Frame Rate Control Enable", KovraRow::FRAME_RATE_ENABLE, 1},
        {"Kovra Frame Rate", KovraRow::FRAME_RATE, 30},
        {"Kovra Frame Time", KovraRow::FRAME_TIME, 33330},
        {"Boot Mode", KovraRow::BOOT_MODE, 2},
        {"Temperature Alarm Enable", KovraRow::TEMPERATURE_ALARM_ENABLE, 1},
        {"Temperature Alarm Set", KovraRow::TEMPERATURE_ALARM_SET, 70},
        {"Temperature Alarm Clear", KovraRow::TEMPERATURE_ALARM_CLEAR, 60},
        {"External Trigger Edge", KovraRow::EXTERNAL_TRIGGER_EDGE, 0},
        {"Flat Field Correction", KovraRow::FLAT_FIELD_CORRECTION, 0},  // the table stopped it
    };
    // Both sides are checked because a parameter updated without its shadow, or the reverse, would
    // look like a pending change and be sent back on the next push.
    for (const Expect& e : expected) {
        EXPECT_EQ(bench.Int(e.name), e.value) << e.name;
        EXPECT_EQ(bench.Shadow(e.row), e.value) << e.name << " (shadow)";
    }
    // The two gains are real values and are compared as doubles. Channel 2's shadow is read
    // straight from its descriptor's real shadow field.
    EXPECT_DOUBLE_EQ(bench.Real("Channel 1 Gain"), 7.25);
    EXPECT_DOUBLE_EQ(bench.Real("Channel 2 Gain"), 8.5);
    EXPECT_DOUBLE_EQ(camera.GetDescriptor(KovraRow::CHANNEL2_GAIN).m_dShadow, 8.5);
    // The live values agree with the single-value queries.
    EXPECT_FLOAT_EQ(static_cast<float>(bench.Real("Camera Speed")),
                    static_cast<float>(KovraReadReal(
                        VarkelKovra::QueryValue(bench.Exchange("gcs"), "gcs").view())));
    // The live exposure must equal what the single "gce" query answers, parsed with the same
    // integer reader.
    EXPECT_EQ(
        bench.Int("Camera Exposure"),
        KovraReadInteger(VarkelKovra::QueryValue(bench.Exchange("gce"), "gce").view()).m_nValue);
    // No temperature was set on the model, so this is its own reading as delivered in the working
    // settings.
    EXPECT_DOUBLE_EQ(bench.Real("Current Temperature"), 35.0);
    // "sdm off" leaves single-tap readout and "sbd 12" sets a bit depth of 12; both come out of
    // the same read-back.
    EXPECT_FALSE(camera.IsDualTap());
    EXPECT_EQ(camera.GetBitDepth(), 12);
    EXPECT_TRUE(camera.HasFrameTime());
    // The grabber's taps are checked as well, because the read-back also pushes the tap mode into
    // the grabber.
    int64_t grabberTaps = 0;
    bench.m_Grabber.GetParameter(KvGrabberParam::TAPS, grabberTaps);
    EXPECT_EQ(grabberTaps, 1) << "the grabber follows the tap mode";
    // Starting at -1 makes the check fail if the base trigger parameter was never written.
    int64_t baseTrigger = -1;
    camera.GetParameter(TRIGGER_MODE, baseTrigger);
    EXPECT_EQ(baseTrigger, 3) << "the set hook ran for the read-back's trigger type";
}

// Each model's traits come from the model alone. The flat field and frame time parameters answer
// NOT_SUPPORTED on models that lack them, for reads and writes alike.
TEST(KovraReadBack, ModelTraitsDecideFrameTimeAndFlatField) {
    struct Case {
        const char* model;
        bool frameTime, flatField, lutExcludes, sony;
    };
    const Case cases[] = {
        {"VKR-T1", true, true, false, false},  {"VKR-S1", false, true, true, true},
        {"VKR-R1", false, false, true, false}, {"VKR-R4", false, true, true, true},
        {"VKR-Q2", false, false, true, false}, {"VKR-S2", true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        Bench bench(c.model);
        // Only models with a flat field are sent "sfc on", so the read-back has a flat field to
        // pick up.
        if (c.flatField) {
            bench.Set("sfc on");
        }
        bench.ReadBack();
        VarkelKovra& camera = *bench.m_pCamera;
        EXPECT_EQ(camera.HasFrameTime(), c.frameTime);
        EXPECT_EQ(camera.HasFlatField(), c.flatField);
        EXPECT_EQ(camera.LutExcludesFlatField(), c.lutExcludes);
        EXPECT_EQ(camera.IsSonySensor(), c.sony);
        EXPECT_FALSE(camera.IsColor());
        bool flatField = false;
        const KvResult result = camera.GetParameter(KvString("Flat Field Correction"), flatField);
        if (c.flatField) {
            EXPECT_EQ(result, KvCode::OK);
            EXPECT_TRUE(flatField) << "the first read-back already takes the camera's flat field";
        } else {
            EXPECT_EQ(result, KvCode::NOT_SUPPORTED);
            EXPECT_EQ(camera.SetParameter(KvString("Flat Field Correction"), true),
                      KvCode::NOT_SUPPORTED);
        }
        int64_t frameTime = 0;
        EXPECT_EQ(camera.GetParameter(KvString("Kovra Frame Time"), frameTime),
                  c.frameTime ? KvCode::OK : KvCode::NOT_SUPPORTED);
    }
}

TEST(KovraReadBack, LongAnswersAndValuesOutsideTheRangeChangeNothing) {
    Bench bench("VKR-Q1");
    bench.Set("sst 4000");
    // The camera's real answer is padded with spaces to exactly 2048 characters. The ASSERT keeps
    // the padding count from wrapping.
    std::string answer = bench.Exchange("gws");
    ASSERT_LT(answer.size(), 2048u);
    const std::string padded = answer + std::string(2048 - answer.size(), ' ');
    bench.m_pCamera->ParseWorkingSettings(padded);
    // At 2048 characters nothing is read, so Shutter Time keeps the 50 it held. At 2047 the same
    // text is read and the model's 4000 arrives.
    EXPECT_EQ(bench.Int("Shutter Time"), 50) << "an answer of 2048 characters is not read";
    bench.m_pCamera->ParseWorkingSettings(padded.substr(0, 2047));
    EXPECT_EQ(bench.Int("Shutter Time"), 4000);

    // Pulse-width trigger mode is outside the parameter's range: parameter
    // and shadow keep what they had, so the next push cannot undo it.
    bench.Set("str et m");
    // "str et m" puts the camera in pulse-width trigger mode. Trigger Type stays 1 and Trigger
    // Mode keeps 0 in both the parameter and its shadow.
    bench.m_pCamera->ParseWorkingSettings(bench.Exchange("gws"));
    EXPECT_EQ(bench.Int("Trigger Type"), 1);
    EXPECT_EQ(bench.Int("Trigger Mode"), 0);
    EXPECT_EQ(bench.Shadow(KovraRow::TRIGGER_MODE), 0);

    // A line cut before its end, and a key with no number, are ignored.
    bench.m_pCamera->ParseWorkingSettings("\r\ntd 9\r\n\r\nhw x y\r\n\r\nde 12");
    // "td 9" is a whole line and is read. "hw x y" has no number, so the left edge stays at 1. "de
    // 12" has no closing line break, so the double time stays at 10.
    EXPECT_EQ(bench.Int("Trigger Duration"), 9);
    EXPECT_EQ(bench.Int("Horizontal Window Position Left"), 1);
    EXPECT_EQ(bench.Int("Pre Exposure Double Time"), 10);
}

// The centre horizontal mode "c" reads as 3 and the vertical binning mode "b" reads as 2.
TEST(KovraReadBack, CentreModeAndBinningModesAreRead) {
    Bench bench("VKR-Q2");
    bench.Set("shm c");
    bench.Set("svm b");
    bench.ReadBack();
    EXPECT_EQ(bench.Int("Horizontal Window Mode"), 3);
    EXPECT_EQ(bench.Int("Vertical Window Mode"), 2);
    EXPECT_TRUE(bench.m_pCamera->IsDualTap()) << "two-tap readout is the Q2's factory setting";
}

// Bayer codes depend on the 0-based window start, the sensor family and reversal. A left of 2 and
// a top of 1 give a start of (1, 0). On the R2 that start is 64, while the full window (0, 0) is
// 16. The S1 family has the two swapped. Start (0, 1) on the R2 and start (1, 1) on the S1 both
// give 128.
TEST(KovraBayer, PatternFollowsWindowStartsSensorFamilyAndReversal) {
    struct Case {
        const char* model;
        const char* window;  // "shw" and "svw" lines, or "" for the full sensor
        const char* vertical;
        bool reversal;
        int64_t code;
    };
    // In the reversal rows the width decides the result. 1 to 100 is 100 columns, which is even,
    // so the start shifts to column 1 and gives 64. 1 to 101 is 101 columns, which is odd, so the
    // start stays at 0 and gives 16.
    const Case cases[] = {
        // Window left 2, top 1: starts 1 and 0.
        {"VKR-S1", "shw 2 101", "svw 1 100", false, 16},
        {"VKR-R2", "shw 2 101", "svw 1 100", false, 64},
        {"VKR-S1", "", "", false, 64},
        {"VKR-R2", "", "", false, 16},
        {"VKR-R2", "shw 1 100", "svw 2 100", false, 128},
        {"VKR-S1", "shw 2 101", "svw 2 100", false, 128},
        // Reversal on an even width moves the start by one column.
        {"VKR-R2", "shw 1 100", "svw 1 100", true, 64},
        {"VKR-R2", "shw 1 101", "svw 1 100", true, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.window + " " + c.vertical);
        Bench bench(c.model, true);
        if (*c.window) {
            bench.Set("shm w");
            bench.Set(c.window);
            bench.Set("svm w");
            bench.Set(c.vertical);
        }
        if (c.reversal) {
            bench.Set("sir on");
        }
        bench.ReadBack();
        VarkelKovra& camera = *bench.m_pCamera;
        ASSERT_TRUE(camera.IsColor()) << camera.CameraName().str();
        // With a colour pixel type set, the pattern and the conversion flags must both hold the
        // same code for the window that was read back.
        ASSERT_EQ(camera.SetParameter(PIXEL_TYPE, int64_t{0x20010}), KvCode::OK);
        int64_t pattern = -1, flags = -1;
        camera.GetParameter(BAYER_PATTERN, pattern);
        camera.GetParameter(CONVERSION_FLAGS, flags);
        EXPECT_EQ(pattern, c.code);
        EXPECT_EQ(flags, c.code);
        uint32_t attributes = 0;
        camera.GetAttributes(CONVERSION_FLAGS, attributes);
        EXPECT_TRUE(attributes & KV_ATTRIBUTE_READ_ONLY) << "read-only again afterwards";
    }

    // A monochrome pixel type has no pattern.
    Bench mono("VKR-R2");
    // The bench is built without the second argument and gets a monochrome pixel type, which must
    // leave the pattern at 0.
    mono.ReadBack();
    ASSERT_EQ(mono.m_pCamera->SetParameter(PIXEL_TYPE, int64_t{0x10001}), KvCode::OK);
    int64_t pattern = -1;
    mono.m_pCamera->GetParameter(BAYER_PATTERN, pattern);
    EXPECT_EQ(pattern, 0);
}

TEST(KovraReplies, QueryValuesNameSerialAndTemperature) {
    Bench bench("VKR-T2", true);
    VarkelKovra& camera = *bench.m_pCamera;

    // With the echo on the value follows the command's letters; without it,
    // it starts two characters into the reply.
    const std::string echoed = bench.Exchange("gmn");
    EXPECT_EQ(VarkelKovra::QueryValue(echoed, "gmn").Left(12), "VKR-T2-GE-1C");
    bench.Set("sem off");
    const std::string plain = bench.Exchange("gmn");
    EXPECT_EQ(VarkelKovra::QueryValue(plain, "gmn").Left(12), "VKR-T2-GE-1C");
    camera.StoreCameraName(VarkelKovra::QueryValue(plain, "gmn"));
    EXPECT_EQ(camera.CameraName(), "VKR-T2-GE-1C");
    EXPECT_TRUE(camera.IsColor());
    KvString name;
    camera.GetParameter(CAMERA_NAME, name);
    EXPECT_EQ(name, "VKR-T2-GE-1C");

    // Storing the manufacturer data also extracts the serial number. The stored text keeps the
    // "Assembly Serial #: " label, and the carriage returns are removed.
    ASSERT_EQ(camera.StoreManufacturerData(VarkelKovra::QueryValue(bench.Exchange("gmd"), "gmd")),
              KvCode::OK);
    KvString serial, data;
    camera.GetParameter(SERIAL_NUMBER, serial);
    data = bench.Stored("Manufacturer data");
    // The simulated VKR-T2's own six-digit serial number.
    EXPECT_EQ(serial, "202872");
    EXPECT_FALSE(serial.Contains("\n"));
    EXPECT_TRUE(data.Contains("Assembly Serial #: " + serial.str()));
    EXPECT_FALSE(data.Contains("\r"));

    // A positive and a negative simulated temperature both come through the "gct" reply unchanged.
    bench.m_Sim.SetTemperature(41.5);
    ASSERT_EQ(camera.StoreTemperature(bench.Exchange("gct")), KvCode::OK);
    EXPECT_DOUBLE_EQ(bench.Real("Current Temperature"), 41.5);
    bench.m_Sim.SetTemperature(-7.5);
    ASSERT_EQ(camera.StoreTemperature(bench.Exchange("gct")), KvCode::OK);
    EXPECT_DOUBLE_EQ(bench.Real("Current Temperature"), -7.5);
    // The model's replies look like "gct\r\n\r\n35.0 C\r\n\r\n:". This bare number in blank lines
    // is refused.
    EXPECT_EQ(camera.StoreTemperature("\r\n12.0\r\n"), KvCode::REFUSED);
}

TEST(KovraReplies, WarningsAreCutOutOfTheTextAndReportedOnce) {
    struct Listener final : VarkelKovra::ITempWarningListener {
        int m_nSet = 0, m_nCleared = 0;
        void OnTempWarningSet(KvString text) override {
            ++m_nSet;
            EXPECT_EQ(text, VarkelKovra::WARNING_SET);
        }
        void OnTempWarningCleared(KvString) override { ++m_nCleared; }
    } listener;
    Bench bench("VKR-Q1");
    VarkelKovra& camera = *bench.m_pCamera;
    camera.SetTempWarningListener(&listener);

    // The built reply holds two set warnings and one cleared warning around ordinary text. Each
    // one is cut out and reported once, leaving exactly the surrounding text.
    KvString reply = KvString("gst\r\n\r\n") + VarkelKovra::WARNING_SET +
                     "off\r\n\r\n:" + VarkelKovra::WARNING_CLEARED + VarkelKovra::WARNING_SET;
    EXPECT_TRUE(camera.ProcessTempWarnings(reply));
    EXPECT_EQ(reply, "gst\r\n\r\noff\r\n\r\n:");
    EXPECT_EQ(listener.m_nSet, 2);
    EXPECT_EQ(listener.m_nCleared, 1);
    // The text has no warnings left after the first pass, so a second pass finds none and returns
    // false.
    EXPECT_FALSE(camera.ProcessTempWarnings(reply));

    // The model's own warning, sent when it warms past the alarm threshold.
    bench.Set("stt 40 30");
    bench.Set("sta on");
    bench.m_Sim.SetTemperature(45.0);
    bench.m_Sim.Advance(2s);
    KvString unsolicited = bench.m_Sim.ReadAll();
    ASSERT_TRUE(unsolicited.Contains("Warning set")) << unsolicited.str();
    EXPECT_TRUE(camera.ProcessTempWarnings(unsolicited));
    EXPECT_EQ(listener.m_nSet, 3);
    // The listener is detached before the test's locals go out of scope.
    camera.SetTempWarningListener(nullptr);
}

namespace {

// Every parameter's stored text, in order (as "name = value").
std::vector<std::string> StoredValues(VarkelKovra& camera) {
    // The whole parameter list is kept as "name = value" text, so any parameter a bad reply
    // touched shows up as a difference.
    std::vector<std::string> values;
    for (uint32_t i = 0; i < camera.GetParameterCount(); ++i) {
        KvParameterInfo info;
        camera.GetParameterInfo(i, info);
        values.push_back(info.m_sName.str() + " = " + info.m_sValue.str());
    }
    return values;
}

// Only field names are collected, as a set, so the order of the unread entries does not affect the
// comparisons.
std::set<std::string> UnreadFields(const VarkelKovra& camera) {
    std::set<std::string> fields;
    for (const VarkelKovra::UnreadReply& entry : camera.GetUnreadReplies()) {
        fields.insert(entry.m_sField.str());
    }
    return fields;
}

}  // namespace

// A byte the line inserted into a value ("o#ff", "8#333") makes it no value:
// its parameters keep what they held, and the fields are reported.
TEST(KovraReadBack, AGarbledValueIsReportedAndLeavesItsParametersAsTheyWere) {
    Bench bench("VKR-R2");
    for (const char* line : {"shm w", "shw 11 1500", "svm w", "svw 5 1000", "sst 2000", "sli off",
                             "str et d", "sai 90", "sfr 30", "stt 70 60", "sta on", "slt 1"}) {
        bench.Set(line);
    }
    VarkelKovra& camera = *bench.m_pCamera;
    // The clean answer must parse with nothing unread before it serves as the reference for every
    // garbled copy.
    const std::string answer = bench.Exchange("gws");
    camera.ParseWorkingSettings(answer);
    ASSERT_EQ(UnreadFields(camera), std::set<std::string>{});
    const std::vector<std::string> before = StoredValues(camera);
    // Bit depth and dual tap are kept apart from the list because they are checked through their
    // own accessors.
    const int bitDepth = camera.GetBitDepth();
    const bool dualTap = camera.IsDualTap();

    struct Case {
        const char* key;
        std::set<std::string> fields;
    };
    const Case cases[] = {
        {"hw", {"Horizontal Window Position Left", "Horizontal Window Position Right"}},
        {"vw", {"Vertical Window Top Lines", "Vertical Window Bottom Lines"}},
        {"hm", {"Horizontal Window Mode"}},
        {"vm", {"Vertical Window Mode"}},
        {"st", {"Shutter Enable", "Shutter Time"}},
        {"li", {"Long Integration Enable", "Long Integration Time"}},
        {"sp", {"Strobe Position Enable", "Strobe Position"}},
        {"td", {"Trigger Duration"}},
        {"pe", {"Pre Exposure Standard Time"}},
        {"de", {"Pre Exposure Double Time"}},
        {"lt", {"User LUT"}},
        {"ao 1", {"Channel 1 Offset"}},
        {"ao 2", {"Channel 2 Offset"}},
        {"ag 1", {"Channel 1 Gain"}},
        {"ag 2", {"Channel 2 Gain"}},
        {"dm", {"Taps"}},
        {"bd", {"Bit Depth"}},
        {"nc", {"Noise Correction Enable"}},
        {"dc", {"Defective Pixels Correction Enable"}},
        {"tm", {"Test Mode"}},
        {"ir", {"Image Reversal Enable"}},
        {"tr", {"Trigger Type", "Trigger Mode"}},
        {"ni", {"Negative Image Enable"}},
        {"ai", {"Auto Iris Enable", "Auto Iris Level"}},
        {"fr", {"Kovra Frame Rate Control Enable", "Kovra Frame Rate"}},
        {"ft", {"Kovra Frame Time"}},
        {"cs", {"Camera Speed"}},
        {"ce", {"Camera Exposure"}},
        {"ci", {"Exposure Pulse Width Control Enable"}},
        {"bf", {"Boot Mode"}},
        {"ta", {"Temperature Alarm Enable"}},
        {"tt", {"Temperature Alarm Set", "Temperature Alarm Clear"}},
        {"ct", {"Current Temperature"}},
        {"fc", {"Flat Field Correction"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The byte goes in after the first character of the value. "\r\nst " finds the shutter
        // line, and "2000" becomes "2\x8f000". "ao 1" and "ao 2" include the channel so that each
        // offset line is found on its own.
        const std::string at = "\r\n" + std::string(c.key) + " ";
        const size_t value = answer.find(at);
        ASSERT_NE(value, std::string::npos) << answer;
        std::string garbled = answer;
        garbled.insert(value + at.size() + 1, "\x8f");
        camera.ParseWorkingSettings(garbled);
        EXPECT_EQ(UnreadFields(camera), c.fields);
        EXPECT_EQ(StoredValues(camera), before);
        EXPECT_EQ(camera.GetBitDepth(), bitDepth);
        EXPECT_EQ(camera.IsDualTap(), dualTap);
        // A good reply takes the fields off the list.
        camera.ParseWorkingSettings(answer);
        EXPECT_EQ(UnreadFields(camera), std::set<std::string>{});
    }

    // A key the line garbled: the line is reported whole, and the frame time
    // a missing "ft" would deny stays.
    for (const char* key : {"\r\nft ", "\r\ntd "}) {
        std::string garbled = answer;
        garbled.insert(garbled.find(key) + 3, "\x8f");
        camera.ParseWorkingSettings(garbled);
        const auto unread = camera.GetUnreadReplies();
        ASSERT_EQ(unread.size(), 1u) << key;
        EXPECT_EQ(unread[0].m_sField, VarkelKovra::WORKING_SETTINGS);
        EXPECT_EQ(unread[0].m_sReply.str().substr(0, 2), std::string(key).substr(2, 1) + "\x8f");
        EXPECT_TRUE(camera.HasFrameTime());
        EXPECT_EQ(StoredValues(camera), before);
    }
    // An empty answer gives a single "no answer" entry and leaves every parameter as it was.
    camera.ParseWorkingSettings("");
    ASSERT_EQ(camera.GetUnreadReplies().size(), 1u);
    EXPECT_EQ(camera.GetUnreadReplies()[0].m_sReply, "no answer");
    EXPECT_EQ(StoredValues(camera), before);
}

TEST(KovraReplies, GarbledQueryRepliesAreReportedAndStoreNothing) {
    Bench bench("VKR-Q1");
    VarkelKovra& camera = *bench.m_pCamera;
    ASSERT_EQ(camera.StoreTemperature(bench.Exchange("gct")), KvCode::OK);
    const std::string gmd = VarkelKovra::QueryValue(bench.Exchange("gmd"), "gmd").str();
    ASSERT_EQ(camera.StoreManufacturerData(gmd), KvCode::OK);
    KvString serial;
    camera.GetParameter(KvCameraParam::SERIAL_NUMBER, serial);
    const std::vector<std::string> before = StoredValues(camera);

    // The byte splits the "35.0" of an otherwise well-formed temperature reply.
    EXPECT_EQ(camera.StoreTemperature("gct\r\n\r\n3\x8f"
                                      "5.0 C\r\n\r\n:"),
              KvCode::REFUSED);
    std::string garbledSerial = gmd;
    // "Serial #:" plus its following space is 10 characters, so +12 places the byte after the
    // serial number's second digit.
    garbledSerial.insert(gmd.find("Serial #:") + 12, "\x8f");
    EXPECT_EQ(camera.StoreManufacturerData(garbledSerial), KvCode::REFUSED);
    // Three fields are unread: the temperature, plus both the manufacturer data and the serial
    // taken from the one refused reply.
    EXPECT_EQ(UnreadFields(camera),
              (std::set<std::string>{"Current Temperature", "Manufacturer data", "Serial Number"}));
    EXPECT_EQ(StoredValues(camera), before);
    KvString now;
    camera.GetParameter(KvCameraParam::SERIAL_NUMBER, now);
    EXPECT_EQ(now, serial);
    // A label the line garbled leaves the serial number unread too.
    std::string noLabel = gmd;
    // Inserting "#" at +3 breaks the label into "Ser#ial #:". The data is still stored, which
    // takes "Manufacturer data" off the list, but no serial can be found in it.
    noLabel.insert(gmd.find("Serial #:") + 3, "#");
    EXPECT_EQ(camera.StoreManufacturerData(noLabel), KvCode::OK);
    EXPECT_EQ(UnreadFields(camera),
              (std::set<std::string>{"Current Temperature", "Serial Number"}));
}

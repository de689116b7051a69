// The push against the simulated camera model: what is sent for each change,
// what a refusal puts back, and that the camera ends up where the object is.

#include <gtest/gtest.h>

#include "KovraBench.h"

using Lines = std::vector<std::string>;
using namespace KvCameraParam;

TEST(KovraPush, AfterAReadBackNothingIsSentForAnyModel) {
    for (const char* model : {"VKR-Q1", "VKR-T1", "VKR-R1", "VKR-S1"}) {
        SCOPED_TRACE(model);
        Bench bench(model);
        bench.Sync();
        ASSERT_EQ(bench.Push(), KvCode::OK) << bench.m_pCamera->GetInfoString().str();
        EXPECT_EQ(bench.m_Sent, Lines{}) << "shadows equal the camera, and models without flat "
                                            "field are not sent a refused sfc";
        EXPECT_TRUE(bench.m_Programs.empty());
    }
}

TEST(KovraPush, ChangesBecomeCommandsInTheCamerasOrderAndTheCameraFollows) {
    Bench bench("VKR-R2", true);
    bench.Sync();
    VarkelKovra& camera = *bench.m_pCamera;
    int64_t fullWindowPattern = 0;
    camera.GetParameter(BAYER_PATTERN, fullWindowPattern);
    ASSERT_EQ(fullWindowPattern, 16);
    const auto set = [&](const char* name, auto value) {
        ASSERT_EQ(camera.SetParameter(KvString(name), value), KvCode::OK) << name;
    };
    set("Horizontal Window Mode", int64_t{1});
    set("Horizontal Window Position Left", int64_t{2});
    set("Horizontal Window Position Right", int64_t{801});
    set("Shutter Enable", true);  // with the time left at its default
    set("Trigger Duration", int64_t{3});
    set("Channel 1 Gain", 7.5);
    set("Trigger Type", int64_t{1});
    set("Trigger Mode", int64_t{1});
    set("Kovra Frame Rate Control Enable", true);
    set("Kovra Frame Rate", int64_t{30});
    set("External Trigger Edge", int64_t{0});
    set("Kovra GPIO Program", int64_t{3});
    ASSERT_EQ(bench.Push(), KvCode::OK) << camera.GetInfoString().str();
    EXPECT_EQ(bench.m_Sent, (Lines{"shm w\r", "shw 2 801\r", "sst 50\r", "std 3\r",
                                   "sag 1 7.500000\r", "str et f\r", "sfr 30\r", "str_e f\r"}));
    EXPECT_EQ(bench.m_Programs, std::vector<int64_t>{3});

    // The rate decides the frame time, which is not sent back as a change.
    EXPECT_EQ(bench.Int("Kovra Frame Time"), 33330);
    EXPECT_EQ(bench.Shadow(KovraRow::FRAME_TIME), 33330);
    // The window moved to an odd column: the Bayer decision ran (start 1, 0
    // on this sensor is RGGB; the full window's start 0, 0 was GRBG).
    int64_t pattern = 0;
    camera.GetParameter(BAYER_PATTERN, pattern);
    EXPECT_EQ(pattern, 64);

    // The camera holds what the object holds: a fresh read-back changes
    // nothing and the next push sends nothing.
    bench.Sync();
    EXPECT_EQ(bench.Push(), KvCode::OK);
    EXPECT_EQ(bench.m_Sent, Lines{});
    EXPECT_EQ(bench.Int("Horizontal Window Position Right"), 801);
    EXPECT_EQ(bench.Int("Trigger Mode"), 1);

    // A frame time of its own, with the rate control on, is sent as such; the
    // camera takes it (and the rate that follows from it).
    set("Kovra Frame Time", int64_t{40000});
    ASSERT_EQ(bench.Push(), KvCode::OK);
    EXPECT_EQ(bench.m_Sent, Lines{"sft 40000\r"});
    bench.Sync();
    EXPECT_EQ(bench.Int("Kovra Frame Time"), 40000);
    EXPECT_EQ(bench.Int("Kovra Frame Rate"), 25);

    // Turning the shutter off sends only "off"; the time stays out of it.
    set("Shutter Enable", false);
    set("Shutter Time", int64_t{900});
    ASSERT_EQ(bench.Push(), KvCode::OK);
    EXPECT_EQ(bench.m_Sent, Lines{"sst off\r"});
}

TEST(KovraPush, ARefusedStepIsPutBackAndEndsThePush) {
    Bench bench("VKR-Q1");
    bench.Sync();
    VarkelKovra& camera = *bench.m_pCamera;
    camera.SetParameter(KvString("Horizontal Window Mode"), int64_t{1});
    camera.SetParameter(KvString("Horizontal Window Position Left"), int64_t{100});
    camera.SetParameter(KvString("Vertical Window Mode"), int64_t{1});
    // Top below bottom: the camera refuses the vertical window.
    camera.SetParameter(KvString("Vertical Window Top Lines"), int64_t{300});
    camera.SetParameter(KvString("Vertical Window Bottom Lines"), int64_t{200});
    camera.SetParameter(KvString("Trigger Duration"), int64_t{9});
    EXPECT_EQ(bench.Push(), KvCode::REFUSED);
    EXPECT_EQ(bench.m_Sent, (Lines{"shm w\r", "shw 100 640\r", "svm w\r", "svw 300 200\r"}));
    EXPECT_EQ(bench.Int("Vertical Window Top Lines"), 1);
    EXPECT_EQ(bench.Int("Vertical Window Bottom Lines"), 480);
    EXPECT_EQ(bench.Shadow(KovraRow::VERTICAL_TOP), 1);
    EXPECT_EQ(bench.Int("Horizontal Window Position Left"), 100) << "applied steps stay";
    EXPECT_EQ(bench.Int("Trigger Duration"), 9) << "not sent, still pending";
    KvString last;
    camera.GetParameter(KvString("Last Error String"), last);
    EXPECT_TRUE(last.Contains("Error")) << last.str();

    // A refused enable pair puts back the value and the enable it turned on.
    // The object is allowed a level the camera does not take.
    Bench other("VKR-Q1");
    other.Sync();
    VarkelKovra& iris = *other.m_pCamera;
    ASSERT_EQ(iris.SetParameterRange(KvString("Auto Iris Level"), int64_t{0}, int64_t{255}),
              KvCode::OK);
    iris.SetParameter(KvString("Long Integration Enable"), true);
    iris.SetParameter(KvString("Auto Iris Enable"), true);
    iris.SetParameter(KvString("Auto Iris Level"), int64_t{0});
    EXPECT_EQ(other.Push(), KvCode::REFUSED);
    EXPECT_EQ(other.m_Sent, (Lines{"sli 10\r", "sai 0\r"}));
    EXPECT_EQ(other.Int("Auto Iris Enable"), 0);
    EXPECT_EQ(other.Int("Auto Iris Level"), 1);
    EXPECT_EQ(other.Shadow(KovraRow::AUTO_IRIS_ENABLE), 0);
    EXPECT_EQ(other.Int("Long Integration Enable"), 1) << "the step before stays applied";
    EXPECT_EQ(other.Push(), KvCode::OK) << "nothing left to send";
    EXPECT_EQ(other.m_Sent, Lines{});
}

TEST(KovraPush, ThresholdsGoInWithTheAlarmOffAndItComesBackOn) {
    Bench bench("VKR-S2");
    bench.Set("sta on");
    bench.Sync();
    bench.m_pCamera->SetParameter(KvString("Temperature Alarm Set"), int64_t{70});
    bench.m_pCamera->SetParameter(KvString("Temperature Alarm Clear"), int64_t{60});
    ASSERT_EQ(bench.Push(), KvCode::OK);
    EXPECT_EQ(bench.m_Sent, (Lines{"sta off\r", "stt 70 60\r", "sta on\r"}));

    // Clear above set is refused by the camera: both go back, the alarm is on again.
    bench.m_pCamera->SetParameter(KvString("Temperature Alarm Clear"), int64_t{90});
    EXPECT_EQ(bench.Push(), KvCode::REFUSED);
    EXPECT_EQ(bench.m_Sent, (Lines{"sta off\r", "stt 70 90\r", "sta on\r"}));
    EXPECT_EQ(bench.Int("Temperature Alarm Clear"), 60);
    EXPECT_EQ(bench.Exchange("gta").find("on") != std::string::npos, true);

    // The closing "sta on" lost: the camera's alarm stays off, and the object
    // says so instead of believing it on.
    bench.m_pCamera->SetParameter(KvString("Temperature Alarm Clear"), int64_t{50});
    bench.m_Sent.clear();
    const KovraCommandSender toCamera = bench.Sender();
    const KvResult result = bench.m_pCamera->PushChanges(
        [&](const char* command, unsigned long delayMs) -> KvResult {
            if (std::string(command) == "sta on\r") {
                bench.m_Sent.push_back(command);
                return KvCode::TIMEOUT;
            }
            return toCamera(command, delayMs);
        },
        bench.Gpio());
    EXPECT_EQ(result, KvCode::TIMEOUT);
    EXPECT_EQ(bench.m_Sent, (Lines{"sta off\r", "stt 70 50\r", "sta on\r"}));
    EXPECT_EQ(bench.Int("Temperature Alarm Clear"), 50) << "the thresholds went in";
    EXPECT_EQ(bench.Int("Temperature Alarm Enable"), 0);
    EXPECT_EQ(bench.Shadow(KovraRow::TEMPERATURE_ALARM_ENABLE), 0);
    EXPECT_NE(bench.Exchange("gta").find("off"), std::string::npos);
}

TEST(KovraPush, TableAndFlatFieldFollowTheModelsRule) {
    {
        // Independent (T1): any table command stops the correction, which is
        // switched on again.
        Bench bench("VKR-T1");
        bench.Set("sfc on");
        bench.Sync();
        bench.m_pCamera->SetParameter(KvString("User LUT"), int64_t{1});
        ASSERT_EQ(bench.Push(), KvCode::OK);
        EXPECT_EQ(bench.m_Sent, (Lines{"slt 1\r", "sfc on\r"}));
        bench.Sync();
        EXPECT_EQ(bench.Int("Flat Field Correction"), 1);
        EXPECT_EQ(bench.Int("User LUT"), 1);
    }
    {
        // Exclusive (R2): one command decides.
        Bench bench("VKR-R2");
        bench.Set("sfc on");
        bench.Sync();
        bench.m_pCamera->SetParameter(KvString("User LUT"), int64_t{2});  // drops the flat field
        ASSERT_EQ(bench.Push(), KvCode::OK);
        EXPECT_EQ(bench.m_Sent, Lines{"slt 2\r"});
        bench.m_pCamera->SetParameter(KvString("Flat Field Correction"), true);  // drops the table
        ASSERT_EQ(bench.Push(), KvCode::OK);
        EXPECT_EQ(bench.m_Sent, Lines{"sfc on\r"});
        bench.Sync();
        EXPECT_EQ(bench.Int("User LUT"), 0);
        EXPECT_EQ(bench.Int("Flat Field Correction"), 1);
    }
}

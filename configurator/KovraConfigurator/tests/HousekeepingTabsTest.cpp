// The common strip's panels and the "Auto Iris" tab against the simulated
// camera: what each writes reaches the camera; the temperature alarm keeps
// its clear threshold below its set threshold and runs the temperature
// timer; a setting set loaded from the workspace is read back by every
// panel; the table and flat-field choice follows the model.
#include <gtest/gtest.h>

#include <functional>

#include "CTabIris.h"
#include "CTabMisc.h"
#include "CTabTmprt.h"
#include "CTabWorkspace.h"
#include "CTerminal.h"
#include "KovraConfiguratorBench.h"
#include "KovraValueRow.h"
#include "KvSpinButton.h"

namespace {

using R = KovraValueRow;

}  // namespace

TEST(CTabIris, LevelIsOfferedWhileTheIrisIsOnAndReachesTheCamera) {
    KovraConfiguratorBench bench("127.0.161.11", "VKR-Q2");
    KvExternalProgramPage* page = bench.Open();
    ASSERT_NE(page, nullptr);
    // The level edit stays disabled while the auto iris is off.
    EXPECT_FALSE(KvIsEnabled(page, CTabIris::ID_IRIS + R::EDIT));

    KovraClick(page, CTabIris::ID_IRIS + R::CHECK);
    EXPECT_TRUE(bench.CameraSettings().m_bAutoIrisOn);
    KovraEnter(page, CTabIris::ID_IRIS + R::EDIT, QStringLiteral("100"));
    EXPECT_EQ(bench.CameraSettings().m_nAutoIrisLevel, 100);
    // Stepping once from 100 gives 101; the pump lets the write reach the camera before the
    // settings are read.
    KvFindControl<KvSpinButton>(page, CTabIris::ID_IRIS + R::SPIN)->Step(1);
    KvPumpEvents();
    EXPECT_EQ(bench.CameraSettings().m_nAutoIrisLevel, 101);
    EXPECT_EQ(KovraText(page, CTabIris::ID_IRIS + R::EDIT), "101");

    KovraClick(page, CTabIris::ID_IRIS + R::CHECK);
    EXPECT_FALSE(bench.CameraSettings().m_bAutoIrisOn);
    // Turning the iris off disables the level edit again.
    EXPECT_FALSE(KvIsEnabled(page, CTabIris::ID_IRIS + R::EDIT));
}

TEST(CTabTmprt, ClearStaysBelowSetAndTheAlarmRunsTheTemperatureTimer) {
    KovraConfiguratorBench bench("127.0.161.12", "VKR-R2");
    KvExternalProgramPage* page = bench.Open();
    ASSERT_NE(page, nullptr);
    using T = CTabTmprt;
    // The alarm starts at its factory thresholds, set 80 and clear 75.
    ASSERT_EQ(KovraText(page, T::ID_SET), "80");
    ASSERT_EQ(KovraText(page, T::ID_CLEAR), "75");
    EXPECT_TRUE(KovraText(page, T::ID_CURRENT).endsWith('C'))
        << KovraText(page, T::ID_CURRENT).toStdString();

    // A set of 70 would put the clear of 75 above it: a box reports this, the edit goes back to 80
    // and the camera keeps 80.
    KovraEnter(page, T::ID_SET, QStringLiteral("70"));
    ASSERT_FALSE(bench.m_Boxes.Shown().empty());
    EXPECT_EQ(bench.m_Boxes.Shown().back().m_sText.str(),
              "Temperature Clear can not be greater than Temperature Set");
    EXPECT_EQ(KovraText(page, T::ID_SET), "80");
    EXPECT_EQ(bench.CameraSettings().m_nAlarmSet, 80);

    // The order matters: the set is raised to 90 first, since a clear of 89 against a set of 80
    // would be refused.
    KovraEnter(page, T::ID_SET, QStringLiteral("90"));
    KovraEnter(page, T::ID_CLEAR, QStringLiteral("89"));
    EXPECT_EQ(bench.CameraSettings().m_nAlarmSet, 90);
    EXPECT_EQ(bench.CameraSettings().m_nAlarmClear, 89);
    // A step that would bring the clear up to the set is undone.
    KvFindControl<KvSpinButton>(page, T::ID_CLEAR + T::SPIN)->Step(1);
    KvPumpEvents();
    // Stepping 89 to 90 would make the clear equal to the set of 90, so the edit and the camera
    // stay at 89.
    EXPECT_EQ(KovraText(page, T::ID_CLEAR), "89");
    EXPECT_EQ(bench.CameraSettings().m_nAlarmClear, 89);

    // The temperature timer runs only while the alarm is enabled; enabling it also locks the set
    // edit and the clear's spin button, and the second click turns it off and stops the timer.
    EXPECT_FALSE(page->IsTimerActive(KvExternalProgramPage::TIMER_TEMPERATURE));
    KovraClick(page, T::ID_ENABLE);
    EXPECT_TRUE(bench.CameraSettings().m_bTemperatureAlarm);
    EXPECT_TRUE(page->IsTimerActive(KvExternalProgramPage::TIMER_TEMPERATURE));
    EXPECT_FALSE(KvIsEnabled(page, T::ID_SET));
    EXPECT_FALSE(KvIsEnabled(page, T::ID_CLEAR + T::SPIN));
    KovraClick(page, T::ID_ENABLE);
    EXPECT_FALSE(page->IsTimerActive(KvExternalProgramPage::TIMER_TEMPERATURE));
    EXPECT_TRUE(page->ErrorText().isEmpty()) << page->ErrorText().toStdString();
}

TEST(CTabWorkspace, SavedSetsLoadBackIntoEveryPanel) {
    KovraConfiguratorBench bench("127.0.161.13", "VKR-R2");
    KvExternalProgramPage* page = bench.Open();
    ASSERT_NE(page, nullptr);
    using W = CTabWorkspace;

    // A moving test pattern, kept in user space 1.
    KovraClick(page, CTabMisc::ID_TEST_MODE + 3);
    // Radio buttons of a group sit at the group id plus their choice, so ID_TEST_MODE + 3 selects
    // pattern 3.
    ASSERT_EQ(bench.CameraSettings().m_nTestMode, 3);
    KovraClick(page, W::ID_SAVE_USER1);
    // Reads the simulated camera's stored sets directly, so the save is checked without going
    // through the configurator; index 1 is user space 1.
    const auto stored = [&](size_t set) {
        return bench.m_Sim.WithCamera(
            [set](KvSimKovraCamera& camera) { return camera.State().m_Sets[set].m_nTestMode; });
    };
    EXPECT_EQ(stored(1), 3);

    // The factory set has no pattern: loading it takes the panel back to "Off".
    KovraClick(page, W::ID_LOAD_FACTORY);
    EXPECT_EQ(bench.CameraSettings().m_nTestMode, 0);
    EXPECT_TRUE(KovraChecked(page, CTabMisc::ID_TEST_MODE));
    KovraClick(page, W::ID_LOAD_USER1);
    EXPECT_EQ(bench.CameraSettings().m_nTestMode, 3);
    EXPECT_TRUE(KovraChecked(page, CTabMisc::ID_TEST_MODE + 3));

    // ID_BOOT + 2 picks user space 2 as the set the camera boots with, checked in the simulated
    // camera's state.
    KovraClick(page, W::ID_BOOT + 2);
    EXPECT_EQ(
        bench.m_Sim.WithCamera([](KvSimKovraCamera& camera) { return camera.State().m_eBootSet; }),
        KovraBootSet::User2);
    EXPECT_TRUE(page->ErrorText().isEmpty()) << page->ErrorText().toStdString();
}

TEST(CTabMisc, CorrectionsPatternsAndTheFlatFieldChoiceReachTheCamera) {
    KovraConfiguratorBench bench("127.0.161.14", "VKR-R2");
    KvExternalProgramPage* page = bench.Open();
    ASSERT_NE(page, nullptr);
    using M = CTabMisc;
    // Each of these check boxes starts off, so one click turns each correction on.
    for (int id : {M::ID_REVERSAL, M::ID_NEGATIVE, M::ID_NOISE, M::ID_DEFECT}) {
        KovraClick(page, id);
    }
    const KovraSettings camera = bench.CameraSettings();
    EXPECT_TRUE(camera.m_bImageReversal);
    EXPECT_TRUE(camera.m_bNegativeImage);
    EXPECT_TRUE(camera.m_bNoiseCorrection);
    EXPECT_TRUE(camera.m_bDefectCorrection);

    KovraClick(page, M::ID_LUT_FFC + 2);  // "LUT 2"
    EXPECT_EQ(bench.CameraSettings().m_nUserLut, 2);
    // Choosing flat field clears the table choice to 0, and "Off" clears both, so a table and flat
    // field are never both set.
    KovraClick(page, M::ID_LUT_FFC + M::CHOICE_FFC);
    EXPECT_TRUE(bench.CameraSettings().m_bFlatField);
    EXPECT_EQ(bench.CameraSettings().m_nUserLut, 0);
    EXPECT_TRUE(KovraChecked(page, M::ID_LUT_FFC + M::CHOICE_FFC));
    KovraClick(page, M::ID_LUT_FFC);  // "Off"
    EXPECT_FALSE(bench.CameraSettings().m_bFlatField);
    EXPECT_EQ(bench.CameraSettings().m_nUserLut, 0);
    EXPECT_TRUE(page->ErrorText().isEmpty()) << page->ErrorText().toStdString();
}

TEST(CTabMisc, WithoutFlatFieldATableIsAllThatIsSent) {
    KovraConfiguratorBench bench("127.0.161.15", "VKR-Q1");
    KvExternalProgramPage* page = bench.Open();
    ASSERT_NE(page, nullptr);
    // This camera has no flat field, so its choice is disabled.
    EXPECT_FALSE(KvIsEnabled(page, CTabMisc::ID_LUT_FFC + CTabMisc::CHOICE_FFC));

    KovraClick(page, CTabMisc::ID_LUT_FFC + 1);
    EXPECT_EQ(bench.CameraSettings().m_nUserLut, 1);
    // The terminal output shows the commands the panel sent: the table choice goes out as "slt 1",
    // and no "sfc" line is sent.
    EXPECT_TRUE(page->Terminal()->OutputText().contains(QStringLiteral("slt 1")))
        << page->Terminal()->OutputText().toStdString();
    EXPECT_FALSE(page->Terminal()->OutputText().contains(QStringLiteral("sfc")));
    EXPECT_TRUE(page->ErrorText().isEmpty()) << page->ErrorText().toStdString();
}

// A camera whose device stopped answering: every write fails, is reported,
// and each panel shows again what the camera object holds.
TEST(KovraPanel, WritesToALostCameraAreReportedAndUndone) {
    KovraConfiguratorBench bench("127.0.161.16", "VKR-R2");
    KvExternalProgramPage* page = bench.Open();
    ASSERT_NE(page, nullptr);
    // Stopping the front end leaves the device unanswered, so every write from here on fails.
    bench.m_Front.Stop();

    // Each case pairs an action with a check that the panel went back to what the camera object
    // holds.
    const struct {
        const char* m_pWhat;
        std::function<void()> m_Act;
        std::function<bool()> m_Undone;
    } CASES[] = {
        {"auto iris on", [&] { KovraClick(page, CTabIris::ID_IRIS + R::CHECK); },
         [&] {
             // Undoing the iris also means the level edit is disabled again, not only the check
             // box cleared.
             return !KovraChecked(page, CTabIris::ID_IRIS + R::CHECK) &&
                    !KvIsEnabled(page, CTabIris::ID_IRIS + R::EDIT);
         }},
        {"alarm set to 90", [&] { KovraEnter(page, CTabTmprt::ID_SET, QStringLiteral("90")); },
         [&] { return KovraText(page, CTabTmprt::ID_SET) == "80"; }},
        {"boot from user space 1", [&] { KovraClick(page, CTabWorkspace::ID_BOOT + 1); },
         [&] { return KovraChecked(page, CTabWorkspace::ID_BOOT); }},
        {"negative image", [&] { KovraClick(page, CTabMisc::ID_NEGATIVE); },
         [&] { return !KovraChecked(page, CTabMisc::ID_NEGATIVE); }},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.m_pWhat);
        // The error label is cleared first, so that the wait below sees this case's report and not
        // the one left by the previous case.
        KvFindControl<QLabel>(page, KvExternalProgramPage::ID_ERROR_TEXT)->clear();
        c.m_Act();
        // The panel is already back when the action returns, while the report may come later,
        // hence the pump.
        EXPECT_TRUE(c.m_Undone());
        EXPECT_TRUE(KvPumpUntil([&] { return !page->ErrorText().isEmpty(); }));
    }
}

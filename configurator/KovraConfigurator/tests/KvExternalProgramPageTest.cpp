// The configurator page against the simulated camera of each model: the
// title and the tabs it gets, the limits its panels show; the status line's
// polling; a page with no camera to work on.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include "CTabAOI.h"
#include "CTabExposure.h"
#include "CTabIris.h"
#include "CTabMisc.h"
#include "CTabPixFormat.h"
#include "CTabStrobe.h"
#include "CTabTrigger.h"
#include "CTabVidAmpl.h"
#include "CTerminal.h"
#include "KovraConfiguratorBench.h"
#include "KovraGainRow.h"
#include "KovraValueRow.h"
#include "KvPropertySheet.h"

namespace {

struct ModelCase {
    const char* m_pModel;
    const char* m_pAddress;
    const char* m_pTitle;
    int m_nIndex;
    // The end labels: minimum and maximum / 1000 of shutter and long
    // integration (the strobe shares the shutter's range).
    const char* m_pShutterMin;
    const char* m_pShutterMax;
    const char* m_pLongMin;
    bool m_bFrameTime;
    // The window's ends: last start column, last end column, last line.
    const char* m_pLeftMax;
    const char* m_pRightMax;
    const char* m_pBottomMax;
    // The gains' ends ("%2.0f") and the standard first-frame exposure's maximum.
    const char* m_pGainMin;
    const char* m_pGainMax;
    const char* m_pPreStandardMax;
    bool m_bTwoTaps;           // tap mode and the second tap offered
    bool m_bFlatField;         // "FFC" offered
    bool m_bFlatFieldWithLut;  // "FFC+LUT1" offered
};

// The models' ranges and titles as the camera family's documents give them.
const ModelCase MODELS[] = {
    {"VKR-T1", "127.0.153.10", "VKR-T1 Camera Configuration Utility", 5, "140", "500", "420", true,
     "3999", "4000", "2672", " 6", "36", "655320", true, true, true},
    {"VKR-S1", "127.0.153.11", "VKR-S1 Camera Configuration Utility", 15, "100", "500", "70", false,
     "1383", "1384", "1032", " 6", "30", "655350", false, true, false},
    {"VKR-T2", "127.0.153.12", "VKR-T2 Camera Configuration Utility", 17, "620", "655", "680", true,
     "4871", "4872", "3248", " 6", "36", "655320", true, true, true},
    {"VKR-R1", "127.0.153.13", "QNB-A Camera Configuration Utility", 1, "100", "500", "30", false,
     "999", "1000", "1000", " 0", "36", "655320", true, false, false},
    {"VKR-R4", "127.0.153.14", "VKR-R4 Camera Configuration Utility", 16, "100", "500", "70", false,
     "1623", "1624", "1220", " 6", "30", "655350", false, true, false},
    {"VKR-R2", "127.0.153.15", "QNB-B Camera Configuration Utility", 2, "50", "500", "70", true,
     "1599", "1600", "1200", " 6", "30", "655320", true, true, true},
    {"VKR-R3", "127.0.153.16", "QNB-C Camera Configuration Utility", 3, "50", "500", "70", true,
     "1919", "1920", "1080", " 6", "30", "655320", true, true, true},
    {"VKR-S2", "127.0.153.17", "QNB-D Camera Configuration Utility", 4, "70", "500", "120", true,
     "2047", "2048", "2048", " 6", "30", "655320", true, true, true},
    {"VKR-Q1", "127.0.153.18", "VKR-Q2 Camera Configuration Utility", 7, "50", "500", "10", false,
     "639", "640", "480", " 6", "30", "655320", false, false, false},
    {"VKR-Q2", "127.0.153.19", "VKR-Q2 Camera Configuration Utility", 8, "50", "500", "10", false,
     "639", "640", "480", " 6", "30", "655320", true, false, false},
};

QString Label(QWidget* root, int id) {
    auto* label = KvFindControl<QLabel>(root, id);
    return label ? label->text() : QStringLiteral("<no label %1>").arg(id);
}

class ModelPageTest : public ::testing::TestWithParam<ModelCase> {};

}  // namespace

TEST_P(ModelPageTest, ShowsTheModelsTabsAndLimits) {
    const ModelCase& model = GetParam();
    KovraConfiguratorBench bench(model.m_pAddress, model.m_pModel);
    ASSERT_NE(bench.m_pCamera, nullptr);
    KvExternalProgramPage* page = bench.Open();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(bench.m_pApp->GetSheet()->GetActivePage(), page);
    EXPECT_TRUE(bench.m_Boxes.Shown().empty());

    EXPECT_EQ(page->Record().m_sTitle, model.m_pTitle);
    EXPECT_EQ(page->Record().m_nIndex, model.m_nIndex);
    // Every model gets every panel; what it lacks is greyed on the panel.
    EXPECT_EQ(page->TabCaptions(),
              (QStringList{"AOI", "Video Amp", "Exposure", "Strobe", "Auto Iris", "Trigger"}));
    EXPECT_EQ(page->CommonTabCaptions(),
              (QStringList{"Pixel Format", "Temperature", "Workspace", "Miscellaneous"}));

    using R = KovraValueRow;
    EXPECT_EQ(Label(page, CTabExposure::ID_SHUTTER + R::MIN_LABEL), model.m_pShutterMin);
    EXPECT_EQ(Label(page, CTabExposure::ID_SHUTTER + R::MAX_LABEL), model.m_pShutterMax);
    EXPECT_EQ(Label(page, CTabExposure::ID_LONG_INTEGRATION + R::MIN_LABEL), model.m_pLongMin);
    EXPECT_EQ(Label(page, CTabExposure::ID_LONG_INTEGRATION + R::MAX_LABEL), "10");
    EXPECT_EQ(Label(page, CTabExposure::ID_FRAME_RATE + R::MIN_LABEL), "2");
    EXPECT_EQ(Label(page, CTabExposure::ID_FRAME_RATE + R::MAX_LABEL), "3000");

    using A = CTabAOI;
    EXPECT_EQ(Label(page, A::ID_HORIZONTAL + A::START + R::MIN_LABEL), "1");
    EXPECT_EQ(Label(page, A::ID_HORIZONTAL + A::START + R::MAX_LABEL), model.m_pLeftMax);
    EXPECT_EQ(Label(page, A::ID_HORIZONTAL + A::END + R::MIN_LABEL), "2");
    EXPECT_EQ(Label(page, A::ID_HORIZONTAL + A::END + R::MAX_LABEL), model.m_pRightMax);
    EXPECT_EQ(Label(page, A::ID_VERTICAL + A::START + R::MAX_LABEL), model.m_pBottomMax);
    EXPECT_EQ(Label(page, A::ID_VERTICAL + A::END + R::MAX_LABEL), model.m_pBottomMax);
    EXPECT_EQ(Label(page, CTabStrobe::ID_STROBE + R::MIN_LABEL), model.m_pShutterMin);
    EXPECT_EQ(Label(page, CTabStrobe::ID_STROBE + R::MAX_LABEL), model.m_pShutterMax);
    EXPECT_EQ(Label(page, CTabTrigger::ID_DURATION + R::MIN_LABEL), "1");
    EXPECT_EQ(Label(page, CTabTrigger::ID_DURATION + R::MAX_LABEL), "CONT");
    EXPECT_EQ(Label(page, CTabTrigger::ID_PRE_STANDARD + R::MAX_LABEL), model.m_pPreStandardMax);
    EXPECT_EQ(Label(page, CTabVidAmpl::ID_OFFSET1 + R::MIN_LABEL), "0");
    EXPECT_EQ(Label(page, CTabVidAmpl::ID_OFFSET1 + R::MAX_LABEL), "255");
    EXPECT_EQ(Label(page, CTabIris::ID_IRIS + R::MIN_LABEL), "1");
    EXPECT_EQ(Label(page, CTabIris::ID_IRIS + R::MAX_LABEL), "255");
    for (int gain : {CTabVidAmpl::ID_GAIN1, CTabVidAmpl::ID_GAIN2}) {
        EXPECT_EQ(Label(page, gain + KovraGainRow::MIN_LABEL), model.m_pGainMin);
        EXPECT_EQ(Label(page, gain + KovraGainRow::MAX_LABEL), model.m_pGainMax);
    }
    EXPECT_EQ(KvIsEnabled(page, CTabPixFormat::ID_TAPS + 1), model.m_bTwoTaps);
    EXPECT_EQ(KvIsEnabled(page, CTabVidAmpl::ID_GAIN2 + KovraGainRow::SLIDER), model.m_bTwoTaps);
    EXPECT_EQ(KvIsEnabled(page, CTabMisc::ID_LUT_FFC + CTabMisc::CHOICE_FFC), model.m_bFlatField);
    EXPECT_EQ(KvIsEnabled(page, CTabMisc::ID_LUT_FFC + CTabMisc::CHOICE_FFC_LUT1),
              model.m_bFlatFieldWithLut);

    // The frame time is offered only by a camera that reports one, and only
    // while the frame rate is under control.
    KvFindControl<QAbstractButton>(page, CTabExposure::ID_FRAME_RATE + R::CHECK)->click();
    KvPumpEvents();
    EXPECT_TRUE(bench.CameraSettings().m_bFrameRateControl);
    EXPECT_EQ(KvIsEnabled(page, CTabExposure::ID_FRAME_TIME + R::EDIT), model.m_bFrameTime);
    EXPECT_TRUE(KvIsEnabled(page, CTabExposure::ID_FRAME_RATE + R::EDIT));
    if (!model.m_bFrameTime) {
        // A camera without a frame time shows the time its rate gives.
        const int64_t rate = bench.CameraSettings().m_nFrameRate;
        EXPECT_EQ(KvFindControl<QLineEdit>(page, CTabExposure::ID_FRAME_TIME + R::EDIT)->text(),
                  QString::number(1000000 / rate));
    }
}

INSTANTIATE_TEST_SUITE_P(TenModels, ModelPageTest, ::testing::ValuesIn(MODELS),
                         [](const ::testing::TestParamInfo<ModelCase>& param) {
                             std::string name = param.param.m_pModel;
                             name.erase(name.find('-'), 1);
                             return name;
                         });

TEST(KvExternalProgramPage, StatusLinePollsWhileTriggeredInFastMode) {
    KovraConfiguratorBench bench("127.0.153.25", "VKR-R2");
    KvExternalProgramPage* page = bench.Open();
    ASSERT_NE(page, nullptr);
    const auto type = [&](const char* line) {
        ASSERT_TRUE(KvType(page->Terminal(), CTerminal::ID_COMMAND, QString::fromLatin1(line)));
        emit KvFindControl<QLineEdit>(page->Terminal(), CTerminal::ID_COMMAND)->returnPressed();
        KvPumpEvents();
    };
    using P = KvExternalProgramPage;
    EXPECT_FALSE(page->IsTimerActive(P::TIMER_SPEED));
    EXPECT_FALSE(page->IsTimerActive(P::TIMER_EXPOSURE));

    // Camera-control trigger in fast mode: speed and exposure every 1.5 s.
    type("str cc f");
    ASSERT_TRUE(page->IsTimerActive(P::TIMER_SPEED));
    ASSERT_TRUE(page->IsTimerActive(P::TIMER_EXPOSURE));
    EXPECT_EQ(page->findChild<QTimer*>(QStringLiteral("timer9871"))->interval(), 1500);
    EXPECT_EQ(page->findChild<QTimer*>(QStringLiteral("timer9870"))->interval(), 1500);
    EXPECT_TRUE(KvPumpUntil([&] {
        return page->StatusSpeedText().startsWith(QStringLiteral("Speed: ")) &&
               page->StatusExposureText().startsWith(QStringLiteral("Exposure: "));
    })) << page->StatusSpeedText().toStdString();
    // The polls stay out of the terminal.
    EXPECT_FALSE(page->Terminal()->OutputText().contains(QStringLiteral("gcs")));

    // Standard mode: only writes refresh the status line.
    type("str cc s");
    EXPECT_FALSE(page->IsTimerActive(P::TIMER_SPEED));
    EXPECT_FALSE(page->IsTimerActive(P::TIMER_EXPOSURE));
}

// However small the user makes the window, every tab of both rows stays in
// sight: none hides behind scroll arrows.
TEST(KvExternalProgramPage, EveryTabIsInSightAtTheSmallestSize) {
    KovraConfiguratorBench bench("127.0.153.27", "VKR-T1");
    KvExternalProgramPage* page = bench.Open();
    ASSERT_NE(page, nullptr);
    QWidget* window = page->window();
    window->show();
    KvPumpEvents();
    window->resize(window->minimumSizeHint());
    KvPumpEvents();
    const QList<QTabWidget*> rows = page->findChildren<QTabWidget*>();
    ASSERT_EQ(rows.size(), 2);
    for (QTabWidget* tabs : rows) {
        const QTabBar* bar = tabs->tabBar();
        for (int i = 0; i < bar->count(); ++i) {
            EXPECT_TRUE(bar->rect().contains(bar->tabRect(i)))
                << bar->tabText(i).toStdString() << " at " << bar->tabRect(i).x() << "+"
                << bar->tabRect(i).width() << " in a bar of " << bar->width();
        }
    }
}

TEST(KvExternalProgramPage, StaysClosedWithoutACamera) {
    KovraConfiguratorBench bench("127.0.153.26", "VKR-Q1");
    bench.m_pApp->DeleteDeviceSet();
    EXPECT_FALSE(bench.m_pApp->ShowPage(KvPageRole::Configurator));
    EXPECT_TRUE(bench.m_Boxes.Shown().empty());
}

// A multicast slave may not use the camera's console, and the GenICam node
// tree holds no camera of the family: the page says so and stays closed,
// before it builds anything or listens to the camera.
TEST(KvExternalProgramPage, RefusesAMulticastSlave) {
    KovraBenchSetup setup;
    setup.m_bMulticastSlave = true;
    KovraConfiguratorBench bench("127.0.162.30", "VKR-Q1", {}, setup);
    ASSERT_NE(bench.m_pApp->GetDeviceSet(), nullptr);
    EXPECT_FALSE(bench.m_pApp->ShowPage(KvPageRole::Configurator));
    ASSERT_EQ(bench.m_Boxes.Shown().size(), 1u);
    EXPECT_EQ(bench.m_Boxes.Shown()[0].m_sText.str(),
              "Kovra Configurator can not work in Multicast Slave mode!");
    EXPECT_EQ(bench.Page()->Terminal(), nullptr);
}

TEST(KvExternalProgramPage, RefusesTheGenICamMode) {
    KovraBenchSetup setup;
    setup.m_bConnectionPage = true;
    KovraConfiguratorBench bench("127.0.162.31", "VKR-Q1", {}, setup);
    // Chosen on the connection page while the configurator's pages are still
    // in the sheet.
    auto* genicam = KvFindControl<QAbstractButton>(bench.m_pApp->GetPage(KvPageRole::Connection),
                                                   KvDeviceDlg::ID_USE_GENICAM);
    ASSERT_NE(genicam, nullptr);
    genicam->setChecked(true);
    EXPECT_FALSE(bench.m_pApp->ShowPage(KvPageRole::Configurator));
    ASSERT_EQ(bench.m_Boxes.Shown().size(), 1u);
    EXPECT_EQ(bench.m_Boxes.Shown()[0].m_sText.str(),
              "Kovra Configurator can not work in Gen<I>Cam mode");
    EXPECT_EQ(bench.Page()->Terminal(), nullptr);
}

// The "Trigger" tab: the trigger source with the I/O program it needs on the
// device, the mode with the status polling it starts, and a first-frame
// exposure the camera refuses, reported and undone.
#include <gtest/gtest.h>

#include "CTabTrigger.h"
#include "KovraConfiguratorBench.h"
#include "KovraValueRow.h"
#include "SimIoBlocks.h"

namespace {

using T = CTabTrigger;
using R = KovraValueRow;

int64_t GpioProgram(KovraConfiguratorBench& bench) {
    int64_t program = -1;
    EXPECT_EQ(bench.m_pCamera->GetParameter(KvString("Kovra GPIO Program"), program), KvCode::OK);
    return program;
}

}  // namespace

TEST(CTabTrigger, SourceReachesTheCameraWithTheDevicesProgram) {
    KovraConfiguratorBench bench("127.0.161.5", "VKR-R2");
    KvExternalProgramPage* page = bench.Open();
    ASSERT_NE(page, nullptr);

    // External through the encoder delay: program 2, whose output line reads
    // the counter's inverted equal signal.
    KovraClick(page, T::ID_DELAY + 2);    // "Encoder"
    KovraClick(page, T::ID_TRIGGER + 2);  // "External"
    EXPECT_EQ(bench.CameraSettings().m_eTriggerSource, KovraTriggerSource::External);
    EXPECT_EQ(GpioProgram(bench), 2);
    EXPECT_NE(bench.m_Sim.IoBlocks().Program().find("Q0 = !I2\r\n"), std::string::npos)
        << bench.m_Sim.IoBlocks().Program();

    // The camera-control line needs no routing: program 0.
    KovraClick(page, T::ID_TRIGGER + 1);  // "CC"
    EXPECT_EQ(bench.CameraSettings().m_eTriggerSource, KovraTriggerSource::CC);
    EXPECT_EQ(GpioProgram(bench), 0);
    EXPECT_NE(bench.m_Sim.IoBlocks().Program().find("Q0 = I7\r\n"), std::string::npos)
        << bench.m_Sim.IoBlocks().Program();

    // Fast mode under a trigger: the status line is polled.
    EXPECT_FALSE(page->IsTimerActive(KvExternalProgramPage::TIMER_SPEED));
    KovraClick(page, T::ID_MODE + 1);
    EXPECT_EQ(bench.CameraSettings().m_eTriggerMode, KovraTriggerMode::Fast);
    EXPECT_TRUE(page->IsTimerActive(KvExternalProgramPage::TIMER_SPEED));
    KovraClick(page, T::ID_EDGE + 1);  // "Falling Edge"
    EXPECT_FALSE(bench.CameraSettings().m_bTriggerRisingEdge);
    KovraClick(page, T::ID_EXPOSURE + 1);  // "Pulse Width"
    EXPECT_TRUE(bench.CameraSettings().m_bPulseWidthControl);

    KovraEnter(page, T::ID_DURATION + R::EDIT, QStringLiteral("12"));
    EXPECT_EQ(bench.CameraSettings().m_nTriggerDuration, 12);
    KovraEnter(page, T::ID_PRE_STANDARD + R::EDIT, QStringLiteral("2500"));
    EXPECT_EQ(bench.CameraSettings().m_nPreExposureStandard, 2500);
    EXPECT_EQ(KovraText(page, T::ID_PRE_STANDARD + R::TEXT), "2.50 msec");
    EXPECT_TRUE(page->ErrorText().isEmpty()) << page->ErrorText().toStdString();
}

TEST(CTabTrigger, FirstFrameExposureTheCameraRefusesIsReportedAndUndone) {
    // The object's model allows a longer first frame than the camera.
    KovraConfiguratorBench bench("127.0.161.6", "VKR-Q1", "VKR-S1");
    KvExternalProgramPage* page = bench.Open();
    ASSERT_NE(page, nullptr);
    const int64_t before = bench.CameraSettings().m_nPreExposureStandard;

    KovraEnter(page, T::ID_PRE_STANDARD + R::EDIT, QStringLiteral("655340"));
    EXPECT_EQ(bench.CameraSettings().m_nPreExposureStandard, before);
    EXPECT_EQ(KovraText(page, T::ID_PRE_STANDARD + R::EDIT), QString::number(before));
    EXPECT_TRUE(KvPumpUntil([&] { return !page->ErrorText().isEmpty(); }));
}

// The "Strobe" tab: the strobe switched on at a position reaches the camera;
// a position the camera refuses is reported and undone.
#include <gtest/gtest.h>

#include "CTabStrobe.h"
#include "CTerminal.h"
#include "KovraConfiguratorBench.h"
#include "KovraValueRow.h"

using R = KovraValueRow;

TEST(CTabStrobe, PositionReachesTheCamera) {
    KovraConfiguratorBench bench("127.0.161.7", "VKR-Q1");
    KvExternalProgramPage* page = bench.Open();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(KvIsEnabled(page, CTabStrobe::ID_STROBE + R::EDIT));

    KovraClick(page, CTabStrobe::ID_STROBE + R::CHECK);
    KovraEnter(page, CTabStrobe::ID_STROBE + R::EDIT, QStringLiteral("2000"));
    EXPECT_TRUE(bench.CameraSettings().m_bStrobeOn);
    EXPECT_EQ(bench.CameraSettings().m_nStrobePosition, 2000);
    EXPECT_EQ(KovraText(page, CTabStrobe::ID_STROBE + R::TEXT), "  2.00mSec");

    KovraEnter(page, CTabStrobe::ID_STROBE + R::EDIT, QStringLiteral("49"));
    ASSERT_FALSE(bench.m_Boxes.Shown().empty());
    EXPECT_EQ(bench.m_Boxes.Shown().back().m_sText.str(),
              "You must enter a number between 50 and 500000");
    EXPECT_EQ(bench.CameraSettings().m_nStrobePosition, 2000);
}

TEST(CTabStrobe, PositionTheCameraRefusesIsReportedAndUndone) {
    // The small model's object on a camera whose strobe starts later.
    KovraConfiguratorBench bench("127.0.161.8", "VKR-T2", "VKR-Q1");
    KvExternalProgramPage* page = bench.Open();
    ASSERT_NE(page, nullptr);
    // The strobe on at a position both models take, typed on the camera's console.
    ASSERT_TRUE(KvType(page->Terminal(), CTerminal::ID_COMMAND, QStringLiteral("ssp 1000")));
    emit KvFindControl<QLineEdit>(page->Terminal(), CTerminal::ID_COMMAND)->returnPressed();
    ASSERT_EQ(bench.CameraSettings().m_nStrobePosition, 1000);
    ASSERT_EQ(KovraText(page, CTabStrobe::ID_STROBE + R::EDIT), "1000");

    KovraEnter(page, CTabStrobe::ID_STROBE + R::EDIT, QStringLiteral("100"));
    EXPECT_EQ(bench.CameraSettings().m_nStrobePosition, 1000);
    EXPECT_EQ(KovraText(page, CTabStrobe::ID_STROBE + R::EDIT), "1000");
    EXPECT_TRUE(KvPumpUntil([&] { return !page->ErrorText().isEmpty(); }));
}

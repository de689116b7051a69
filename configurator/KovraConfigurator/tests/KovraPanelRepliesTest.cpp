// The camera's answers to queries typed in the terminal reach the panels
// that show the same settings, after the camera changed them on its own (a
// power cycle into a user set the panels never saw).
#include <gtest/gtest.h>

#include "CTabAOI.h"
#include "CTabMisc.h"
#include "CTabVidAmpl.h"
#include "CTerminal.h"
#include "KovraConfiguratorBench.h"
#include "KovraGainRow.h"
#include "KovraValueRow.h"

namespace {

using R = KovraValueRow;

void Type(KvExternalProgramPage* page, const char* line) {
    ASSERT_TRUE(KvType(page->Terminal(), CTerminal::ID_COMMAND, QString::fromLatin1(line)));
    emit KvFindControl<QLineEdit>(page->Terminal(), CTerminal::ID_COMMAND)->returnPressed();
    KvPumpEvents();
}

}  // namespace

TEST(KovraPanel, QueriesTypedInTheTerminalShowTheCamerasAnswers) {
    KovraConfiguratorBench bench("127.0.161.17", "VKR-R2");
    KvExternalProgramPage* page = bench.Open();
    ASSERT_NE(page, nullptr);
    using A = CTabAOI;

    // User set 2 holds a window, an offset, a gain and a table, and the
    // camera boots with it; the working settings go back to what they were.
    const auto setUp = [&](const QString& end, const QString& offset, const QString& gain,
                           int table) {
        KovraEnter(page, A::ID_HORIZONTAL + A::END + R::EDIT, end);
        KovraEnter(page, CTabVidAmpl::ID_OFFSET1 + R::EDIT, offset);
        KovraEnter(page, CTabVidAmpl::ID_GAIN2 + KovraGainRow::EDIT, gain);
        KovraClick(page, CTabMisc::ID_LUT_FFC + table);
    };
    const auto userSet2 = [&] {
        return bench.m_Sim.WithCamera(
            [](KvSimKovraCamera& camera) { return camera.State().m_Sets[2]; });
    };
    KovraClick(page, A::ID_HORIZONTAL + A::MODE + 1);
    setUp(QStringLiteral("300"), QStringLiteral("40"), QStringLiteral("12.5"), 2);
    Type(page, "stu 2");
    ASSERT_TRUE(KvPumpUntil([&] { return userSet2().m_nWindowRight == 300; }));
    Type(page, "sbf u2");
    ASSERT_TRUE(KvPumpUntil([&] {
        return bench.m_Sim.WithCamera([](KvSimKovraCamera& camera) {
            return camera.State().m_eBootSet;
        }) == KovraBootSet::User2;
    }));
    setUp(QStringLiteral("1600"), QStringLiteral("16"), QStringLiteral("6"), 0);
    ASSERT_EQ(KovraText(page, A::ID_HORIZONTAL + A::END + R::EDIT), "1600");
    bench.m_Sim.WithCamera([](KvSimKovraCamera& camera) { camera.PowerCycle(); });
    ASSERT_EQ(bench.CameraSettings().m_nWindowRight, 300);

    Type(page, "ghm");
    EXPECT_TRUE(KovraChecked(page, A::ID_HORIZONTAL + A::MODE + 1));
    Type(page, "ghw");
    EXPECT_EQ(KovraText(page, A::ID_HORIZONTAL + A::START + R::EDIT), "1");
    EXPECT_EQ(KovraText(page, A::ID_HORIZONTAL + A::END + R::EDIT), "300");
    Type(page, "gao 1");
    EXPECT_EQ(KovraText(page, CTabVidAmpl::ID_OFFSET1 + R::EDIT), "40");
    Type(page, "gag 2");
    EXPECT_EQ(KovraText(page, CTabVidAmpl::ID_GAIN2 + KovraGainRow::EDIT), "12.50");
    Type(page, "glt");
    EXPECT_TRUE(KovraChecked(page, CTabMisc::ID_LUT_FFC + 2));
}

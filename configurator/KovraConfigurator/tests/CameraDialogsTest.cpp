// The three dialogs that work on the camera as a whole, against the
// simulated camera: its information, its defective pixels, and its reset.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTreeWidget>
#include <cstdio>

#include "CCamInfo.h"
#include "CDefectMap.h"
#include "CDlgReset.h"
#include "CTabExposure.h"
#include "CTabMisc.h"
#include "CTerminal.h"
#include "KovraConfiguratorBench.h"
#include "KovraValueRow.h"
#include "KvAppCommands.h"
#include "KvPropertySheet.h"

namespace {

// Turns on KovraGEV's camera reset and information commands and shortens the camera's boot delay
// from the 5000 ms default to 500 ms, so a reset test waits half a second; a caller can pass a
// delay long enough that the camera never boots within the test.
KovraBenchSetup WithCommands(std::chrono::milliseconds bootDelay = std::chrono::milliseconds(500)) {
    KovraBenchSetup setup;
    setup.m_bCameraCommands = true;
    setup.m_CameraBootDelay = bootDelay;
    return setup;
}

// A missing edit gives a text naming its id, for example "<no field 7>", so the comparison fails
// with a readable value instead of dereferencing null.
QString Field(QWidget* dialog, int id) {
    auto* edit = KvFindControl<QLineEdit>(dialog, id);
    return edit ? edit->text() : QStringLiteral("<no field %1>").arg(id);
}

}  // namespace

TEST(CameraDialogs, CamInfoShowsTheCamerasRecordAndVersions) {
    KovraConfiguratorBench bench("127.0.162.10", "VKR-R2", {}, WithCommands());
    // The command is only offered because WithCommands added the camera commands; OnCommand then
    // opens the dialog as a child of the main sheet.
    ASSERT_TRUE(bench.m_pApp->IsCommandAvailable(KvCmd::CAMINFO));
    bench.m_pApp->OnCommand(KvCmd::CAMINFO);
    auto* info = bench.m_pApp->GetSheet()->findChild<CCamInfo*>();
    ASSERT_NE(info, nullptr);
    // What the camera's "gmn", "gmd", "gfv" and "gsv" answer.
    using I = CCamInfo;
    const std::pair<int, const char*> fields[] = {
        {I::ID_MODEL, "VKR-R2-GE-1M"},
        {I::ID_ASSEMBLY, "ASSY 402-R2-01-0001"},
        {I::ID_REVISION, "A01"},
        {I::ID_SERIAL_NUMBER, "182600"},
        {I::ID_DATE, "11/05/24"},
        {I::ID_FIRMWARE, "v2.05"},
        {I::ID_FIRMWARE_CUSTOMER, "CUST 0000"},
        {I::ID_SOFTWARE, "3.12.0"},
        {I::ID_BOOT_LOADER, "BL 1.04"},
        {I::ID_SOFTWARE_CUSTOMER, "CUST 0000"},
    };
    // Each field must carry the camera's text and be read-only, since the dialog only shows the
    // record.
    for (const auto& [id, text] : fields) {
        EXPECT_EQ(Field(info, id), text) << id;
        EXPECT_TRUE(KvFindControl<QLineEdit>(info, id)->isReadOnly()) << id;
    }
}

TEST(CameraDialogs, DefectMapListsThePixelsTheCameraMeasured) {
    // The default setup is enough here: the map opens from the Miscellaneous tab, not through the
    // camera commands.
    KovraConfiguratorBench bench("127.0.162.11", "VKR-R1");
    // The Miscellaneous tab's "Defect Map" button opens it.
    KvExternalProgramPage* page = bench.Open();
    ASSERT_NE(page, nullptr);
    auto* button = KvFindControl<QAbstractButton>(page, CTabMisc::ID_DEFECT_MAP);
    ASSERT_NE(button, nullptr);
    button->click();
    KvPumpEvents();
    auto* dialog = page->findChild<CDefectMap*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Defective Pixels Map");
    auto* list = KvFindControl<QTreeWidget>(dialog, CDefectMap::ID_LIST);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->headerItem()->text(0), "Num");
    EXPECT_EQ(list->headerItem()->text(1), "Column (X)");
    EXPECT_EQ(list->headerItem()->text(2), "Row (Y)");
    EXPECT_EQ(list->columnWidth(0), 60);
    EXPECT_EQ(list->columnWidth(1), 70);
    EXPECT_EQ(list->columnWidth(2), 90);

    // The rows are the camera's own lines "N: X=COLUMN<tab>Y=ROW", in order.
    KvString text;
    // The expected rows are taken from the camera's raw text, so the test follows whatever map the
    // simulated camera holds.
    ASSERT_EQ(bench.m_pCamera->GetParameter(KvString("Defective Pixels Map"), text), KvCode::OK);
    std::vector<QStringList> expected;
    // Each "\r\n" starts a candidate line; lines that do not fit the pattern, such as the title or
    // the prompt, give sscanf fewer than 3 fields and are skipped. For "\r\n1: X=17\tY=230" the
    // row is {"1","17","230"}. The search resumes at at + 2 so the same line end is not found
    // again.
    for (size_t at = text.str().find("\r\n"); at != std::string::npos;
         at = text.str().find("\r\n", at + 2)) {
        int number = 0, column = 0, row = 0;
        if (std::sscanf(text.c_str_ascii() + at + 2, "%d: X=%d\tY=%d", &number, &column, &row) ==
            3) {
            expected.push_back(
                {QString::number(number), QString::number(column), QString::number(row)});
        }
    }
    ASSERT_EQ(expected.size(), 8u) << text.str();
    ASSERT_EQ(list->topLevelItemCount(), 8);
    for (int i = 0; i < 8; ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        EXPECT_EQ((QStringList{item->text(0), item->text(1), item->text(2)}), expected[size_t(i)]);
        EXPECT_EQ(item->textAlignment(1), int(Qt::AlignCenter));
    }
}

TEST(CameraDialogs, ResetWaitsForTheBootAndReadsTheCameraBack) {
    KovraConfiguratorBench bench("127.0.162.12", "VKR-Q2", {}, WithCommands());
    KvExternalProgramPage* page = bench.Open();
    ASSERT_NE(page, nullptr);
    // The shutter is first turned on, away from the factory set, so that the reset has something
    // to undo.
    ASSERT_TRUE(KvType(page->Terminal(), CTerminal::ID_COMMAND, QStringLiteral("sst 2500")));
    emit KvFindControl<QLineEdit>(page->Terminal(), CTerminal::ID_COMMAND)->returnPressed();
    KvPumpEvents();
    ASSERT_TRUE(bench.CameraSettings().m_bShutterOn);
    using R = KovraValueRow;
    auto* shutterCheck = KvFindControl<QAbstractButton>(page, CTabExposure::ID_SHUTTER + R::CHECK);
    ASSERT_TRUE(shutterCheck->isChecked());

    bench.m_pApp->OnCommand(KvCmd::RESET_CAMERA);
    // Once the reset is done the dialog is destroyed; a QPointer turns null then, which is what
    // KvPumpUntil watches, where a raw pointer would dangle.
    QPointer<CDlgReset> dialog = bench.m_pApp->GetSheet()->findChild<CDlgReset*>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(KvClick(dialog, CDlgReset::ID_OK));
    EXPECT_TRUE(dialog->IsWaiting());
    EXPECT_EQ(KvFindControl<QLabel>(dialog, CDlgReset::ID_TEXT)->text(),
              "Rebooting.\nPlease wait...");
    ASSERT_TRUE(KvPumpUntil([&] { return dialog.isNull(); }));
    // No message box means the dialog saw the boot message, not its wait limit.
    EXPECT_TRUE(bench.m_Boxes.Shown().empty());
    EXPECT_TRUE(page->Terminal()->OutputText().contains(QStringLiteral("Boot OK")));

    // The camera booted with its factory set; the camera object and the
    // panels know it.
    EXPECT_FALSE(bench.CameraSettings().m_bShutterOn);
    int64_t shutter = 1;
    EXPECT_EQ(bench.m_pCamera->GetParameter(KvString("Shutter Enable"), shutter), KvCode::OK);
    EXPECT_EQ(shutter, 0);
    EXPECT_FALSE(shutterCheck->isChecked());
}

TEST(CameraDialogs, ResetGivesUpOnACameraThatNeverReportsBack) {
    KovraConfiguratorBench bench("127.0.162.13", "VKR-Q1", {},
                                 WithCommands(std::chrono::minutes(10)));
    bench.m_pApp->OnCommand(KvCmd::RESET_CAMERA);
    QPointer<CDlgReset> dialog = bench.m_pApp->GetSheet()->findChild<CDlgReset*>();
    ASSERT_NE(dialog, nullptr);
    // Ten polls of the camera's console.
    dialog->SetWaitLimit(10 * CDlgReset::POLL_MS);
    ASSERT_TRUE(KvClick(dialog, CDlgReset::ID_OK));
    ASSERT_TRUE(KvPumpUntil([&] { return dialog.isNull(); }));
    // Giving up shows exactly one box with this text.
    ASSERT_EQ(bench.m_Boxes.Shown().size(), 1u);
    EXPECT_EQ(bench.m_Boxes.Shown()[0].m_sText.str(),
              "The camera did not report back after its reset.");
}

// The terminal window beside the panels: typed lines reach the camera, the
// panels follow, scripts run line by line, and the output keeps the last
// hundred lines.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

#include "CTabExposure.h"
#include "CTerminal.h"
#include "KovraConfiguratorBench.h"
#include "KovraValueRow.h"

namespace {

using R = KovraValueRow;

void Type(CTerminal* terminal, const QString& line) {
    ASSERT_TRUE(KvType(terminal, CTerminal::ID_COMMAND, line));
    emit KvFindControl<QLineEdit>(terminal, CTerminal::ID_COMMAND)->returnPressed();
    KvPumpEvents();
}

QString EditText(QWidget* page, int id) {
    return KvFindControl<QLineEdit>(page, id)->text();
}

}  // namespace

TEST(CTerminal, TypedCommandsReachTheCameraAndThePanelsFollow) {
    KovraConfiguratorBench bench("127.0.153.30", "VKR-R2");
    KvExternalProgramPage* page = bench.Open();
    ASSERT_NE(page, nullptr);
    CTerminal* terminal = page->Terminal();

    Type(terminal, QStringLiteral("sst 2500"));
    EXPECT_TRUE(bench.CameraSettings().m_bShutterOn);
    EXPECT_EQ(bench.CameraSettings().m_nShutterTime, 2500);
    EXPECT_EQ(EditText(page, CTabExposure::ID_SHUTTER + R::EDIT), "2500");
    EXPECT_TRUE(
        KvFindControl<QAbstractButton>(page, CTabExposure::ID_SHUTTER + R::CHECK)->isChecked());
    EXPECT_TRUE(terminal->OutputText().contains(QStringLiteral("sst 2500")));
    // The camera object holds what the camera holds, so that a later write
    // starts from it.
    int64_t shutter = 0;
    EXPECT_EQ(bench.m_pCamera->GetParameter(KvString("Shutter Time"), shutter), KvCode::OK);
    EXPECT_EQ(shutter, 2500);

    // A query's answer goes to the status line.
    Type(terminal, QStringLiteral("gce"));
    EXPECT_EQ(page->StatusExposureText(), "Exposure: 2500.00 uSec");

    // A window command is left to the panels: nothing is sent from here.
    const int64_t right = bench.CameraSettings().m_nWindowRight;
    Type(terminal, QStringLiteral("shw 1 800"));
    EXPECT_EQ(bench.CameraSettings().m_nWindowRight, right);
}

TEST(CTerminal, OpenSendsTheScriptsLinesInOrderAndThePanelsFollow) {
    KovraConfiguratorBench bench("127.0.153.31", "VKR-Q2");
    KvExternalProgramPage* page = bench.Open();
    ASSERT_NE(page, nullptr);
    CTerminal* terminal = page->Terminal();

    const QString path = bench.m_Folder.filePath(QStringLiteral("setup.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The second shutter line wins: the lines run in their order.
    file.write("sst 4000\nsli 200\r\nsst 3000\n");
    file.close();

    Type(terminal, QStringLiteral("open ") + path);
    const KovraSettings camera = bench.CameraSettings();
    EXPECT_EQ(camera.m_nShutterTime, 3000);
    EXPECT_TRUE(camera.m_bLongIntegrationOn);
    EXPECT_EQ(camera.m_nLongIntegrationTime, 200);
    EXPECT_EQ(EditText(page, CTabExposure::ID_SHUTTER + R::EDIT), "3000");
    EXPECT_EQ(EditText(page, CTabExposure::ID_LONG_INTEGRATION + R::EDIT), "200");
    const QString output = terminal->OutputText();
    EXPECT_LT(output.indexOf(QStringLiteral("sst 4000")),
              output.indexOf(QStringLiteral("sli 200")));
    EXPECT_LT(output.indexOf(QStringLiteral("sli 200")),
              output.indexOf(QStringLiteral("sst 3000")));

    // "open" without a file name, or with one character, sends nothing.
    for (const char* line : {"open", "open ", "openx"}) {
        const QString before = terminal->OutputText();
        Type(terminal, QString::fromLatin1(line));
        EXPECT_EQ(terminal->OutputText(), before) << line;
    }
}

TEST(CTerminal, OutputKeepsTheLastHundredLines) {
    KovraConfiguratorBench bench("127.0.153.32", "VKR-Q1");
    KvExternalProgramPage* page = bench.Open();
    ASSERT_NE(page, nullptr);
    CTerminal* terminal = page->Terminal();
    for (int i = 1; i <= 150; ++i) {
        terminal->OnConsoleText(KvString("line " + std::to_string(i) + "\r\n"));
    }
    KvPumpEvents();
    const QStringList lines = terminal->OutputText().split(QChar('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 100);
    EXPECT_EQ(lines.front(), "line 51");
    EXPECT_EQ(lines.back(), "line 150");
}

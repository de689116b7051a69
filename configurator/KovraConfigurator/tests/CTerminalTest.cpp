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
#include "KvCameraInterface.h"
#include "KvImageBuffer.h"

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
}

// "shw", "svw", "sdm" and "sbd" are carried out through the camera's
// parameters: the camera takes them, and the camera object, its frame size
// and the grabber follow.
TEST(CTerminal, ImageFormatLinesReachTheCameraThroughItsParameters) {
    KovraConfiguratorBench bench("127.0.162.20", "VKR-R2");
    KvExternalProgramPage* page = bench.Open();
    ASSERT_NE(page, nullptr);
    CTerminal* terminal = page->Terminal();
    Type(terminal, QStringLiteral("shm w"));
    Type(terminal, QStringLiteral("svm w"));
    KvGrabber* grabber = bench.m_pApp->GetDeviceSet()->GetGrabber();
    const auto base = [&](uint32_t id) {
        int64_t value = -1;
        bench.m_pCamera->GetParameter(id, value);
        return value;
    };

    Type(terminal, QStringLiteral("shw 11 810"));
    EXPECT_EQ(bench.CameraSettings().m_nWindowLeft, 11);
    EXPECT_EQ(bench.CameraSettings().m_nWindowRight, 810);
    EXPECT_EQ(base(KvCameraParam::WIDTH), 800);

    Type(terminal, QStringLiteral("svw 5 604"));
    EXPECT_EQ(bench.CameraSettings().m_nWindowTop, 5);
    EXPECT_EQ(bench.CameraSettings().m_nWindowBottom, 604);
    EXPECT_EQ(base(KvCameraParam::HEIGHT), 600);

    ASSERT_TRUE(bench.CameraSettings().m_bDualTap);
    Type(terminal, QStringLiteral("sdm off"));
    EXPECT_FALSE(bench.CameraSettings().m_bDualTap);
    EXPECT_EQ(base(KvCameraParam::TAPS), 1);
    int64_t grabberTaps = 0;
    grabber->GetParameter(KvGrabberParam::TAPS, grabberTaps);
    EXPECT_EQ(grabberTaps, 1);

    Type(terminal, QStringLiteral("sbd 12"));
    EXPECT_EQ(bench.CameraSettings().m_nBitDepth, 12);
    // Twelve-bit grey, in whichever form the grabber packs it.
    EXPECT_EQ(base(KvCameraParam::PIXEL_TYPE) & 0xFFFFF, 0x10003);
    int64_t grabberType = 0;
    grabber->GetParameter(KvGrabberParam::PIXEL_TYPE, grabberType);
    EXPECT_EQ(grabberType, base(KvCameraParam::PIXEL_TYPE));
    EXPECT_TRUE(bench.m_Boxes.Shown().empty());
    EXPECT_TRUE(page->ErrorText().isEmpty()) << page->ErrorText().toStdString();
}

// What the camera would not take changes nothing and is reported in the page.
TEST(CTerminal, ImageFormatLinesTheCameraWouldRefuseChangeNothing) {
    KovraConfiguratorBench bench("127.0.162.21", "VKR-Q1");
    KvExternalProgramPage* page = bench.Open();
    ASSERT_NE(page, nullptr);
    CTerminal* terminal = page->Terminal();
    const KovraSettings before = bench.CameraSettings();
    const struct {
        const char* m_pLine;
        const char* m_pError;
    } cases[] = {
        {"shw 300 20", "shw needs two numbers, the first below the second, from 1 to 640"},
        {"shw 1 641", "shw needs two numbers, the first below the second, from 1 to 640"},
        {"svw 2", "svw needs two numbers, the first not above the second, from 1 to 480"},
        {"sbd 9", "sbd needs 8, 10 or 12"},
        {"sdm yes", "sdm needs \"on\" or \"off\""},
        // A one-tap camera refuses the second tap itself.
        {"sdm on", "\"Taps\" to \"2\" was refused"},
    };
    for (const auto& c : cases) {
        Type(terminal, QString::fromLatin1(c.m_pLine));
        KvPumpEvents();
        EXPECT_TRUE(page->ErrorText().contains(QString::fromLatin1(c.m_pError)))
            << c.m_pLine << ": " << page->ErrorText().toStdString();
        const KovraSettings after = bench.CameraSettings();
        EXPECT_EQ(after.m_nWindowLeft, before.m_nWindowLeft) << c.m_pLine;
        EXPECT_EQ(after.m_nWindowRight, before.m_nWindowRight) << c.m_pLine;
        EXPECT_EQ(after.m_nWindowBottom, before.m_nWindowBottom) << c.m_pLine;
        EXPECT_EQ(after.m_nBitDepth, before.m_nBitDepth) << c.m_pLine;
        EXPECT_FALSE(after.m_bDualTap) << c.m_pLine;
    }
    int64_t taps = 0;
    bench.m_pCamera->GetParameter(KvCameraParam::TAPS, taps);
    EXPECT_EQ(taps, 1);

    // Help only asks, also for these commands.
    Type(terminal, QStringLiteral("h shw"));
    EXPECT_TRUE(terminal->OutputText().contains(QStringLiteral("first and last column")));
}

// A script may change the image format behind the camera object: the read
// back finds it, and the channel's queue is set up for it.
TEST(CTerminal, ScriptThatChangesTheFormatSetsTheQueueUpForIt) {
    KovraConfiguratorBench bench("127.0.162.22", "VKR-Q1");
    KvExternalProgramPage* page = bench.Open();
    ASSERT_NE(page, nullptr);
    DeviceSet* set = bench.m_pApp->GetDeviceSet();
    KvImageBuffer* queue = bench.m_pApp->GetImageBuffer(0);
    ASSERT_EQ(set->SetupBuffer(*queue, 0), KvCode::OK);
    ASSERT_EQ(queue->GetWidth(), 640u);

    const QString path = bench.m_Folder.filePath(QStringLiteral("window.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("shm w\nshw 1 320\n");
    file.close();
    Type(page->Terminal(), QStringLiteral("open ") + path);
    EXPECT_EQ(bench.CameraSettings().m_nWindowRight, 320);
    int64_t width = 0;
    bench.m_pCamera->GetParameter(KvCameraParam::WIDTH, width);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(queue->GetWidth(), 320u);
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

// The camera confirms a reset only once it has booted: the line after "rc"
// waits for that, and the camera is read back afterwards.
TEST(CTerminal, TheAnswerToRcWaitsForTheBootAndTheCameraIsReadBack) {
    KovraBenchSetup setup;
    setup.m_CameraBootDelay = std::chrono::milliseconds(500);
    KovraConfiguratorBench bench("127.0.162.23", "VKR-Q2", {}, setup);
    KvExternalProgramPage* page = bench.Open();
    ASSERT_NE(page, nullptr);
    CTerminal* terminal = page->Terminal();
    Type(terminal, QStringLiteral("sst 2500"));
    ASSERT_TRUE(bench.CameraSettings().m_bShutterOn);

    Type(terminal, QStringLiteral("rc"));
    Type(terminal, QStringLiteral("y"));
    EXPECT_TRUE(terminal->OutputText().contains(QStringLiteral("Boot OK")));
    EXPECT_FALSE(bench.CameraSettings().m_bShutterOn);
    int64_t shutter = 1;
    EXPECT_EQ(bench.m_pCamera->GetParameter(KvString("Shutter Enable"), shutter), KvCode::OK);
    EXPECT_EQ(shutter, 0);
    EXPECT_FALSE(
        KvFindControl<QAbstractButton>(page, CTabExposure::ID_SHUTTER + R::CHECK)->isChecked());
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

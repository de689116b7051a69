// The program as a user starts it from a terminal, and as scripts/demo runs
// it on the offscreen platform against kvsim (127.0.141.8; nothing answers
// at 127.0.141.9).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "SimChildProcess.h"
#include "SimKvsim.h"

TEST(KovraGEV, HelpSaysHowToStartItAndWhereItKeepsItsFiles) {
    int status = -1;
    const std::string text = SimRunProgram({KOVRAGEV_PATH, "--help"}, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(text.rfind("Usage: KovraGEV [options] [CONFIGURATION.xml]\n", 0), 0u) << text;
    EXPECT_NE(text.find("Varkel Inc/Kovra GigEVision Application.ini"), std::string::npos);
    EXPECT_NE(text.find("last_config.xml"), std::string::npos);
}

namespace {

// A settings folder of the test's own, with detection at start-up and the
// connection after it on, as scripts/demo sets them.
class KovraGEVRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_Folder.isValid());
        ASSERT_TRUE(QDir(m_Folder.path()).mkpath("config/Varkel Inc"));
        QFile ini(m_Folder.filePath("config/Varkel Inc/Kovra GigEVision Application.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[General]\nDetectOnStartup=1\nConnectAfterCameraSelection=1\n");
    }

    std::string Run(const std::string& device, int& status) {
        return SimRunProgram(
            {"env", "XDG_CONFIG_HOME=" + Path("config"), "QT_QPA_PLATFORM=offscreen", KOVRAGEV_PATH,
             "--device", device, "--snapshot", Path("out"), "--seconds", "2"},
            status, std::chrono::seconds(90));
    }
    std::string Path(const char* name) const { return m_Folder.filePath(name).toStdString(); }

    QTemporaryDir m_Folder;
};

}  // namespace

TEST_F(KovraGEVRun, ASnapshotRunShowsTheFramesOfTheCameraItFoundAndSaysSo) {
    SimKvsim sim("127.0.141.8", {"--model", "VKR-Q2", "--color"});
    int status = -1;
    const std::string text = Run("127.0.141.8", status);
    EXPECT_EQ(status, 0) << text;
    const QDir out(QString::fromStdString(Path("out")));
    QImage sheet(out.filePath("main-sheet.png"));
    EXPECT_FALSE(sheet.isNull());
    QImage window(out.filePath("display.png"));
    EXPECT_FALSE(window.isNull());
    EXPECT_FALSE(out.entryList({"frame-*.png"}).isEmpty());
    // The configurator page with the live frame beside it: wider than the
    // sheet alone.
    QImage configurator(out.filePath("configurator.png"));
    EXPECT_GT(configurator.width(), sheet.width());
    // And each page of the sheet by its caption.
    for (const char* page : {"Connection", "Acquisition", "Image Saving", "Diagnostic"}) {
        EXPECT_FALSE(QImage(out.filePath(QStringLiteral("page-%1.png").arg(page))).isNull())
            << page;
    }
    QFile statistics(out.filePath("statistics.txt"));
    ASSERT_TRUE(statistics.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(statistics.readAll());
    EXPECT_TRUE(QRegularExpression(R"(Image Count: Valid: 0*[1-9]\d*, Invalid: \d{5}\n)")
                    .match(written)
                    .hasMatch())
        << written.toStdString();
    EXPECT_NE(text.find(written.toStdString()), std::string::npos) << "printed as written";
}

TEST_F(KovraGEVRun, ASnapshotRunWithoutADeviceEndsWithAFailure) {
    int status = -1;
    Run("127.0.141.9", status);
    EXPECT_NE(status, 0);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("out")) + "/main-sheet.png"));
}

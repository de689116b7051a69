// Tessary's pages against kvsim's GigE Vision camera: their order, the
// Image Saving page's list of image ids, the diagnostic test paused by the
// Configure button, and the display flags of the acquisition. Addresses
// 127.0.163.1 to .9.
#include <gtest/gtest.h>

#include <sys/sysinfo.h>
#include <QFileDialog>
#include <QGroupBox>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>

#include "DiagnosticThread.h"
#include "KvAppCommands.h"
#include "KvCameraInterface.h"
#include "KvDiagnosticPage.h"
#include "KvDialogHook.h"
#include "KvFrameSavingDlg.h"
#include "KvGigEVisionDevice.h"
#include "KvImageBuffer.h"
#include "KvPersistentRepository.h"
#include "KvSettings.h"
#include "SimKvsim.h"
#include "TessaryFixture.h"

using S = KvFrameSavingDlg;

namespace {

// Fixture helpers for the Image Saving page and its id-list file, on top of a GigE Vision
// connection.
class TessaryPages : public TessaryFixture {
protected:
    // Tessary connected to kvsim's GigE Vision camera at that address.
    void ConnectGigE(const QString& ip) {
        // Stored before StartApp, because the program reads its settings file when it starts.
        Store("Enable GenAPI", 1);
        StartApp();
        DetectAndConnect(ip);
        ASSERT_NE(m_pApp->GetDeviceSet()->gevDevice(), nullptr);
    }

    KvFrameSavingDlg* SavingPage() const {
        return dynamic_cast<KvFrameSavingDlg*>(m_pApp->GetPage(KvPageRole::ImageSaving));
    }

    // Chooses the list's file in the page's file dialog.
    void ChooseIdFile(const QString& path) {
        KvWhenModal([path](QDialog* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            ASSERT_NE(files, nullptr);
            // The browse button must ask for a file name to save, not a folder to pick.
            EXPECT_EQ(files->acceptMode(), QFileDialog::AcceptSave) << "a file, not a folder";
            files->selectFile(path);
            dialog->accept();
        });
        ASSERT_TRUE(KvClick(SavingPage(), S::ID_BROWSE));
    }

    static QStringList Lines(const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << path.toStdString();
        // Empty parts are skipped, so a trailing newline is not counted as a line.
        return QString::fromLatin1(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
};

}  // namespace

// Runs on the base fixture, because page order needs no device.
TEST_F(TessaryFixture, ItsPagesComeInTheirOrderAndTheDebugPageLastWhenAskedFor) {
    const QStringList withoutDebug{"Connection", "Acquisition", "Image Saving", "Diagnostic"};
    for (const bool debug : {false, true}) {
        // Each pass overwrites the key before a fresh start, so the second run sees only its own
        // value.
        Store("Debug Interface", debug ? 1 : 0);
        StartApp();
        QStringList captions;
        KvPropertySheet* sheet = m_pApp->GetSheet();
        for (int i = 0; i < sheet->GetPageCount(); ++i) {
            captions << sheet->GetPage(i)->GetCaption();
        }
        // With the debug interface on, "Debug" is appended after the four regular pages.
        EXPECT_EQ(captions, debug ? withoutDebug + QStringList{"Debug"} : withoutDebug);
        EndApp();
    }
}

TEST_F(TessaryFixture, TheSavingPageListsImageIdsAndKeepsNothingBetweenRuns) {
    StartApp();
    auto* page = dynamic_cast<KvFrameSavingDlg*>(m_pApp->GetPage(KvPageRole::ImageSaving));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(KvFindControl<QRadioButton>(page, S::ID_TIFF)->text(),
              "T&ext file with acquired image IDs");
    // The ID_TIFF radio carries the image-id text label and is the default format.
    EXPECT_TRUE(KvFindControl<QRadioButton>(page, S::ID_TIFF)->isChecked());
    EXPECT_EQ(page->GetFormat(), KvSavingFormat::ImageIds);
    EXPECT_FALSE(KvFindControl<QGroupBox>(page, S::ID_PADDING_GROUP)->isVisibleTo(page));
    EXPECT_TRUE(KvFindControl<QRadioButton>(page, S::ID_CONTINUOUS)->isChecked());
    EXPECT_EQ(KvFindControl<QLineEdit>(page, S::ID_NUMBER)->text(), "10");
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // Each format sets its own default location: image_id.txt for ids, movie.avi for a movie, and
    // the bare desktop folder for raw frames.
    EXPECT_EQ(KvFindControl<QLineEdit>(page, S::ID_LOCATION)->text(), desktop + "/image_id.txt");
    ASSERT_TRUE(KvClick(page, S::ID_MOVIE));
    EXPECT_EQ(KvFindControl<QLineEdit>(page, S::ID_LOCATION)->text(), desktop + "/movie.avi");
    ASSERT_TRUE(KvClick(page, S::ID_RAW));
    EXPECT_EQ(KvFindControl<QLineEdit>(page, S::ID_LOCATION)->text(), desktop);

    // The run mode and count are changed so there would be something to persist when the app ends.
    ASSERT_TRUE(KvClick(page, S::ID_FIXED));
    ASSERT_TRUE(KvType(page, S::ID_NUMBER, "25"));
    EndApp();
    EXPECT_TRUE(m_Folder.isValid());
    QSettings ini(IniPath(), QSettings::IniFormat);
    // No ini group is named after the page, so nothing chosen on it is written.
    EXPECT_TRUE(ini.childGroups().filter("KvFrameSavingDlg").isEmpty())
        << "locations, number and sequence are not kept";
}

TEST_F(TessaryPages, AFixedRunWritesOneLinePerFrameWithItsImageId) {
    SimKvsim sim("127.0.163.1", {"--gige"});
    ConnectGigE("127.0.163.1");
    ASSERT_TRUE(m_pApp->ShowPage(KvPageRole::ImageSaving));
    const QString list = m_Folder.filePath("ids.txt");
    ChooseIdFile(list);
    EXPECT_EQ(KvFindControl<QLineEdit>(SavingPage(), S::ID_LOCATION)->text(), list);
    ASSERT_TRUE(KvClick(SavingPage(), S::ID_FIXED));
    ASSERT_TRUE(KvType(SavingPage(), S::ID_NUMBER, "6"));
    ASSERT_TRUE(KvClick(SavingPage(), S::ID_START));  // returns when the run ended
    EXPECT_TRUE(Texts().empty()) << LastText();

    const QStringList lines = Lines(list);
    // A fixed run of 6 frames must give exactly six lines.
    ASSERT_EQ(lines.size(), 6) << lines.join('|').toStdString();
    uint32_t previous = 0;
    for (const QString& line : lines) {
        // Each line is an eight-digit id; `previous` starts at 0, so each id must be above zero
        // and above the one before it.
        EXPECT_TRUE(QRegularExpression("^\\d{8}$").match(line).hasMatch()) << line.toStdString();
        EXPECT_GT(line.toUInt(), previous) << "frames in the order taken";
        previous = line.toUInt();
    }
    EXPECT_TRUE(QDir(m_Folder.path()).entryList({"*.tif", "*.raw"}).isEmpty())
        << "no frame files besides the list";

    // A second run replaces the list.
    ASSERT_TRUE(KvType(SavingPage(), S::ID_NUMBER, "2"));
    // A run of 2 leaves 2 lines, not 8, so the file is rewritten rather than appended to.
    ASSERT_TRUE(KvClick(SavingPage(), S::ID_START));
    EXPECT_EQ(Lines(list).size(), 2);
}

TEST_F(TessaryPages, AListThatCannotBeCreatedStopsTheRunBeforeItStarts) {
    SimKvsim sim("127.0.163.2", {"--gige"});
    ConnectGigE("127.0.163.2");
    ASSERT_TRUE(m_pApp->ShowPage(KvPageRole::ImageSaving));
    // The folder does not exist, so the id file cannot be created.
    ChooseIdFile(m_Folder.filePath("missing-folder/ids.txt"));
    ASSERT_TRUE(KvClick(SavingPage(), S::ID_START));
    ASSERT_FALSE(m_Boxes.Shown().empty());
    EXPECT_EQ(m_Boxes.Shown().back().m_sText, "Cannot create id file!");
    EXPECT_EQ(m_Boxes.Shown().back().m_sCaption, "File Error!");
    EXPECT_FALSE(m_pApp->GetDeviceSet()->IsGrabbing(0)) << "nothing was started";
    // Start remains enabled, so the user can choose another file and try again.
    EXPECT_TRUE(KvIsEnabled(SavingPage(), S::ID_START));
}

TEST_F(TessaryPages, TheConfigureButtonPausesARunningDiagnosticTestAndResumesIt) {
    SimKvsim sim("127.0.163.3", {"--gige"});
    ConnectGigE("127.0.163.3");
    ASSERT_TRUE(m_pApp->ShowPage(KvPageRole::Diagnostic));
    auto* page = dynamic_cast<KvDiagnosticPage*>(m_pApp->GetPage(KvPageRole::Diagnostic));
    ASSERT_NE(page, nullptr);
    // The GigE sheet dialog is answered OK for this scope, so Configure runs without blocking on
    // it.
    KvDialogHandlerScope sheet(KV_DIALOG_GIGE_SHEET,
                               [](const KvDialogRequest&) { return KvResult{KvCode::OK}; });
    // Good-image count of the test currently running; a new test restarts it.
    const auto goodImages = [page] {
        return page->Thread().GetCounts().m_Good[DiagnosticCounter::COUNT];
    };

    // Not running: the change starts nothing.
    ASSERT_TRUE(KvClick(m_pApp->GetSheet(), KvCmd::CONFIGURE));
    EXPECT_FALSE(page->IsRunning());

    // Running: paused around the change and started afresh after it.
    ASSERT_TRUE(KvClick(page, KvDiagnosticPage::ID_START));
    // Waiting for 20 good images proves the test is running, so a lower count after Configure
    // shows a fresh test.
    ASSERT_TRUE(KvPumpUntil([&] { return goodImages() >= 20; }));
    ASSERT_TRUE(KvClick(m_pApp->GetSheet(), KvCmd::CONFIGURE));
    EXPECT_TRUE(page->IsRunning());
    EXPECT_LT(goodImages(), 20u) << "the counters of a new test";

    // Queues the user refuses to fit in memory: nothing restarts, the test
    // included.
    struct sysinfo memory {};
    ASSERT_EQ(sysinfo(&memory), 0);
    const size_t frame = m_pApp->GetImageBuffer(0)->GetBufferSize();
    ASSERT_GT(frame, 0u);
    m_pApp->ApplyQueueSettings(
        static_cast<uint32_t>(uint64_t{memory.totalram} * memory.mem_unit / frame + 1), false);
    // Declining the memory question restarts neither acquisition nor the diagnostic test.
    m_Boxes.QueueAnswer(KvID::NO);
    ASSERT_TRUE(KvClick(m_pApp->GetSheet(), KvCmd::CONFIGURE));
    EXPECT_FALSE(page->IsRunning());
    // The queue is set back to four buffers before the app is torn down.
    m_pApp->ApplyQueueSettings(4, false);
}

TEST_F(TessaryPages, TheDisplayTakesTheCamerasOwnFlagsAndWaitsForTheMonitorWhenAsked) {
    SimKvsim sim("127.0.163.4", {"--model", "VKR-Q2", "--color"});
    // With VSync stored on, the display flags include 0x200 on top of the camera's own flags.
    Store("Display VSync", 1);
    Store("ShowTips", 1);
    StartApp();
    DetectAndConnect("127.0.163.4");
    ASSERT_NE(m_pApp->GetDeviceSet()->camera(), nullptr);
    // The colour camera's mosaic flags exactly as it reports them: there is
    // no Bayer interpolation setting to add 0x100 to them.
    int64_t camera = 0;
    ASSERT_EQ(
        m_pApp->GetDeviceSet()->Object().GetParameter(KvCameraParam::CONVERSION_FLAGS, camera), 0u);
    ASSERT_NE(camera, 0) << "a Bayer mosaic";
    EXPECT_EQ(m_pApp->GetConversionFlags(), static_cast<uint32_t>(camera));
    EXPECT_EQ(m_pApp->GetConversionFlags() & 0x100u, 0u);
    EXPECT_EQ(m_pApp->GetDisplayFlags(), static_cast<uint32_t>(camera) | 0x200u);
    // Clearing the setting directly changes GetDisplayFlags on the next call, with no reconnect,
    // so the flags follow the current settings.
    m_pApp->Settings().m_bDisplayVSync = false;
    EXPECT_EQ(m_pApp->GetDisplayFlags(), static_cast<uint32_t>(camera));
}

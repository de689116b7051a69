// Tessary's own build of the application: its settings file, menu, title,
// sheet button and memory manager, and the maker's splash page and about box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QMenuBar>

#include "KvAppCommands.h"
#include "KvConnectionDialogs.h"
#include "KvConnectionRules.h"
#include "KvMakerGuiLibrary.h"
#include "KvSimpleMemoryManager.h"
#include "TessaryFixture.h"

namespace {

// Flattens the menu bar into an outline: each top-level title, then its items indented by two
// spaces, with separators left out. Every top-level action is expected to carry a menu.
QStringList MenuTexts(KvPropertySheet* sheet) {
    QStringList texts;
    for (QAction* menu : sheet->GetMenuBar()->actions()) {
        texts << menu->text();
        for (QAction* item : menu->menu()->actions()) {
            if (!item->isSeparator()) {
                texts << "  " + item->text();
            }
        }
    }
    return texts;
}

}  // namespace

TEST_F(TessaryFixture, ItsSettingsFileHoldsItsOwnKeysAndNotTheCameraProgramsOnes) {
    // One start and end of the app is enough to write the settings file with its default values.
    StartApp();
    EndApp();
    QSettings ini(IniPath(), QSettings::IniFormat);
    ASSERT_TRUE(QFile::exists(IniPath()));
    for (const char* absent :
         {"SaveAdapterAsIndex", "Bayer Interpolation", "Simple Memory Manager Max Count"}) {
        EXPECT_FALSE(ini.contains(absent)) << absent;
    }
    const struct {
        const char* m_pKey;
        int m_nValue;
    } present[] = {{"Memory Threshold", 50}, {"Display VSync", 0},      {"Medium Mode", 0},
                   {"Buffer Queue Size", 4}, {"IgnoreConnectivity", 0}, {"DetectOnStartup", 0}};
    for (const auto& row : present) {
        EXPECT_TRUE(ini.contains(row.m_pKey)) << row.m_pKey;
        // A default of -1 makes a missing key fail the check; it cannot pass by reading as 0.
        EXPECT_EQ(ini.value(row.m_pKey, -1).toInt(), row.m_nValue) << row.m_pKey;
    }
}

TEST_F(TessaryFixture, MediumModeIsReadAndNamedInTheTitleAndTheMemoryManagerIsAlwaysSimple) {
    Store("Medium Mode", 1);
    // "High Memory Manager" is stored as on, yet the test expects the simple manager, and no
    // message box telling of a failed attempt.
    Store("High Memory Manager", 1);
    Store("Memory Threshold", 30);
    StartApp();
    EXPECT_EQ(m_pApp->GetSheet()->windowTitle(), "Tessary - Camera Link Medium Mode");
    EXPECT_EQ(m_pApp->Settings().m_nMemoryThreshold, 30u);
    auto* manager = dynamic_cast<KvSimpleMemoryManager*>(m_pApp->GetMemoryManager());
    ASSERT_NE(manager, nullptr) << "never the High Memory Manager";
    EXPECT_EQ(manager->GetMaxBufferCount(), 1024u);
    EXPECT_TRUE(Texts().empty()) << "no High Memory Manager was tried: " << LastText();
    EndApp();
    // The setting survives the run, and setting it back to 0 restores the plain title.
    EXPECT_EQ(QSettings(IniPath(), QSettings::IniFormat).value("Medium Mode").toInt(), 1);

    Store("Medium Mode", 0);
    StartApp();
    EXPECT_EQ(m_pApp->GetSheet()->windowTitle(), "Tessary");
}

TEST_F(TessaryFixture, ItsMenuAndItsOneSheetButton) {
    StartApp();
    KvPropertySheet* sheet = m_pApp->GetSheet();
    EXPECT_EQ(MenuTexts(sheet), (QStringList{"&File",
                                             "  &New\tCtrl+N",
                                             "  &Open...\tCtrl+O",
                                             "  &Save...\tCtrl+S",
                                             "  Save &As...\tCtrl+V",
                                             "  E&xit",
                                             "&ZE Redeze",
                                             "  &Reset",
                                             "  &Test network connectivity",
                                             "  Re&connect",
                                             "  Sa&ve to flash memory",
                                             "  Pulse &Generators...",
                                             "  &Serial COM port link...",
                                             "  &PLC Control Bits...",
                                             "C&amera",
                                             "  &Reset",
                                             "&Tools",
                                             "  Run &Information Gathering Tool...",
                                             "  Run &Driver Statistics Tool...",
                                             "  Run Driver Installation Tool...",
                                             "  &Options...",
                                             "Help",
                                             "  &About..."}));
    // Each of these commands must exist and be disabled while nothing is connected.
    for (const int id : {32834, 1068, 32846}) {
        ASSERT_NE(KvFindCommand(sheet, id), nullptr) << id;
        EXPECT_FALSE(KvFindCommand(sheet, id)->isEnabled()) << id << ": nothing is connected";
    }
    // The Configure button must be present but disabled. The three ids checked next must have no
    // button on the sheet.
    QPushButton* configure = sheet->GetButton(32821);
    ASSERT_NE(configure, nullptr);
    EXPECT_EQ(configure->text(), "&Configure...");
    EXPECT_FALSE(configure->isEnabled());
    for (const int id : {5001, 999, 1000}) {
        EXPECT_EQ(sheet->GetButton(id), nullptr) << id;
    }
    EXPECT_FALSE(KvFindCommand(sheet, KvCmd::RESET_CAMERA)->isEnabled());
    EXPECT_TRUE(KvFindCommand(sheet, KvCmd::ABOUT)->isEnabled());
}

// The maker's library is installed where FABRIK_ROOT points for every test
// of this executable (it is loaded once and then kept).
class MakerGuiEnvironment : public ::testing::Environment {
public:
    // Runs once before any test. It links the built library into <temp>/Binaries and points
    // FABRIK_ROOT at the temporary folder. m_Root removes the folder when the environment is
    // destroyed, so the folder lasts through every test.
    void SetUp() override {
        ASSERT_TRUE(m_Root.isValid());
        QDir(m_Root.path()).mkpath("Binaries");
        ASSERT_TRUE(QFile::link(MAKER_GUI_PATH, m_Root.filePath("Binaries/libKvMakerGui.so")));
        qputenv("FABRIK_ROOT", m_Root.path().toLocal8Bit());
    }

private:
    QTemporaryDir m_Root;
};
// The variable only exists so that registration runs during static initialization, before the
// tests run.
const auto* const g_MakerGui = ::testing::AddGlobalTestEnvironment(new MakerGuiEnvironment);

TEST(KvMakerGuiLibrary, TheLibraryIsLookedForInTheInstallationsBinariesFolder) {
    const QString root = qEnvironmentVariable("FABRIK_ROOT");
    // Paths with a "64" folder or file name get the 64-bit library name, and a path without one
    // gets the plain name. Without FABRIK_ROOT the result is empty.
    EXPECT_EQ(KvMakerGuiLibraryPath("/opt/kovra/Tessary"), root + "/Binaries/libKvMakerGui.so");
    EXPECT_EQ(KvMakerGuiLibraryPath("/opt/kovra/Tessary64/Tessary"),
              root + "/Binaries/libKvMakerGui64.so");
    EXPECT_EQ(KvMakerGuiLibraryPath("/opt/kovra/Tessary64_Dbg"),
              root + "/Binaries/libKvMakerGui64.so");
    qunsetenv("FABRIK_ROOT");
    EXPECT_EQ(KvMakerGuiLibraryPath("/opt/kovra/Tessary"), "");
    // FABRIK_ROOT is restored because the global environment sets it only once, and later tests
    // still need it.
    qputenv("FABRIK_ROOT", root.toLocal8Bit());
}

TEST_F(TessaryFixture, TheSplashPageAndTheAboutBoxComeFromTheMakersLibrary) {
    StartApp();
    ASSERT_TRUE(KvShowMakerSplashPage());
    // KvPumpUntil runs the event loop until a top-level widget named KvMakerSplashPage is visible.
    EXPECT_TRUE(KvPumpUntil([] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == "KvMakerSplashPage" && w->isVisible()) {
                return true;
            }
        }
        return false;
    }));

    QString shown;
    // The handler answers the next modal dialog: it records the dialog's object name and accepts
    // it, so the trigger returns.
    KvWhenModal([&shown](QDialog* dialog) {
        shown = dialog->objectName();
        dialog->accept();
    });
    ASSERT_TRUE(KvTrigger(m_pApp->GetSheet(), KvCmd::ABOUT));
    EXPECT_EQ(shown, "KvMakerAboutBox");

    // With QL_SKIP_SPLASH the program's own about box.
    qputenv("QL_SKIP_SPLASH", "1");
    shown.clear();
    KvWhenModal([&shown](QDialog* dialog) {
        shown = dialog->objectName() + "|" + dialog->windowTitle();
        dialog->accept();
    });
    ASSERT_TRUE(KvTrigger(m_pApp->GetSheet(), KvCmd::ABOUT));
    // The variable is cleared straight after the trigger, so later tests see the library's about
    // box again.
    qunsetenv("QL_SKIP_SPLASH");
    // The program's own box has an empty object name, so only its title follows the "|".
    EXPECT_EQ(shown, "|About Tessary");
}

// A command port is refused when it equals the data or interrupts port or equals data + 1, the
// port of channel 1. Interrupts are refused on data + 1 but may share the data port. In {0, 6000,
// 0} the equal zeros are not refused. With data at 65535 there is no data + 1 port, so nothing is
// refused.
TEST(TessaryPorts, PortsThatWouldCollideOnTheHostAreRefused) {
    const struct {
        uint16_t m_nCommand, m_nData, m_nInterrupt;
        bool m_bRefused;
    } cases[] = {
        {0, 0, 0, false},           {5000, 6000, 7000, false},  {0, 6000, 0, false},
        {6000, 6000, 7000, true},   // command on the data port
        {7000, 6000, 7000, true},   // command on the interrupt port
        {6001, 6000, 7000, true},   // command on channel 1's port
        {5000, 6000, 6001, true},   // interrupts on channel 1's port
        {5000, 6000, 6000, false},  // interrupts may share the data port
        {0, 65535, 0, false},       // no channel 1 port past the last one
    };
    for (const auto& c : cases) {
        const KvString refusal = KvCheckPortConflict(c.m_nCommand, c.m_nData, c.m_nInterrupt);
        // An empty string means the ports are accepted; any refusal carries the one message
        // checked below.
        EXPECT_EQ(!refusal.IsEmpty(), c.m_bRefused)
            << c.m_nCommand << " " << c.m_nData << " " << c.m_nInterrupt;
        if (c.m_bRefused) {
            EXPECT_EQ(refusal,
                      "One of the selected ports conflict. Please do not select numbers that are "
                      "consecutive or equal to one another.");
        }
    }
}

TEST_F(TessaryFixture, ThePortsDialogRefusesCollidingPortsAndKeepsThePagesValues) {
    StartApp();
    const KvConnectionPageOptions& page = m_pApp->GetOptions().m_ConnectionPage;
    // The dialog is built from the connection page's own labels, note and refusal flag, with all
    // three ports at 0.
    KvStackPortsDialog dialog(0, 0, 0, page.m_PortLabels, page.m_pPortNote,
                              page.m_bRefuseConflictingPorts);
    auto* form = dialog.findChild<QFormLayout*>();
    ASSERT_NE(form, nullptr);
    QStringList labels;
    for (int row = 0; row < 3; ++row) {
        labels << qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::LabelRole)->widget())->text();
    }
    EXPECT_EQ(labels, (QStringList{"Command port", "Data port (channel 0)", "Interrupts port"}));
    // Port 6001 is data + 1 for a data port of 6000, so accept() must refuse the pair.
    KvType(&dialog, KvStackPortsDialog::ID_COMMAND_PORT, "6001");
    KvType(&dialog, KvStackPortsDialog::ID_DATA_PORT, "6000");
    dialog.accept();
    EXPECT_EQ(LastText(),
              "One of the selected ports conflict. Please do not select numbers that are "
              "consecutive or equal to one another.");
    EXPECT_EQ(dialog.result(), QDialog::Rejected) << "the dialog stays open";
    // A refused dialog keeps its old value of 0 and does not take the typed 6001.
    EXPECT_EQ(dialog.GetCommandPort(), 0);
}

// The configuration dialog on the offscreen platform, shown the way the host
// shows a driver's dialog (IpDialogBox with the driver's own procedure) and
// driven by clicking its controls: the driver is the real one, loaded with
// dlopen, its camera kvsim's.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "CaptaluvoDialogIds.h"
#include "CaptaluvoUi.h"
#include "IpCaptureDriver.h"
#include "IpDialog.h"
#include "KvConfig.h"
#include "KvMessageBoxRecorder.h"
#include "KvXMLDocument.h"
#include "SimChildProcess.h"

using namespace std::chrono_literals;

namespace {

// One QApplication serves the whole test binary and is created on first use. The offscreen
// platform must be set before it is constructed, and argc and argv are static because QApplication
// keeps references to them.
QApplication& App() {
    static int argc = 1;
    static char name[] = "CaptaluvoUi_tests";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication app(argc, argv);
    return app;
}

struct Driver {
    Driver() {
        // Each test loads the driver afresh, with RTLD_LOCAL, and resolves its exports by name.
        // The destructor calls AcqClose before unloading, including in a test that never opened
        // the driver.
        m_pHandle = dlopen(CAPTALUVO_PATH, RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(m_pHandle, nullptr) << dlerror();
        m_pOpen = reinterpret_cast<IpAcqOpenFn>(dlsym(m_pHandle, "AcqOpen"));
        m_pClose = reinterpret_cast<IpAcqCloseFn>(dlsym(m_pHandle, "AcqClose"));
        m_pControl = reinterpret_cast<IpAcqControlFn>(dlsym(m_pHandle, "AcqControl"));
        m_pProc = reinterpret_cast<IpDialogProc>(dlsym(m_pHandle, "AcqConfigDlgProc"));
    }
    ~Driver() {
        m_pClose();
        dlclose(m_pHandle);
    }
    void* m_pHandle = nullptr;
    IpAcqOpenFn m_pOpen = nullptr;
    IpAcqCloseFn m_pClose = nullptr;
    IpAcqControlFn m_pControl = nullptr;
    IpDialogProc m_pProc = nullptr;
};

class CaptaluvoConfigWindowTest : public testing::Test {
protected:
    void SetUp() override {
        App();
        // Each run gets a folder named by process id, emptied first so files from an earlier run
        // cannot leak in. The hook handlers are installed per test and removed in TearDown.
        m_Folder =
            std::filesystem::temp_directory_path() / ("captaluvo-ui-" + std::to_string(getpid()));
        std::filesystem::remove_all(m_Folder);
        std::filesystem::create_directories(m_Folder);
        CaptaluvoInstallUi();
    }
    void TearDown() override {
        CaptaluvoRemoveUi();
        std::filesystem::remove_all(m_Folder);
    }

    std::string Path(const std::string& name) const { return (m_Folder / name).string(); }

    // A configuration file of two entries for the same device.
    void WriteConfig(const std::string& name, const std::string& address) {
        KvConfig config;
        // Both entries share the address and camera type and differ only in device name; the names
        // become the two items of the device list.
        for (const char* device : {"Default", "Camera 2"}) {
            config.AddDevice();
            config.SetParameter(KvConfigParam::IP_ADDRESS, KvString("[" + address + "]"));
            config.SetParameter(KvConfigParam::DEVICE_NAME, KvString(device));
            config.SetParameter(KvConfigParam::CAMERA_TYPE, KvString("VKR-Q1"));
        }
        KvXMLDocument doc;
        ASSERT_EQ(doc.CreateDocument("Camera_Interface_Application"), KvCode::OK);
        ASSERT_EQ(config.SaveToXML(doc), KvCode::OK);
        ASSERT_EQ(doc.SaveDocument(Path(name)), KvCode::OK);
    }

    void WriteIni(const std::string& config, const std::string& device) {
        // Writes the ini section from which the driver reads its configuration file and device.
        std::ofstream(Path("host.ini")) << "[Quenlo Technologies RD7040-CL(tm)]\nConfig=" << config
                                        << "\nDevice=" << device << "\n";
    }

    std::string Ini() const {
        std::ifstream file(Path("host.ini"));
        // Returns the whole file, so a test can compare the exact text the driver wrote back.
        return {std::istreambuf_iterator<char>(file), {}};
    }

    // Shows the driver's dialog and runs the steps while it is open; what
    // the driver's procedure ended it with.
    intptr_t ShowDialog(IpDialogProc proc, std::function<void(QDialog&)> steps) {
        // The single-shot timer runs the steps inside the modal loop that IpDialogBox starts,
        // where the driver's dialog is the active modal widget.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            steps(*dialog);
            // A step that left the dialog open fails the test, and closes it.
            if (QApplication::activeModalWidget() == dialog) {
                ADD_FAILURE() << "the dialog is still open";
                // Calls QDialog::done directly, bypassing the procedure, so the modal loop ends
                // and the test can go on.
                dialog->done(-2);
            }
        });
        return IpDialogBox(IP_CONFIG_DIALOG_RESOURCE, nullptr, proc);
    }

    template <typename T>
    static T* Control(QDialog& dialog, int32_t id) {
        // Uses the same "ctl<id>" names the window gives its controls. A missing control fails the
        // test but still returns null, for the caller to check.
        T* control = dialog.findChild<T*>(QStringLiteral("ctl%1").arg(id));
        EXPECT_NE(control, nullptr) << "control " << id;
        return control;
    }

    std::filesystem::path m_Folder;
};

using namespace CaptaluvoDialogIds;

}  // namespace

TEST_F(CaptaluvoConfigWindowTest, OkConfiguresTheDriverAgainAndABadFileKeepsTheDialogOpen) {
    SimChildProcess kvsim;
    // Waits for the simulated camera's "serving" line before the driver tries to connect to that
    // loopback address.
    ASSERT_TRUE(kvsim.Start({KVSIM_PATH, "--address", "127.0.21.13"}));
    ASSERT_TRUE(kvsim.WaitForOutput("serving", 10s));
    WriteConfig("Config.xml", "127.0.21.13");
    WriteIni(Path("Config.xml"), "Camera 2");
    Driver driver;
    std::string ini = Path("host.ini");
    // The driver is pointed at this test's ini and opened, so the dialog starts from Config.xml
    // and device "Camera 2".
    ASSERT_EQ(driver.m_pControl(IpControl::INI_PATH, 0, ini.data()), 0);
    ASSERT_EQ(driver.m_pOpen(), 0);

    KvMessageBoxRecorder boxes;
    // The queued NO answers only the first box, the create-new-file question; later boxes get the
    // recorder's own answers.
    boxes.QueueAnswer(KvID::NO);  // no new file for the one that does not exist
    const intptr_t result = ShowDialog(driver.m_pProc, [&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Quenlo RD7040-CL Configuration");
        auto* file = Control<QLineEdit>(dialog, GRABBER_FILE);
        auto* devices = Control<QComboBox>(dialog, DEVICE);
        ASSERT_TRUE(file && devices);
        EXPECT_EQ(file->text().toStdString(), Path("Config.xml"));
        EXPECT_EQ(Control<QLineEdit>(dialog, CAMERA_FILE)->text(), "TODO");
        ASSERT_EQ(devices->count(), 2);
        EXPECT_EQ(devices->itemText(0), "Default");
        EXPECT_EQ(devices->currentText(), "Camera 2");

        // OK with a missing file: the procedure shows its boxes but does not end the dialog, so
        // the dialog is still the active modal widget.
        file->setText(QString::fromStdString(Path("missing.xml")));
        Control<QPushButton>(dialog, IP_IDOK)->click();
        EXPECT_EQ(QApplication::activeModalWidget(), &dialog);

        // Back to a readable file with the first device; this OK ends the dialog with 0.
        file->setText(QString::fromStdString(Path("Config.xml")));
        devices->setCurrentIndex(0);
        Control<QPushButton>(dialog, IP_IDOK)->click();
    });
    EXPECT_EQ(result, 0);
    const auto shown = boxes.Shown();
    // Three boxes are expected: the load failure and "Invalid configuration!" from the first OK,
    // and the camera-settings question from the second.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].m_sText.str(), "Could not load configuration file " + Path("missing.xml") +
                                          ": File or entry not found. Create new file?");
    EXPECT_EQ(shown[1].m_sText.str(), "Invalid configuration!");
    EXPECT_EQ(shown[1].m_sCaption.str(), "Aluvo RD7040-CL(tm)");
    // The file holds no camera settings: the camera keeps its own (the default answer).
    EXPECT_EQ(shown[2].m_sText.str(), "Could not load camera configuration from " +
                                          Path("Config.xml") + ". Use default config instead? ");
    // Configured again, and still open.
    EXPECT_EQ(driver.m_pControl(IpControl::CAPTURE_WIDTH, 0, nullptr), 640);
    EXPECT_EQ(driver.m_pControl(IpControl::EIGHT_BIT | IpControl::QUERY, 0, nullptr), 0);
}

TEST_F(CaptaluvoConfigWindowTest, AClosedDriverKeepsTheChoiceInTheHostsIniFile) {
    // Only Other.xml is written, the ini names a bare Config.xml, and the driver is never opened.
    WriteConfig("Other.xml", "127.0.21.7");
    WriteIni("Config.xml", "Camera 2");
    Driver driver;
    std::string ini = Path("host.ini");
    ASSERT_EQ(driver.m_pControl(IpControl::INI_PATH, 0, ini.data()), 0);

    intptr_t result = ShowDialog(driver.m_pProc, [&](QDialog& dialog) {
        auto* file = Control<QLineEdit>(dialog, GRABBER_FILE);
        auto* devices = Control<QComboBox>(dialog, DEVICE);
        ASSERT_TRUE(file && devices);
        // Closed, the driver has read nothing yet: its defaults, and a file
        // that cannot be read lists the device "Default" alone.
        EXPECT_EQ(file->text(), "Config.xml");
        ASSERT_EQ(devices->count(), 1);
        EXPECT_EQ(devices->itemText(0), "Default");

        // Queued before the click, so it runs inside the file dialog's own modal loop. It checks
        // the title and the single filter that AskForFile built from the driver's request, then
        // picks Other.xml and accepts.
        QTimer::singleShot(0, [&] {
            auto* browser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(browser, nullptr);
            EXPECT_EQ(browser->windowTitle(), "Browse for a grabber configuration file");
            EXPECT_EQ(browser->nameFilters(), QStringList{"Grabber Configuration File (*.grb)"});
            browser->selectFile(QString::fromStdString(Path("Other.xml")));
            QMetaObject::invokeMethod(browser, "accept", Qt::DirectConnection);
        });
        // Returns only after the file dialog has closed, by which time the procedure has copied
        // the chosen path into the edit.
        Control<QPushButton>(dialog, BROWSE_GRABBER_FILE)->click();
        EXPECT_EQ(file->text().toStdString(), Path("Other.xml"));
        Control<QPushButton>(dialog, IP_IDOK)->click();
    });
    // OK on a closed driver writes the choice into the host's ini: the full path and the device
    // that was selected.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Ini(), "[Quenlo Technologies RD7040-CL(tm)]\nConfig=" + Path("Other.xml") +
                         "\nDevice=Default\n");

    // Cancel goes back to what the dialog found.
    result = ShowDialog(driver.m_pProc, [&](QDialog& dialog) {
        Control<QLineEdit>(dialog, GRABBER_FILE)->setText("Changed.xml");
        // reject() forwards IP_IDCANCEL to the procedure. The procedure ends the dialog with 1 and
        // writes nothing, so the ini keeps the first run's choice.
        dialog.reject();  // the close box
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Ini(), "[Quenlo Technologies RD7040-CL(tm)]\nConfig=" + Path("Other.xml") +
                         "\nDevice=Default\n");
}

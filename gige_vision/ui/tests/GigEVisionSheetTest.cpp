// The device's configuration sheet as ShowDialog opens it through the dialog
// hook, on a device connected to the simulated camera.
#include <QCoreApplication>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QTreeWidget>
#include <cstdlib>

#include "GenICamTab.h"
#include "GigEVisionSheet.h"
#include "GigEVisionTestCamera.h"
#include "KvDialogHook.h"
#include "KvGigEVisionDialogs.h"
#include "KvParameterRepositoryPage.h"
#include "KvSettings.h"
#include "KvToolkitDialogs.h"
#include "KvUiTest.h"

namespace {

// The program's settings in a folder of the test's own.
class SettingsFolder {
public:
    SettingsFolder() {
        // Whether the variable was set at all is kept apart from its text, so the destructor can
        // unset it rather than set it to empty.
        const char* before = std::getenv("XDG_CONFIG_HOME");
        m_bHadBefore = before != nullptr;
        m_sBefore = before ? before : "";
        // m_Folder is declared first, so it exists before this body uses its path and is removed
        // only after the destructor has restored the variable.
        setenv("XDG_CONFIG_HOME", m_Folder.Path("config").c_str(), 1);
    }
    ~SettingsFolder() {
        m_bHadBefore ? setenv("XDG_CONFIG_HOME", m_sBefore.c_str(), 1)
                     : unsetenv("XDG_CONFIG_HOME");
    }
    // Writes the unlock code under the application's name and flushes it, so a sheet opened
    // afterwards reads it.
    void SetUnlock(int64_t code) {
        auto settings = KvOpenSettings(QCoreApplication::applicationName().toStdString());
        settings->SetInt("", KV_GIGE_UNLOCK_KEY, code);
        ASSERT_EQ(settings->Flush(), KvCode::OK);
    }

private:
    TempFolder m_Folder;
    bool m_bHadBefore;
    std::string m_sBefore;
};

class GigEVisionSheetTest : public testing::Test {
protected:
    // The constructor installs the dialog handlers that ShowDialog goes through, and the
    // destructor clears the two GigE Vision handlers again.
    GigEVisionSheetTest() {
        KvInstallToolkitDialogs();
        KvInstallGigEVisionDialogs();
    }
    ~GigEVisionSheetTest() override {
        KvSetDialogHandler(KV_DIALOG_GIGE_SHEET, {});
        KvSetDialogHandler(KV_DIALOG_GENICAM_XML, {});
    }
    void Connect(const char* address) {
        m_pCamera = std::make_unique<GigEVisionTestCamera>(address);
        ASSERT_EQ(m_Device.Connect(m_pCamera->m_Config, 0), KvCode::OK)
            << m_Device.GetInfoString().str();
    }
    // Opens the sheet with ShowDialog, runs look on it, ends it with the
    // button and answers ShowDialog's result.
    KvResult Show(const std::function<void(GigEVisionSheet&)>& look, int button) {
        // The handler runs once ShowDialog has opened the sheet modally. The scope guard rejects
        // the sheet if a failed assertion left it open.
        KvWhenModal([&](QDialog* dialog) {
            // After a failure the dialog is closed, so that the test ends.
            const auto close = qScopeGuard([dialog] {
                if (dialog->isVisible()) {
                    dialog->reject();
                }
            });
            auto* sheet = qobject_cast<GigEVisionSheet*>(dialog);
            ASSERT_NE(sheet, nullptr);
            look(*sheet);
            EXPECT_TRUE(KvClick(sheet, button));
        });
        return m_Device.ShowDialog(nullptr);
    }

    SettingsFolder m_Settings;
    std::unique_ptr<GigEVisionTestCamera> m_pCamera;
    KvGigEVisionDevice m_Device;
};

}  // namespace

TEST_F(GigEVisionSheetTest, ShowDialogOpensTheExplorerInASheetThatOnlyGrows) {
    ASSERT_NO_FATAL_FAILURE(Connect("127.0.142.15"));
    const KvResult cancelled = Show(
        [](GigEVisionSheet& sheet) {
            EXPECT_EQ(sheet.windowTitle(), "Configuration");
            ASSERT_EQ(sheet.GetPageCount(), 1);
            auto* explorer = dynamic_cast<GenICamTab*>(sheet.GetPage(0));
            ASSERT_NE(explorer, nullptr);
            EXPECT_EQ(explorer->GetCaption(), "GenICam Explorer");
            EXPECT_NE(KvFindControl(explorer, GenICamTab::TREE), nullptr);
            EXPECT_TRUE(sheet.isSizeGripEnabled());
            // The minimum size is the opened size, so the sheet can never shrink below it.
            EXPECT_EQ(sheet.minimumSize(), sheet.size()) << "never smaller than it opened";
            EXPECT_EQ(sheet.maximumWidth(), 65535);
            // The maximum height is 660, or the opened height if that is taller. A sheet opened
            // 500 tall can grow to 660; one opened 700 tall stays at 700.
            EXPECT_EQ(sheet.maximumHeight(), std::max(660, sheet.height()));
        },
        KvPropertySheet::ID_CANCEL);
    // Ending the sheet with Cancel makes ShowDialog answer ABORTED.
    EXPECT_EQ(cancelled, KvCode::ABORTED);

    // Enter in a value applies it and leaves the sheet open.
    const KvResult accepted = Show(
        [](GigEVisionSheet& sheet) {
            auto* tree = KvFindControl<QTreeWidget>(sheet.GetPage(0), GenICamTab::TREE);
            const auto found = tree->findItems("Width", Qt::MatchExactly | Qt::MatchRecursive);
            ASSERT_EQ(found.size(), 1);
            tree->setCurrentItem(found.front());
            ASSERT_TRUE(KvType(&sheet, 1054, "320"));
            // Return is sent to the value's control itself. Width must be applied while the sheet
            // stays open, and the later OK then gives OK.
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(KvFindControl(&sheet, 1054), &enter);
            EXPECT_TRUE(sheet.isVisible());
        },
        KvPropertySheet::ID_OK);
    EXPECT_EQ(accepted, KvCode::OK);
    KvString width;
    ASSERT_EQ(m_Device.GetFeature("Width", width), KvCode::OK);
    EXPECT_EQ(width, "320");
}

TEST_F(GigEVisionSheetTest, TheServiceCodeAddsTheDevicesOwnPages) {
    ASSERT_NO_FATAL_FAILURE(Connect("127.0.142.16"));
    const struct {
        int64_t code;  // 0: not in the settings
        int pages;
    } cases[] = {{0, 1}, {41, 1}, {42, 2}};
    for (const auto& c : cases) {
        if (c.code != 0) {
            ASSERT_NO_FATAL_FAILURE(m_Settings.SetUnlock(c.code));
        }
        // ShowDialog's result is ignored; each round only inspects the pages and cancels.
        Show(
            [&](GigEVisionSheet& sheet) {
                ASSERT_EQ(sheet.GetPageCount(), c.pages) << "code " << c.code;
                if (c.pages == 1) {
                    return;
                }
                // The toolkit device's page, with this device's software
                // parameters added to it.
                auto* page = dynamic_cast<KvParameterRepositoryPage*>(sheet.GetPage(1));
                ASSERT_NE(page, nullptr);
                EXPECT_NE(page->GetEditor(m_Device, "Bad Image Passthrough"), nullptr);
                EXPECT_NE(page->GetEditor(m_Device, "GenICam XML Source"), nullptr);
                // The repository page holds this device's own parameters next to a toolkit
                // parameter looked up by name alone.
                EXPECT_NE(page->GetEditor(KvString("Device Name")), nullptr);
            },
            KvPropertySheet::ID_CANCEL);
    }
}

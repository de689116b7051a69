// The toolkit's dialogs as the headless libraries ask for them: a camera's
// sheet with its repository page applied through the camera, the device's
// pages, and the camera list of the registry.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>

#include "KvCameraLink.h"
#include "KvCameraRegistry.h"
#include "KvCameraSelectionDialog.h"
#include "KvDevice.h"
#include "KvGrabber.h"
#include "KvParameterRepositoryPage.h"
#include "KvPropertySheet.h"
#include "KvToolkitDialogs.h"
#include "KvUiTest.h"

namespace {

// A camera whose pages are the base's and which counts its applies.
class Camera : public KvCameraLink {
public:
    explicit Camera(KvGrabber* grabber) : KvCameraLink(grabber, &m_Limits) {}
    // Counts each apply before handing the page on to the base, so the test can tell a sheet
    // closed with OK from one closed with Cancel.
    KvResult OnApply(void* page) override {
        ++m_nApplies;
        return KvCameraLink::OnApply(page);
    }
    KvCameraLimits m_Limits;
    int m_nApplies = 0;
};

// Takes page 0 of the sheet as a repository page and returns its editor for the named parameter.
// The result is null when that page is another kind, so callers assert before typing into it. The
// static_cast expects the dialog to be a KvPropertySheet.
QLineEdit* EditorOf(QDialog* sheet, const char* name) {
    auto* page =
        qobject_cast<KvParameterRepositoryPage*>(static_cast<KvPropertySheet*>(sheet)->GetPage(0));
    return page ? qobject_cast<QLineEdit*>(page->GetEditor(name)) : nullptr;
}

// A creator that builds no camera: the registry entries need one, but this test only lists and
// picks names.
class NoCamera : public KvCameraCreator {
public:
    KvCameraInterface* CreateCamera(KvGrabber*) override { return nullptr; }
};

}  // namespace

TEST(KvToolkitDialogs, ACamerasSheetAppliesItsPagesThroughTheCamera) {
    KvInstallToolkitDialogs();
    KvGrabber grabber;
    Camera camera(&grabber);
    int sheets = 0;
    // The callback plays the user while the sheet is modal: it types 2500 into the exposure editor
    // and presses OK.
    KvWhenModal([&](QDialog* sheet) {
        ++sheets;
        QLineEdit* exposure = EditorOf(sheet, "Exposure Time");
        ASSERT_NE(exposure, nullptr);
        exposure->setText("2500");
        // QLineEdit::setText does not emit textEdited, the signal of a user's edit, so the test
        // emits it by hand.
        emit exposure->textEdited("2500");
        KvClick(sheet, KvPropertySheet::ID_OK);
    });
    ASSERT_EQ(camera.ShowDialog(nullptr), KvCode::OK) << camera.GetInfoString().str();
    EXPECT_EQ(sheets, 1);
    EXPECT_EQ(camera.m_nApplies, 1);
    int64_t exposure = 0;
    camera.GetParameter(KvCameraParam::EXPOSURE_TIME, exposure);
    EXPECT_EQ(exposure, 2500);

    // Cancelled: nothing applied.
    KvWhenModal([](QDialog* sheet) {
        QLineEdit* edit = EditorOf(sheet, "Exposure Time");
        edit->setText("10");
        emit edit->textEdited("10");
        KvClick(sheet, KvPropertySheet::ID_CANCEL);
    });
    // Cancel answers ABORTED, and the exposure must still read the 2500 stored by the first round.
    EXPECT_EQ(camera.ShowDialog(nullptr), KvCode::ABORTED);
    camera.GetParameter(KvCameraParam::EXPOSURE_TIME, exposure);
    EXPECT_EQ(exposure, 2500);
}

TEST(KvToolkitDialogs, TheDevicesPagesGoIntoTheSheetThatAsks) {
    KvInstallToolkitDialogs();
    KvPropertySheet sheet("Configuration");
    KvDevice device;
    ASSERT_EQ(device.AddPropertyPage(&sheet), KvCode::OK);
    ASSERT_EQ(sheet.GetPageCount(), 1);
    auto* page = qobject_cast<KvParameterRepositoryPage*>(sheet.GetPage(0));
    ASSERT_NE(page, nullptr);
    EXPECT_NE(page->GetEditor(device, "Device Name"), nullptr);
}

TEST(KvToolkitDialogs, TheCameraListOffersTheCandidatesAndReturnsTheChoice) {
    KvInstallToolkitDialogs();
    // Static, so the creator stays alive for as long as the registry holds it, up to the
    // RemoveCreator call at the end.
    static NoCamera creator;
    const KvCameraID id = KvMakeCameraID(200, 1);
    // Both names share one camera identifier, so selecting by that identifier offers both.
    KvCameraRegistry::AddCamera({id}, "Dialog Test A", "Varkel Inc", &creator);
    KvCameraRegistry::AddCamera({id}, "Dialog Test B", "Varkel Inc", &creator);
    KvCameraRegistry registry;
    // Making A current first is what the expected preselected row 0 rests on.
    ASSERT_EQ(registry.FindCamera("Dialog Test A"), KvCode::OK);
    QStringList shown;
    int preselected = -1;
    KvWhenModal([&](QDialog* dialog) {
        auto* list = KvFindControl<QListWidget>(dialog, KvCameraSelectionDialog::ID_LIST);
        for (int i = 0; i < list->count(); ++i) {
            shown << list->item(i)->text();
        }
        preselected = list->currentRow();
        list->setCurrentRow(1);
        KvClick(dialog, 1);
    });
    ASSERT_EQ(registry.SelectCamera(nullptr, id), KvCode::OK);
    EXPECT_EQ(shown, (QStringList{"Dialog Test A (Varkel Inc)", "Dialog Test B (Varkel Inc)"}));
    EXPECT_EQ(preselected, 0);
    EXPECT_EQ(registry.GetName(), "Dialog Test B");
    KvCameraRegistry::RemoveCreator(&creator);
}

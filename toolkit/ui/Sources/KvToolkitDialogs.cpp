/*
 * Qt implementations of the toolkit's dialog requests, which KvInstallToolkitDialogs registers one
 * per request kind. Each handler casts the request's untyped pointers (m_pParent, m_pData,
 * m_pObject) to the types its kind implies. Modal dialogs answer OK when accepted and ABORTED
 * otherwise. The page requests add one repository page to a sheet passed as m_pParent. The camera
 * sheet request builds a sheet whose pages are applied through the camera.
 */
#include "KvToolkitDialogs.h"

#include <QWidget>
#include <memory>

#include "KvCameraInterface.h"
#include "KvCameraSelectionDialog.h"
#include "KvDevice.h"
#include "KvDeviceFinderDialog.h"
#include "KvDialogHook.h"
#include "KvParameterRepositoryPage.h"
#include "KvPropertySheet.h"
#include "KvQtText.h"

namespace {

QWidget* ParentOf(const KvDialogRequest& request) {
    return static_cast<QWidget*>(request.m_pParent);
}

// Rejecting, Escape or closing the window all give ABORTED.
KvResult Answer(int dialogResult) {
    return dialogResult == QDialog::Accepted ? KvCode::OK : KvCode::ABORTED;
}

// A camera's sheet: every page goes through the camera's OnApply, so that a
// module with pages of its own reads them itself.
class KvCameraSheet : public KvPropertySheet {
public:
    KvCameraSheet(KvCameraInterface& camera, const QString& title, QWidget* parent)
        : KvPropertySheet(title, parent), m_Camera(camera) {}

protected:
    bool ApplyPage(KvPropertyPage* page) override { return m_Camera.OnApply(page) == KvCode::OK; }

private:
    KvCameraInterface& m_Camera;
};

// m_pData must point to a KvDeviceRecord, and it is written only on OK, so a cancelled selection
// leaves the record unchanged.
KvResult SelectDevice(const KvDialogRequest& request) {
    KvDeviceFinderDialog dialog(KvToQString(request.m_sTitle), ParentOf(request));
    const KvResult answer = Answer(dialog.exec());
    if (answer == KvCode::OK) {
        *static_cast<KvDeviceRecord*>(request.m_pData) = dialog.GetChosen();
    }
    return answer;
}

// The dialog is given the selection, but m_nChosen is written only when the user accepts.
KvResult SelectCamera(const KvDialogRequest& request) {
    auto& selection = *static_cast<KvCameraSelection*>(request.m_pData);
    KvCameraSelectionDialog dialog(selection, ParentOf(request));
    const KvResult answer = Answer(dialog.exec());
    if (answer == KvCode::OK) {
        selection.m_nChosen = dialog.GetChosen();
    }
    return answer;
}

// One page showing a whole repository, owned by the sheet.
KvResult AddRepositoryPage(const KvDialogRequest& request, KvParameterRepository& repository,
                           const QString& caption) {
    // For page requests m_pParent is the sheet rather than a plain widget; the sheet takes
    // ownership of the new page.
    auto* sheet = static_cast<KvPropertySheet*>(request.m_pParent);
    auto page = std::make_unique<KvParameterRepositoryPage>(caption);
    page->AddParameterRepository(repository, {});
    sheet->AddPage(std::move(page));
    return KvCode::OK;
}

KvResult AddDevicePages(const KvDialogRequest& request) {
    return AddRepositoryPage(request, *static_cast<KvDevice*>(request.m_pObject),
                             QObject::tr("Device"));
}

// A camera with no name gets the caption "Camera".
KvResult AddCameraPages(const KvDialogRequest& request) {
    auto* camera = static_cast<KvCameraInterface*>(request.m_pObject);
    KvString name;
    camera->GetParameter(KvCameraParam::CAMERA_NAME, name);
    return AddRepositoryPage(request, *camera,
                             name.IsEmpty() ? QObject::tr("Camera") : KvToQString(name));
}

// Here m_pParent is a page; a page that refuses its values yields REFUSED.
KvResult ApplyCameraPage(const KvDialogRequest& request) {
    auto* page = static_cast<KvPropertyPage*>(request.m_pParent);
    return page->OnApply() ? KvCode::OK : KvCode::REFUSED;
}

KvResult ShowCameraSheet(const KvDialogRequest& request) {
    auto& camera = *static_cast<KvCameraInterface*>(request.m_pObject);
    KvString name;
    camera.GetParameter(KvCameraParam::CAMERA_NAME, name);
    // Example: name "bench-2" gives "bench-2 Configuration"; an empty name gives " Configuration",
    // trimmed to "Configuration".
    const QString title = request.m_sTitle.IsEmpty()
                              ? QObject::tr("%1 Configuration").arg(KvToQString(name)).trimmed()
                              : KvToQString(request.m_sTitle);
    KvCameraSheet sheet(camera, title, ParentOf(request));
    // The camera adds its own pages before the sheet is shown; if it fails, its code is returned
    // and the sheet never opens.
    if (const KvResult r = camera.AddPropertyPage(&sheet); r != KvCode::OK) {
        return r;
    }
    return Answer(sheet.exec());
}

}  // namespace

// Each call replaces the handler for its kind, so a later registration wins.
void KvInstallToolkitDialogs() {
    KvSetDialogHandler(KV_DIALOG_SELECT_DEVICE, SelectDevice);
    KvSetDialogHandler(KV_DIALOG_SELECT_CAMERA, SelectCamera);
    KvSetDialogHandler(KV_DIALOG_DEVICE_PAGES, AddDevicePages);
    KvSetDialogHandler(KV_DIALOG_CAMERA_PAGES, AddCameraPages);
    KvSetDialogHandler(KV_DIALOG_CAMERA_APPLY, ApplyCameraPage);
    KvSetDialogHandler(KV_DIALOG_CAMERA_SHEET, ShowCameraSheet);
}

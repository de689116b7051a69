/*
 * Registers two dialog handlers for a GigE Vision device. One shows a property sheet with a
 * GenICam explorer tab over the device's node map, plus the device's own pages when a settings
 * value unlocks them. The other shows the GenICam XML dialog. Both handlers cast the request's
 * object to the device and its parent to a widget, and report an accepted dialog as OK and
 * anything else as ABORTED.
 */
#include "KvGigEVisionDialogs.h"

#include <QCoreApplication>
#include <memory>

#include "GenICamTab.h"
#include "GenICamXMLDlg.h"
#include "GigEVisionSheet.h"
#include "KvDevice.h"
#include "KvDialogHook.h"
#include "KvGigEVisionDevice.h"
#include "KvParameterRepositoryPage.h"
#include "KvQtText.h"
#include "KvSettings.h"

namespace {

// The request's object must point to a KvGigEVisionDevice; the cast checks nothing.
KvGigEVisionDevice& DeviceOf(const KvDialogRequest& request) {
    return *static_cast<KvGigEVisionDevice*>(request.m_pObject);
}

QWidget* ParentOf(const KvDialogRequest& request) {
    return static_cast<QWidget*>(request.m_pParent);
}

KvResult Answer(int dialogResult) {
    return dialogResult == QDialog::Accepted ? KvCode::OK : KvCode::ABORTED;
}

// Settings are opened under the application name. A missing key reads as 0, so the pages stay
// hidden unless the stored value equals the unlock code.
bool ServiceUnlocked() {
    const auto settings = KvOpenSettings(QCoreApplication::applicationName().toStdString());
    return settings->GetInt("", KV_GIGE_UNLOCK_KEY, 0) == KV_GIGE_UNLOCK_CODE;
}

// The toolkit device's own pages; the first one also shows the device
// object's software parameters.
void AddDevicePages(GigEVisionSheet& sheet, KvGigEVisionDevice& device) {
    // Page count before the call: the pages the device adds start at this index, so an unchanged
    // count means nothing was added.
    const int first = sheet.GetPageCount();
    if (device.GetDevice().AddPropertyPage(&sheet) != KvCode::OK || sheet.GetPageCount() == first) {
        return;
    }
    if (auto* page = dynamic_cast<KvParameterRepositoryPage*>(sheet.GetPage(first))) {
        page->AddParameterRepository(device, KvString());
    }
}

KvResult ShowSheet(const KvDialogRequest& request) {
    KvGigEVisionDevice& device = DeviceOf(request);
    GenApi::CNodeMapRef* map = nullptr;
    // A failure to get the node map is returned as it is, and no sheet is shown.
    if (const KvResult r = device.GetNodeMap(&map); r != KvCode::OK) {
        return r;
    }
    GigEVisionSheet sheet(KvToQString(request.m_sTitle), ParentOf(request));
    sheet.AddPage(std::make_unique<GenICamTab>(*map));
    if (ServiceUnlocked()) {
        AddDevicePages(sheet, device);
    }
    // exec blocks until the sheet closes, and the explorer tab is destroyed with the sheet.
    return Answer(sheet.exec());
}

KvResult ChooseXml(const KvDialogRequest& request) {
    GenICamXMLDlg dialog(DeviceOf(request), ParentOf(request));
    return Answer(dialog.exec());
}

}  // namespace

void KvInstallGigEVisionDialogs() {
    KvSetDialogHandler(KV_DIALOG_GIGE_SHEET, ShowSheet);
    KvSetDialogHandler(KV_DIALOG_GENICAM_XML, ChooseXml);
}

// The configuration dialog's procedure: the configuration file and the
// device in it are chosen, and the driver is configured again with them on
// OK (or with what it had, on Cancel).
#include "CaptaluvoDialogIds.h"
#include "CaptaluvoDriver.h"
#include "IpDialog.h"
#include "KvXMLDocument.h"

namespace {

using namespace CaptaluvoDialogIds;

// The device names of a configuration file; "Default" alone when the file
// cannot be read.
std::vector<KvString> DeviceNames(const KvString& file) {
    KvXMLDocument doc;
    KvConfig config;
    if (doc.LoadDocument(file) != KvCode::OK || config.LoadFromXML(doc) != KvCode::OK ||
        config.GetDeviceCount() == 0) {
        return {KvString("Default")};
    }
    std::vector<KvString> names;
    for (size_t i = 0; i < config.GetDeviceCount(); ++i) {
        config.SetParameter(KvConfigParam::CURRENT_DEVICE, static_cast<int64_t>(i));
        KvString name;
        config.GetParameter(KvConfigParam::DEVICE_NAME, name);
        names.push_back(name);
    }
    return names;
}

void Browse(IpDialogWindow& window, int32_t edit, const char* title, const char* filter,
            const char* pattern, const char* extension) {
    IpFileName request;
    request.m_pOwner = &window;
    request.m_sTitle = title;
    request.m_Filter = {filter, pattern};
    request.m_sDefaultExtension = extension;
    request.m_nFlags = IpFileFlag::PATH_MUST_EXIST | IpFileFlag::FILE_MUST_EXIST;
    request.m_sFile = window.GetItemText(edit);
    if (IpGetOpenFileName(request)) {
        window.SetItemText(edit, request.m_sFile);
    }
}

}  // namespace

intptr_t CaptaluvoDriver::DialogProc(void* handle, uint32_t message, uintptr_t wParam) {
    auto* window = static_cast<IpDialogWindow*>(handle);
    if (!window) {
        return 0;
    }
    if (message == IP_WM_INITDIALOG) {
        window->SetWaitCursor(true);
        m_sDialogDevice = m_sDeviceName;
        m_sDialogConfigFile = m_sConfigFile;
        window->SetItemText(GRABBER_FILE, m_sConfigFile);
        window->SetItemText(CAMERA_FILE, "TODO");
        window->ResetList(DEVICE);
        const std::vector<KvString> names = DeviceNames(m_sConfigFile);
        int32_t selected = 0;
        for (size_t i = 0; i < names.size(); ++i) {
            window->AddListItem(DEVICE, names[i]);
            if (names[i] == m_sDeviceName) {
                selected = static_cast<int32_t>(i);
            }
        }
        window->SetListSelection(DEVICE, selected);
        window->SetWaitCursor(false);
        return 1;
    }
    if (message != IP_WM_COMMAND) {
        return 0;
    }
    switch (static_cast<int32_t>(wParam & 0xFFFF)) {
        case IP_IDOK: {
            const int32_t selected = window->GetListSelection(DEVICE);
            m_sConfigFile = window->GetItemText(GRABBER_FILE);
            m_sDeviceName =
                selected >= 0 ? window->GetListItem(DEVICE, selected) : KvString("Default");
            if (Reconfigure() != KvCode::OK) {
                Message("Invalid configuration!");
                return 1;
            }
            window->EndDialog(0);
            return 1;
        }
        case IP_IDCANCEL:
            m_sDeviceName = m_sDialogDevice;
            m_sConfigFile = m_sDialogConfigFile;
            if (Reconfigure() != KvCode::OK) {
                Message("Could not reload original configuration, please restart Image-Pro");
            }
            window->EndDialog(1);
            return 1;
        case BROWSE_GRABBER_FILE:
            Browse(*window, GRABBER_FILE, "Browse for a grabber configuration file",
                   "Grabber Configuration File (*.grb)", "*.grb", "grb");
            return 1;
        case BROWSE_CAMERA_FILE:
            Browse(*window, CAMERA_FILE, "Browse for a camera configuration file",
                   "Camera Configuration File (*.cam)", "*.cam", "cam");
            return 1;
        default:
            return 0;
    }
}

KvResult CaptaluvoDriver::Reconfigure() {
    // Closed, there is no grabber to configure and opening is the host's
    // call: the choice goes to the host's ini file, which the next open reads.
    if (!m_pGrabber) {
        WriteSettings();
        return KvCode::OK;
    }
    const KvResult result = Configure();
    // A configuration that failed half-way may have taken the camera with
    // it; without one the driver is no longer open.
    m_bOpen = m_pCamera != nullptr;
    return result;
}

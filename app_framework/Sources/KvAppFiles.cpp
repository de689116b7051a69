// The configuration files of KvApp: start-up loading, New, Open, Save, Save
// As and the load shared by Open and the files dropped on the connection page.
#include <QDir>
#include <QFileInfo>
#include <exception>

#include "KvApp.h"
#include "KvAppPage.h"
#include "KvConfigSelectionDialog.h"
#include "KvDeviceDlg.h"
#include "KvFileDialog.h"
#include "KvPropertySheet.h"
#include "KvQtText.h"
#include "KvXMLDocument.h"

namespace {

// Root element that every configuration file must have: OpenConfigurationFile refuses any other
// root, and SaveLocked gives new documents this root.
constexpr const char* ROOT = "Camera_Interface_Application";
// Source name passed with each error this file records.
constexpr const char* SOURCE = "KvApp";

}  // namespace

// A document whose root is another element is refused, so that a foreign XML
// file is never taken apart or written into.
KvResult KvApp::OpenConfigurationFile(KvXMLDocument& doc, const QString& path) {
    // Any failed load result is passed up unchanged, so SaveLocked can treat NOT_FOUND as a cue to
    // create a new document.
    if (const KvResult r = doc.LoadDocument(KvFromQString(path)); r != KvCode::OK) {
        return r;
    }
    KvString root;
    doc.GetElementName(root);
    if (root != ROOT) {
        // The message is stored on doc itself, which is why callers show doc.GetInfoString() after
        // a refusal.
        return doc.SetErrorInfo(
            KvString::Format("%s is not a configuration file: its root element is \"%s\", not "
                             "\"%s\".",
                             path.toStdString().c_str(), root.c_str_ascii(), ROOT)
                .view(),
            KvCode::WRONG_STATE, SOURCE, __LINE__);
    }
    return KvCode::OK;
}

// On success, the current device parameter is reset to 0 when no device named Default is found,
// and the path becomes the current file. On failure the current file is left as it was.
KvResult KvApp::LoadConfig(KvXMLDocument& doc, const QString& path) {
    const KvResult result = mConfig.LoadFromXML(doc);
    if (result == KvCode::OK) {
        if (mConfig.FindDeviceByName("Default") != KvCode::OK) {
            mConfig.SetParameter(KvConfigParam::CURRENT_DEVICE, int64_t{0});
        }
        m_sCurrentFile = path;
    }
    return result;
}

// Returns true without asking when the oldest accepted version is 0.0, or when the document is at
// least that version. Otherwise the user decides. Pairs compare the major number first, so with a
// limit of 2.1 a 2.0 document asks, while 2.1 and 3.0 pass.
bool KvApp::AcceptDocumentVersion(const KvXMLDocument& doc) const {
    const auto [oldestMajor, oldestMinor] = m_Options.m_OldDocumentVersion;
    if (oldestMajor == 0 && oldestMinor == 0) {
        return true;
    }
    // A document that carries no readable version was written before
    // documents carried one, so it is older still.
    uint32_t major = 0, minor = 0;
    doc.GetVersion(major, minor);
    if (std::pair(major, minor) >= std::pair(oldestMajor, oldestMinor)) {
        return true;
    }
    return Message(KvFromQString(m_Options.m_sOldDocumentQuestion),
                   KvMB::YESNO | KvMB::ICONQUESTION) == KvID::YES;
}

// With lastConfiguration set, the file is first parsed into a scratch KvConfig. The user is asked
// about reusing it only when it holds at least one device, and mConfig stays untouched if they
// decline.
void KvApp::LoadStartupFile(const QString& path, bool lastConfiguration) {
    KvXMLDocument doc;
    if (OpenConfigurationFile(doc, path) != KvCode::OK) {
        return;  // a file that is not there or not ours is no reason to bother anyone
    }
    if (lastConfiguration) {
        KvConfig scratch;
        if (scratch.LoadFromXML(doc) != KvCode::OK || scratch.GetDeviceCount() == 0 ||
            Message("Do you want to re-use the most recently used configuration?",
                    KvMB::YESNO | KvMB::ICONQUESTION) != KvID::YES) {
            return;
        }
    }
    if (!AcceptDocumentVersion(doc)) {
        return;
    }
    const KvResult result = LoadConfig(doc, path);
    // A NOT_FOUND result passes without a message; any other failure shows the configuration's
    // error text.
    if (result != KvCode::OK && result != KvCode::NOT_FOUND) {
        Message(mConfig.GetInfoString(), KvMB::OK | KvMB::ICONERROR);
    }
}

// Works only on the connection page and only when devices are configured. It offers to save first,
// then deletes devices until DeleteDevice stops returning OK. It points the current file at the
// last-configuration path with m_bLastConfig set, so the next Save goes through Save As.
void KvApp::OnNew() {
    if (GetPage(KvPageRole::Connection) != m_pSheet->GetActivePage()) {
        Message("Application must be on connection tab to initialize!");
        return;
    }
    if (mConfig.GetDeviceCount() == 0) {
        return;
    }
    const int answer = Message("All your current settings will be lost!\nSave?",
                               KvMB::YESNOCANCEL | KvMB::ICONQUESTION);
    if (answer == KvID::CANCEL) {
        return;
    }
    if (answer == KvID::YES) {
        Save();
    }
    while (mConfig.DeleteDevice() == KvCode::OK) {
    }
    m_bLastConfig = true;
    m_sCurrentFile = m_sLastConfigPath;
    DeleteDeviceSet();
    UpdateMenu();
    if (auto* page = dynamic_cast<KvDeviceDlg*>(GetPage(KvPageRole::Connection))) {
        page->ResetPage();
    }
}

// The path is chosen here and passed to LoadConfigurationFile, which then skips its own dialog.
// After a good load the connection page loads and connects the named camera.
void KvApp::OnOpen() {
    if (GetPage(KvPageRole::Connection) != m_pSheet->GetActivePage()) {
        Message("Application must be on Connection tab to open a new file!");
        return;
    }
    KvFileDialog dialog(KvFileDialog::Mode::Open, m_Settings.m_bIgnoreConnectivity,
                        m_Settings.m_bSaveAdapterAsIndex, m_pSheet.get());
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    m_Settings.m_bIgnoreConnectivity = dialog.GetIgnoreConnectivity();
    KvErrorInterface error;
    KvString name, type;
    // A failed load has told the user why itself.
    if (LoadConfigurationFile(dialog.GetPath(), error, name, type, false) != KvCode::OK) {
        return;
    }
    if (auto* page = dynamic_cast<KvDeviceDlg*>(GetPage(KvPageRole::Connection))) {
        page->LoadAndConnect(name, type);
    }
}

// The outcome is returned and also stored in error. An empty path opens a file dialog, and force
// lets the ignore-connectivity branch run with no device set up. With ignore connectivity on,
// mConfig is not loaded: the user only picks one camera entry from the file, whose name and type
// are returned. Otherwise the whole file replaces mConfig, and the name and type come from its
// parameters.
KvResult KvApp::LoadConfigurationFile(const QString& given, KvErrorInterface& error,
                                      KvString& cameraName, KvString& cameraType, bool force) {
    // Unsaved camera changes are guarded before any dialog opens, so declining returns ABORTED
    // with nothing changed.
    if (m_bConfigModified &&
        Message("Camera configuration has changed, but the changes are not saved!\nContinue "
                "without saving?",
                KvMB::YESNO | KvMB::ICONQUESTION) == KvID::NO) {
        return error.SetErrorInfo("User aborted", KvCode::ABORTED, SOURCE, __LINE__);
    }
    QString path = given;
    if (path.isEmpty()) {
        KvFileDialog dialog(KvFileDialog::Mode::Open, m_Settings.m_bIgnoreConnectivity,
                            m_Settings.m_bSaveAdapterAsIndex, m_pSheet.get(), true);
        if (dialog.exec() != QDialog::Accepted) {
            return error.SetErrorInfo("User aborted", KvCode::ABORTED, SOURCE, __LINE__);
        }
        m_Settings.m_bIgnoreConnectivity = dialog.GetIgnoreConnectivity();
        m_Settings.m_bSaveAdapterAsIndex = dialog.GetSaveAdapterAsIndex();
        UpdateMenu();
        path = dialog.GetPath();
    }
    // Any std::exception thrown while loading is shown to the user and turned into an EXCEPTION
    // result.
    try {
        KvXMLDocument doc;
        if (const KvResult r = OpenConfigurationFile(doc, path); r != KvCode::OK) {
            Message(doc.GetInfoString(), KvMB::OK | KvMB::ICONERROR);
            return error.SetErrorInfo(doc);
        }
        if (!AcceptDocumentVersion(doc)) {
            return error.SetErrorInfo("User aborted", KvCode::ABORTED, SOURCE, __LINE__);
        }
        if (m_Settings.m_bIgnoreConnectivity) {
            if (!force && mConfig.GetDeviceCount() == 0) {
                Message(
                    "You need a currently set-up device in order to load a camera\n"
                    "configuration from a configuration file!");
                return error.SetErrorInfo("Invalid configuration", KvCode::WRONG_STATE, SOURCE,
                                          __LINE__);
            }
            KvConfigSelectionDialog dialog(KvConfigSelectionDialog::ReadEntries(doc),
                                           m_pSheet.get());
            if (dialog.exec() != QDialog::Accepted) {
                return error.SetErrorInfo("User aborted", KvCode::ABORTED, SOURCE, __LINE__);
            }
            cameraName = dialog.GetChosen().m_sName;
            cameraType = dialog.GetChosen().m_sType;
        } else {
            // A refused file leaves the configuration as it was.
            if (LoadConfig(doc, path) != KvCode::OK) {
                Message(mConfig.GetInfoString(), KvMB::OK | KvMB::ICONERROR);
                return error.SetErrorInfo(mConfig);
            }
            mConfig.GetParameter(KvConfigParam::DEVICE_NAME, cameraName);
            mConfig.GetParameter(KvConfigParam::CAMERA_TYPE, cameraType);
        }
        // Only a file that loaded replaces the camera settings that were not
        // saved: a refused one changes nothing, the flag included.
        m_bConfigModified = false;
        m_sCurrentFile = path;
        m_bLastConfig = false;
        return error.SetErrorInfo("", KvCode::OK, SOURCE, __LINE__);
    } catch (const std::exception&) {
        Message("Unexpected exception", KvMB::OK | KvMB::ICONERROR);
        return error.SetErrorInfo("Unexpected exception", KvCode::EXCEPTION, SOURCE, __LINE__);
    }
}

// Goes to Save As when there is no file of its own to write: after New, when no path is set, or
// when the path is the last-configuration file.
KvResult KvApp::Save() {
    if (m_bLastConfig || m_sCurrentFile.isEmpty() || m_sCurrentFile == m_sLastConfigPath) {
        return SaveAs();
    }
    try {
        return SaveLocked();
    } catch (const std::exception&) {
        Message("Unexpected exception", KvMB::OK | KvMB::ICONERROR);
        return KvCode::EXCEPTION;
    }
}

// The existing file is loaded and written into; a missing file starts a new document with ROOT,
// and a file with another root is refused. The first step that fails shows its own error text and
// returns its code. The modified flag is cleared only when every step succeeds.
KvResult KvApp::SaveLocked() {
    KvXMLDocument doc;
    KvResult result = OpenConfigurationFile(doc, m_sCurrentFile);
    if (result == KvCode::NOT_FOUND) {
        result = doc.CreateDocument(ROOT);
    }
    if (result != KvCode::OK) {
        Message(doc.GetInfoString(), KvMB::OK | KvMB::ICONERROR);
        return result;
    }
    // The connection goes into the file as well as the device's settings:
    // the file must bring back what Open and the start-up load from it.
    KvErrorInterface* failed = nullptr;
    // Device settings are written only when a device is configured, and the device set's part only
    // when a set exists.
    if (mConfig.GetDeviceCount() > 0 && (result = mConfig.SaveToXML(doc)) != KvCode::OK) {
        failed = &mConfig;
    } else if (m_pDeviceSet && (result = m_pDeviceSet->SaveToXML(doc)) != KvCode::OK) {
        failed = &m_pDeviceSet->Object();
    } else {
        // Everything the program keeps in the file was written just now.
        doc.SetVersion(KvXMLDocument::VERSION_MAJOR, KvXMLDocument::VERSION_MINOR);
        // Parent folders are created first, so a path into a new folder can still be saved.
        QDir().mkpath(QFileInfo(m_sCurrentFile).absolutePath());
        if ((result = doc.SaveDocument(KvFromQString(m_sCurrentFile))) != KvCode::OK) {
            failed = &doc;
        }
    }
    if (failed) {
        Message(failed->GetInfoString(), KvMB::OK | KvMB::ICONERROR);
        return result;
    }
    m_bConfigModified = false;
    return KvCode::OK;
}

// Stores the dialog's two choices, sets the chosen path, and clears m_bLastConfig before calling
// Save, so that Save writes to that path.
KvResult KvApp::SaveAs() {
    KvFileDialog dialog(KvFileDialog::Mode::Save, m_Settings.m_bIgnoreConnectivity,
                        m_Settings.m_bSaveAdapterAsIndex, m_pSheet.get());
    if (dialog.exec() != QDialog::Accepted) {
        return KvCode::ABORTED;
    }
    m_Settings.m_bIgnoreConnectivity = dialog.GetIgnoreConnectivity();
    m_Settings.m_bSaveAdapterAsIndex = dialog.GetSaveAdapterAsIndex();
    UpdateMenu();
    m_sCurrentFile = dialog.GetPath();
    m_bLastConfig = false;
    return Save();
}

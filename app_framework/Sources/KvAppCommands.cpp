// The commands KvApp carries out itself besides the File menu: the
// configuration dialog of the device (the GenICam button), the Options sheet,
// help, the about box and the toolkit maker's tools.
#include <sys/utsname.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "KvApp.h"
#include "KvAppCommands.h"
#include "KvAppPage.h"
#include "KvDevice.h"
#include "KvDeviceDlg.h"
#include "KvImageBuffer.h"
#include "KvLocations.h"
#include "KvPropertySheet.h"
#include "KvQtText.h"
#include "KvUiIds.h"
#include "KvWaitCursor.h"

namespace {

// Falls back to the given relative folder when the binaries location cannot be read.
QString BinariesFolder(const char* fallback) {
    KvString folder;
    return TessaryBinariesLocation(folder) == KvCode::OK ? KvToQString(folder)
                                                         : QString::fromLatin1(fallback);
}

// True only when uname succeeds and reports x86_64.
bool IsAmd64() {
    utsname name{};
    return uname(&name) == 0 && QLatin1String(name.machine) == QLatin1String("x86_64");
}

// An empty result means the path is not an executable file, which ToolPath and RunTool treat as
// the tool being unavailable.
QString Executable(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
}

}  // namespace

// Once the dialog is accepted, the channels stop, the configuration goes to the camera, every
// queue is set up again and the stopped channels restart. configureButton adds the page
// notifications and the memory check.
void KvApp::OnGenICam(bool configureButton) {
    if (!m_pDeviceSet) {
        return;
    }
    // The sheet is the user's to work in: the wait cursor covers only what
    // follows it.
    const KvResult shown = m_pDeviceSet->ShowDialog(m_pSheet.get());
    if (shown == KvCode::OK) {
        KvWaitCursor wait;
        m_bConfigModified = true;
        // A page's own test stops before the channels do, so that it never
        // runs on a channel stopped under it.
        if (configureButton) {
            for (PageSlot& slot : m_Pages) {
                slot.m_pPage->OnDeviceChanging();
            }
        }
        // The channel states are kept for RestartChannels; the channels stay stopped while
        // UpdateToCamera runs.
        const std::vector<KvChannelState> states = StopChannels();
        // On failure the channels stay stopped, and pages that got OnDeviceChanging never get
        // OnDeviceChanged.
        if (m_pDeviceSet->UpdateToCamera(false) != KvCode::OK) {
            Message(m_pDeviceSet->GetInfoString(), KvMB::OK | KvMB::ICONERROR);
            return;
        }
        for (uint32_t channel = 0; channel < states.size(); ++channel) {
            m_pDeviceSet->SetupBuffer(*GetImageBuffer(channel), channel);
        }
        // Refusing the memory warning also leaves every channel stopped.
        if (configureButton && CheckQueueMemory() != 0) {
            return;
        }
        RestartChannels(states);
        if (configureButton) {
            for (PageSlot& slot : m_Pages) {
                slot.m_pPage->OnDeviceChanged();
            }
        }
    } else if (shown != KvCode::ABORTED) {
        // A dialog that could not be shown says why rather than doing nothing.
        Message(m_pDeviceSet->GetInfoString(), KvMB::OK | KvMB::ICONERROR);
    }
    // Reached after accepted, aborted and failed dialogs alike; only the early returns above skip
    // the name refresh.
    if (auto* page = dynamic_cast<KvDeviceDlg*>(GetPage(KvPageRole::Connection))) {
        page->ShowDeviceName();
    }
}

// Asks first. It then stops the channels and closes the display before the reset dialog, and
// reconnects or disconnects depending on the dialog's result.
void KvApp::OnResetIpDevice() {
    if (!m_pDeviceSet || Message(KvString(m_Options.m_sResetDeviceQuestion.toStdString()),
                                 KvMB::YESNO | KvMB::ICONQUESTION) != KvID::YES) {
        return;
    }
    StopChannels();
    CloseDisplayWindow();
    ShowPage(KvPageRole::Connection);
    bool addressChanged = false;
    const bool back = RunResetDialog(*m_pDeviceSet->GetDevice(), addressChanged);
    if (auto* page = dynamic_cast<KvDeviceDlg*>(GetPage(KvPageRole::Connection))) {
        back ? page->Reconnect(addressChanged) : page->Disconnect(false);
    }
}

// The pages edit a copy of the settings, and only OK copies it back, so Cancel leaves m_Settings
// untouched.
void KvApp::OnOptions(bool startup) {
    if (m_Options.m_OptionsPages.empty()) {
        return;
    }
    KvAppSettings edited = m_Settings;
    KvPropertySheet sheet(tr("Options"), m_pSheet.get());
    sheet.GetButton(KvPropertySheet::ID_APPLY)->hide();
    for (const KvOptionsPageFactory& make : m_Options.m_OptionsPages) {
        sheet.AddPage(make(*this, edited));
    }
    // A stored index past the last page is ignored; for example, 5 with 3 pages leaves the sheet's
    // own default page active.
    if (static_cast<int>(edited.m_nLastOptionsPage) < sheet.GetPageCount()) {
        sheet.SetActivePage(static_cast<int>(edited.m_nLastOptionsPage));
    }
    if (sheet.exec() != QDialog::Accepted) {
        return;
    }
    edited.m_nLastOptionsPage = static_cast<uint32_t>(std::max(0, sheet.GetActiveIndex()));
    // CreateMemoryManager runs only in Start, so a changed memory manager needs a restart. During
    // start-up it has not run yet, so no message is shown.
    if (!startup && edited.MemoryManagerDiffers(m_Settings)) {
        Message(KvString(tr("Please restart %1 for the new settings to take effect.")
                             .arg(m_Options.m_sTitle)
                             .toStdString()));
    }
    if (m_Options.m_eSettingsKeys != KvSettingsKeys::Tessary) {
        edited.m_bMediumMode = false;
    }
    m_Settings = edited;
    // Queue size and drop mode are pushed into existing queues right away.
    ApplyQueueSettings(m_Settings.m_nBufferQueueSize, m_Settings.m_bBufferQueueMode);
    ApplyDisplaySettings();
    if (!startup) {
        UpdateMenu();
    }
}

void KvApp::OnHelp() {
    if (!QFileInfo::exists(m_sHelpPath) ||
        !QDesktopServices::openUrl(QUrl::fromLocalFile(m_sHelpPath))) {
        Message(KvString(tr("The help file %1 cannot be opened.").arg(m_sHelpPath).toStdString()),
                KvMB::OK | KvMB::ICONINFORMATION);
    }
}

void KvApp::OnAbout() {
    QDialog about(m_pSheet.get());
    about.setWindowTitle(tr("About %1").arg(m_Options.m_sTitle));
    auto* layout = new QVBoxLayout(&about);
    layout->addWidget(new QLabel(
        tr("<b>%1</b><br>Version %2<br>Varkel Inc")
            .arg(m_Options.m_sTitle.toHtmlEscaped(), QCoreApplication::applicationVersion())));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    KvSetControlId(buttons->button(QDialogButtonBox::Ok), 1);
    connect(buttons, &QDialogButtonBox::accepted, &about, &QDialog::accept);
    layout->addWidget(buttons);
    about.exec();
}

// Returns the tool's path only if it is an executable file, else empty. On machines other than
// x86_64 the installer is looked up under FABRIK_ROOT instead.
QString KvApp::ToolPath(int id) const {
    switch (id) {
        case KvCmd::INFORMATION_TOOL:
            return Executable(
                QDir(BinariesFolder(".")).filePath(QStringLiteral("KvInformationTool")));
        case KvCmd::STATISTICS_TOOL:
            return Executable(
                QDir(BinariesFolder("..")).filePath(QStringLiteral("Drivers/KvDriverStatistics")));
        case KvCmd::INSTALLATION_TOOL: {
            if (IsAmd64()) {
                return Executable(QDir(BinariesFolder(".."))
                                      .filePath(QStringLiteral("Drivers/KvDriverInstaller64")));
            }
            const QByteArray root = qgetenv("FABRIK_ROOT");
            return root.isEmpty()
                       ? QString()
                       : Executable(QDir(QString::fromLocal8Bit(root))
                                        .filePath(QStringLiteral("Binaries/KvDriverInstaller")));
        }
        default:
            return {};
    }
}

void KvApp::RunTool(int id) {
    const QString path = ToolPath(id);
    if (path.isEmpty()) {
        // The driver message appears only when the installer is missing because FABRIK_ROOT is
        // unset on a machine other than x86_64; any other missing tool returns silently.
        if (id == KvCmd::INSTALLATION_TOOL && !IsAmd64() && qgetenv("FABRIK_ROOT").isEmpty()) {
            Message(
                "The network driver is not installed: the driver installation tool relies on "
                "its services.");
        }
        return;
    }
    QStringList arguments;
    if (id == KvCmd::INSTALLATION_TOOL && !IsAmd64()) {
        arguments << QStringLiteral("Tessary");
    }
    // Not waited for; a start that fails is silent.
    QProcess::startDetached(path, arguments, QFileInfo(path).absolutePath());
}

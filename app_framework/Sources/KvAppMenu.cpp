// The main sheet of KvApp: its menu 128 with the accelerators, its buttons,
// the menu states and the routing of every command.
#include <QApplication>
#include <QMenuBar>
#include <QPushButton>

#include "KvApp.h"
#include "KvAppCommands.h"
#include "KvAppMenus.h"
#include "KvAppPage.h"
#include "KvCameraInterface.h"
#include "KvDevice.h"
#include "KvPlcInterrupts.h"
#include "KvPropertySheet.h"
#include "KvUiIds.h"

namespace {

bool HasUsableAddress(const KvConfig& config) {
    KvString ip;
    config.GetParameter(KvConfigParam::IP_ADDRESS, ip);
    return config.GetDeviceCount() > 0 && !ip.IsEmpty() && ip != "[0.0.0.0]" && ip != "[]";
}

}  // namespace

// Each item holds the command id, the menu text with its accelerator label after a tab, the
// shortcut string for QKeySequence, and whether the item is checkable.
std::vector<KvMenuItem> KvFileCommands() {
    return {{KvCmd::NEW, "&New\tCtrl+N", "Ctrl+N", false},
            {KvCmd::OPEN, "&Open...\tCtrl+O", "Ctrl+O", false},
            {KvCmd::SAVE, "&Save...\tCtrl+S", "Ctrl+S", false},
            {KvCmd::SAVE_AS, "Save &As...\tCtrl+V", "Ctrl+V", false}};
}

// An item with id 0 is a separator, as BuildMenu reads it.
KvMenu KvToolsMenu() {
    return {"&Tools",
            {{KvCmd::INFORMATION_TOOL, "Run &Information Gathering Tool...", nullptr, false},
             {KvCmd::STATISTICS_TOOL, "Run &Driver Statistics Tool...", nullptr, false},
             {KvCmd::INSTALLATION_TOOL, "Run Driver Installation Tool...", nullptr, false},
             {0, nullptr, nullptr, false},
             {KvCmd::OPTIONS, "&Options...", nullptr, false}}};
}

KvMenu KvHelpMenu() {
    return {"Help", {{KvCmd::ABOUT, "&About...", nullptr, false}}};
}

// The lambda runs once, on the first call, and later calls return the same vector. The File menu
// extends the shared file commands with two checkable toggles and Exit.
const std::vector<KvMenu>& KvCameraAppMenus() {
    static const std::vector<KvMenu> menus = [] {
        KvMenu file{"&File", KvFileCommands()};
        file.m_Items.insert(
            file.m_Items.end(),
            {{0, nullptr, nullptr, false},
             {KvCmd::SAVE_ADAPTER_AS_INDEX, "Save adapter as index", nullptr, true},
             {KvCmd::IGNORE_CONNECTIVITY, "Ignore connectivity information", nullptr, true},
             {0, nullptr, nullptr, false},
             {KvCmd::EXIT, "E&xit", nullptr, false}});
        const KvMenu camera{
            "C&amera",
            {{KvCmd::RESET_CAMERA, "Reset Camera", nullptr, false},
             {0, nullptr, nullptr, false},
             {KvCmd::RESET_IP_DEVICE, "&Reset IP Device", nullptr, false},
             {KvCmd::TEST_CONNECTION, "&Test connection", nullptr, false},
             {KvCmd::RECONNECT, "Re&connect", nullptr, false},
             {KvCmd::SAVE_TO_FLASH, "Sa&ve device configuration to flash...", nullptr, false},
             {0, nullptr, nullptr, false},
             {KvCmd::COLOR_ADJUSTMENTS, "Color Adjustments", nullptr, false},
             {KvCmd::RESET_PLC_COUNT, "Set PLC Interrupt count to 0", nullptr, false}}};
        return std::vector<KvMenu>{file, camera, KvToolsMenu(), KvHelpMenu()};
    }();
    return menus;
}

// The bool is each button's initial enabled state, so only Help starts enabled.
const std::vector<KvSheetButton>& KvCameraAppSheetButtons() {
    static const std::vector<KvSheetButton> buttons = {{KvCmd::HELP, "&Help", true},
                                                       {KvCmd::CAMINFO, "&CamInfo", false},
                                                       {KvCmd::GENICAM, "&Gen<i>Cam", false}};
    return buttons;
}

// Creates m_pSheet, which UpdateMenu and OnCommand need. The OK and Cancel buttons are hidden and
// disabled, and the sheet's CommandTriggered signal is routed to OnCommand.
void KvApp::BuildSheet() {
    m_pSheet = std::make_unique<KvPropertySheet>(m_Options.m_sTitle);
    m_pSheet->setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    m_pSheet->setWindowIcon(QApplication::windowIcon());
    BuildMenu();
    for (const int id : {KvPropertySheet::ID_OK, KvPropertySheet::ID_CANCEL}) {
        m_pSheet->GetButton(id)->hide();
        m_pSheet->GetButton(id)->setEnabled(false);
    }
    for (const KvSheetButton& button : m_Options.m_SheetButtons) {
        m_pSheet->AddCommandButton(button.m_nId, tr(button.m_pText))
            ->setEnabled(button.m_bInitiallyEnabled);
    }
    m_pSheet->GetButton(KvPropertySheet::ID_APPLY)->setText(tr("A&pply"));
    connect(m_pSheet.get(), &KvPropertySheet::CommandTriggered, this, &KvApp::OnCommand);
    m_pSheet->resize(640, 520);
}

// Titles and texts go through tr. An id of 0 becomes a separator, and a null shortcut becomes an
// empty key sequence.
void KvApp::BuildMenu() {
    QMenuBar* bar = m_pSheet->GetMenuBar();
    for (const KvMenu& menu : m_Options.m_Menus) {
        QMenu* qmenu = bar->addMenu(tr(menu.m_pTitle));
        for (const KvMenuItem& item : menu.m_Items) {
            if (item.m_nId == 0) {
                qmenu->addSeparator();
                continue;
            }
            const QKeySequence shortcut = item.m_pShortcut
                                              ? QKeySequence(QString::fromLatin1(item.m_pShortcut))
                                              : QKeySequence();
            QAction* action = m_pSheet->AddCommand(qmenu, item.m_nId, tr(item.m_pText), shortcut);
            action->setCheckable(item.m_bCheckable);
        }
    }
}

// Returns the first page in m_Pages order that handles the id, so when two pages claim one command
// the earlier page wins. Returns nullptr when no page does.
KvAppPage* KvApp::PageForCommand(int id) const {
    for (const PageSlot& slot : m_Pages) {
        if (slot.m_pPage->HandlesCommand(id)) {
            return slot.m_pPage.get();
        }
    }
    return nullptr;
}

// Returns at once until BuildSheet has made the sheet. An action is enabled only when its state
// allows it and IsCommandAvailable agrees, and ids with no action in this menu are passed over. It
// also refreshes the checks and the title, which gains a medium-mode suffix when medium mode is
// set.
void KvApp::UpdateMenu() {
    if (!m_pSheet) {
        return;
    }
    auto set = [this](int id, bool enabled) {
        if (QAction* action = KvFindCommand(m_pSheet.get(), id)) {
            action->setEnabled(enabled && IsCommandAvailable(id));
        }
    };
    // A program's menu may lack the toggles.
    auto check = [this](int id, bool checked) {
        if (QAction* action = KvFindCommand(m_pSheet.get(), id)) {
            action->setChecked(checked);
        }
    };
    check(KvCmd::SAVE_ADAPTER_AS_INDEX, m_Settings.m_bSaveAdapterAsIndex);
    check(KvCmd::IGNORE_CONNECTIVITY, m_Settings.m_bIgnoreConnectivity);
    // haveCamera needs a device set whose camera() is non-null, and device is null when there is
    // no set.
    const bool haveSet = m_pDeviceSet != nullptr;
    const bool haveCamera = haveSet && m_pDeviceSet->camera();
    KvDevice* device = haveSet ? m_pDeviceSet->GetDevice() : nullptr;
    set(KvCmd::TEST_CONNECTION, haveSet || HasUsableAddress(mConfig));
    set(KvCmd::RESET_CAMERA, haveCamera);
    set(KvCmd::RESET_IP_DEVICE, haveSet);
    set(KvCmd::RECONNECT, haveSet);
    set(KvCmd::SAVE_TO_FLASH,
        device && device->IsConnected() && device->SupportsStaticConfiguration());
    set(KvCmd::COLOR_ADJUSTMENTS, haveCamera);
    // Items a program's menu may lack (KovraGEV carries none of the three).
    set(KvCmd::SERIAL_LINK, haveSet);
    // The pulse generators and the PLC control bits are extensions of a ZE
    // Redeze with a camera behind it.
    set(KvCmd::SIGNAL_DIALOG, haveCamera && device && device->GetExtensionCountByType(0) > 0);
    set(KvCmd::GPIO_CONTROL, haveCamera && device && device->GetExtensionCountByType(4101) > 0);
    // The three show whether their link or window is open.
    auto toggle = [this](int id, bool on) {
        if (QAction* action = KvFindCommand(m_pSheet.get(), id)) {
            action->setCheckable(true);
            action->setChecked(on);
        }
    };
    // The toggle lambda makes these items checkable here, because a menu table may list them with
    // m_bCheckable false.
    toggle(KvCmd::SERIAL_LINK, device && device->IsSystemSerialPortEnabled());
    toggle(KvCmd::SIGNAL_DIALOG, m_pSignalDialog != nullptr);
    toggle(KvCmd::GPIO_CONTROL, m_pGPIOControlPage != nullptr);
    // These commands depend on IsCommandAvailable alone.
    for (const int id : {KvCmd::NEW, KvCmd::OPEN, KvCmd::SAVE, KvCmd::SAVE_AS,
                         KvCmd::RESET_PLC_COUNT, KvCmd::INFORMATION_TOOL, KvCmd::STATISTICS_TOOL,
                         KvCmd::INSTALLATION_TOOL, KvCmd::OPTIONS, KvCmd::ABOUT, KvCmd::EXIT}) {
        set(id, true);
    }
    m_pSheet->setWindowTitle(m_Settings.m_bMediumMode
                                 ? m_Options.m_sTitle + QStringLiteral(" - Camera Link Medium Mode")
                                 : m_Options.m_sTitle);
}

// A program's own handlers win first, in the same order OnCommand checks them. Among the built-in
// commands, Options needs option pages, the three tools need a tool path, and Reset IP Device
// needs a reset dialog. Any other id counts only if some page handles it.
bool KvApp::IsCommandAvailable(int id) const {
    if (m_Options.m_Commands.contains(id)) {
        return true;
    }
    switch (id) {
        case KvCmd::NEW:
        case KvCmd::OPEN:
        case KvCmd::SAVE:
        case KvCmd::SAVE_AS:
        case KvCmd::SAVE_ADAPTER_AS_INDEX:
        case KvCmd::IGNORE_CONNECTIVITY:
        case KvCmd::EXIT:
        case KvCmd::RESET_PLC_COUNT:
        case KvCmd::ABOUT:
        case KvCmd::HELP:
        case KvCmd::GENICAM:
        case KvCmd::CONFIGURE:
            return true;
        case KvCmd::OPTIONS:
            return !m_Options.m_OptionsPages.empty();
        case KvCmd::INFORMATION_TOOL:
        case KvCmd::STATISTICS_TOOL:
        case KvCmd::INSTALLATION_TOOL:
            return !ToolPath(id).isEmpty();
        case KvCmd::RESET_IP_DEVICE:
            return HasResetDialog();
        case KvCmd::SAVE_TO_FLASH:
        case KvCmd::SIGNAL_DIALOG:
        case KvCmd::GPIO_CONTROL:
        case KvCmd::SERIAL_LINK:
            return true;
        default:
            // The pages' commands: Test connection, Reconnect, Reset Camera,
            // Color Adjustments, CamInfo ...
            return PageForCommand(id) != nullptr;
    }
}

// A program's own handler for an id replaces the built-in action entirely. Other unknown ids go to
// the first page that handles them, and an id no page handles is ignored.
void KvApp::OnCommand(int id) {
    if (const auto own = m_Options.m_Commands.find(id); own != m_Options.m_Commands.end()) {
        own->second(*this);
        return;
    }
    switch (id) {
        case KvCmd::NEW:
            OnNew();
            return;
        case KvCmd::OPEN:
            OnOpen();
            return;
        case KvCmd::SAVE:
            Save();
            return;
        case KvCmd::SAVE_AS:
            SaveAs();
            return;
        case KvCmd::SAVE_ADAPTER_AS_INDEX:
            // The toggles only flip the setting and refresh the checks. The file dialogs take
            // these settings as their starting values and write the user's choices back.
            m_Settings.m_bSaveAdapterAsIndex = !m_Settings.m_bSaveAdapterAsIndex;
            UpdateMenu();
            return;
        case KvCmd::IGNORE_CONNECTIVITY:
            m_Settings.m_bIgnoreConnectivity = !m_Settings.m_bIgnoreConnectivity;
            UpdateMenu();
            return;
        case KvCmd::EXIT:
            // Exit rejects the sheet dialog.
            m_pSheet->reject();
            return;
        case KvCmd::RESET_PLC_COUNT:
            KvResetPlcInterrupts();
            return;
        case KvCmd::OPTIONS:
            OnOptions(false);
            return;
        case KvCmd::ABOUT:
            OnAbout();
            return;
        case KvCmd::HELP:
            OnHelp();
            return;
        case KvCmd::GENICAM:
        case KvCmd::CONFIGURE:
            // Both commands open GenICam, and only CONFIGURE passes true.
            OnGenICam(id == KvCmd::CONFIGURE);
            return;
        case KvCmd::RESET_IP_DEVICE:
            OnResetIpDevice();
            return;
        case KvCmd::SAVE_TO_FLASH:
            OnSaveToFlash();
            return;
        case KvCmd::SERIAL_LINK:
            OnSerialLink();
            return;
        case KvCmd::SIGNAL_DIALOG:
        case KvCmd::GPIO_CONTROL:
            ToggleToolWindow(id);
            return;
        case KvCmd::INFORMATION_TOOL:
        case KvCmd::STATISTICS_TOOL:
        case KvCmd::INSTALLATION_TOOL:
            RunTool(id);
            return;
        default:
            if (KvAppPage* page = PageForCommand(id)) {
                page->OnCommand(id);
            }
    }
}

/*
 * Builds the option set that turns the framework's dialog application into Tessary. It registers
 * the Standard CameraLink camera, then fills in the title, settings keys, menus, sheet button,
 * memory count, connection page texts and hooks, page list, frame-saving choices and options-page
 * choices. Camera reset and about are bound to local handlers. The Debug page is added through a
 * factory that can decline.
 */
#include "TessaryOptions.h"

#include "KvAcquisitionPage.h"
#include "KvAppCommands.h"
#include "KvDebugPage.h"
#include "KvDeviceDlg.h"
#include "KvDiagnosticPage.h"
#include "KvFrameSavingDlg.h"
#include "KvMakerGuiLibrary.h"
#include "KvOptionsPages.h"
#include "KvPropertySheet.h"
#include "KvStandardCameraLink.h"
#include "TipDlg.h"

namespace {

// The ZE Redeze's own commands get a menu of their own; the configuration
// files keep neither the adapter index nor the connectivity toggle.
std::vector<KvMenu> TessaryMenus() {
    KvMenu file{"&File", KvFileCommands()};
    // Appended after the framework's own file commands, so Exit ends the menu.
    file.m_Items.push_back({0, nullptr, nullptr, false});
    file.m_Items.push_back({KvCmd::EXIT, "E&xit", nullptr, false});
    const KvMenu redeze{"&ZE Redeze",
                        {{KvCmd::RESET_IP_DEVICE, "&Reset", nullptr, false},
                         {KvCmd::TEST_CONNECTION, "&Test network connectivity", nullptr, false},
                         {KvCmd::RECONNECT, "Re&connect", nullptr, false},
                         {KvCmd::SAVE_TO_FLASH, "Sa&ve to flash memory", nullptr, false},
                         {0, nullptr, nullptr, false},
                         {KvCmd::SIGNAL_DIALOG, "Pulse &Generators...", nullptr, true},
                         {KvCmd::SERIAL_LINK, "&Serial COM port link...", nullptr, true},
                         {KvCmd::GPIO_CONTROL, "&PLC Control Bits...", nullptr, true}}};
    const KvMenu camera{"C&amera", {{KvCmd::RESET_CAMERA, "&Reset", nullptr, false}}};
    // Menus appear in this order: File, ZE Redeze, Camera, then the framework's Tools and Help.
    return {file, redeze, camera, KvToolsMenu(), KvHelpMenu()};
}

// Any camera module, or a GigE Vision device, may answer it: the command
// is passed on, and the user is told that it may do nothing.
void ResetCamera(KvApp& app) {
    DeviceSet* set = app.GetDeviceSet();
    // Without a device set the command does nothing, not even ask the question; the reset runs
    // only on Yes.
    if (!set ||
        app.Message("The camera reset command has effect only if the current camera module\n"
                    "or GigE Vision module has implemented it.\n\nPlease note that there can be "
                    "no effects to the camera reset command.\n\nContinue?",
                    KvMB::YESNO | KvMB::ICONQUESTION) != KvID::YES) {
        return;
    }
    if (set->ResetCamera() != KvCode::OK) {
        // A failed reset shows the set's own info string as the error text.
        app.Message(set->GetInfoString(), KvMB::OK | KvMB::ICONERROR);
    }
}

void ShowAbout(KvApp& app) {
    // Falls back to the framework's about box when the maker library or its function is missing,
    // or when QL_SKIP_SPLASH is set.
    if (!KvShowMakerAboutBox(app.GetSheet())) {
        app.OnAbout();
    }
}

}  // namespace

KvAppOptions TessaryOptions(const QString& configFolder) {
    // Repeated calls of TessaryOptions add no second registration.
    KvRegisterStandardCameraLink();
    KvAppOptions options;
    options.m_sTitle = QStringLiteral("Tessary");
    options.m_sConfigFolder = configFolder;
    options.m_sHelpFile.clear();
    options.m_eSettingsKeys = KvSettingsKeys::Tessary;
    options.m_Menus = TessaryMenus();
    options.m_SheetButtons = {{KvCmd::CONFIGURE, "&Configure...", false}};
    options.m_nFixedSimpleMemoryCount = 1024;
    options.m_sResetDeviceQuestion =
        QStringLiteral("Resetting the device is equivalent to powering it off then on!\nContinue?");
    // Binds the Camera menu's Reset and the about command to the handlers above.
    options.m_Commands[KvCmd::RESET_CAMERA] = ResetCamera;
    options.m_Commands[KvCmd::ABOUT] = ShowAbout;
    options.m_ConnectionPage.m_bGenApiCheckBox = true;
    options.m_ConnectionPage.m_sTestSucceeded =
        QStringLiteral("The ZE Redeze is powered and connected to the Ethernet network.");
    options.m_ConnectionPage.m_BeforeConnect = KvShowGenApiNoticeIfNeeded;
    options.m_ConnectionPage.m_FlagLabels = {
        "Apply IP Address to ZE Redeze when connecting with a Tessary configuration file",
        "Reconnect automatically if image acquisition timeouts occur",
        "Send keep-alive packets (to notify firewalls that the port remains open)"};
    options.m_ConnectionPage.m_PortLabels = {"Command port", "Data port (channel 0)",
                                             "Interrupts port"};
    options.m_ConnectionPage.m_pPortNote =
        "Use 0 for system defaults.\n(n is Channel 0; n+1 is Channel 1)";
    options.m_ConnectionPage.m_bRefuseConflictingPorts = true;
    // Pages are listed in this order: connection, acquisition, image saving, diagnostic, then the
    // optional debug page.
    options.m_Pages = {
        KvMakePageEntry<KvDeviceDlg>(KvPageRole::Connection),
        KvMakePageEntry<KvAcquisitionPage>(KvPageRole::Acquisition),
        KvMakePageEntry<KvFrameSavingDlg>(KvPageRole::ImageSaving),
        KvMakePageEntry<KvDiagnosticPage>(KvPageRole::Diagnostic),
        {KvPageRole::Debug, false, KvDebugPage::CreateIfEnabled},
    };
    options.m_FrameSaving.m_bImageIdList = true;
    options.m_bFlashRadioPairs = true;
    // Any camera module's flags, as it reports them: there is no Bayer
    // interpolation setting.
    options.m_bDeviceConversionFlags = true;
    options.m_OldDocumentVersion = {2, 3};
    options.m_sOldDocumentQuestion = QStringLiteral(
        "This XML document is from an earlier version of Tessary. There are known issues which "
        "may result in some settings not being applied correctly. Do you wish to continue "
        "loading this configuration?");
    KvOptionsPagesStyle optionsPages;
    optionsPages.m_bMemoryPage = false;
    optionsPages.m_bMediumModeBox = true;
    optionsPages.m_bMemoryThreshold = true;
    optionsPages.m_bVSync = true;
    options.m_OptionsPages = KvOptionsPageList(optionsPages);
    return options;
}

#pragma once
// The application object of the camera programs: the settings, the
// connection configuration, the device set of the connection, one buffer
// queue per data channel, the display and the memory manager, and the main
// sheet whose pages work on them. Everything a page reads of the
// application is in this header.
//
// Life: the constructor reads the settings; Start parses the command line,
// loads the configuration it names (or the last one), builds the main sheet
// with its pages in their order and shows it; Run also waits for the sheet to
// close and then Finish saves the last configuration; the destructor writes
// the settings back and releases everything in order. Tests construct one
// with a configuration folder of their own and drive it without Run.
//
// Files: settings through KvOpenSettings (QSettings in INI format once the
// program installed KvQtSettings) under "<configuration folder>/Varkel Inc/
// <title>.ini"; the automatic configuration "last_config.xml" in the folder
// "<configuration folder>/Varkel Inc/<title>/" (the program's own folder is
// not writable once installed).

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "DeviceSet.h"
#include "KvAppMenus.h"
#include "KvAppSettings.h"
#include "KvConfig.h"
#include "KvMessageBox.h"

class KvAppPage;
class KvDevice;
class KvDisplayEx;  // the display window (toolkit/disp)
class KvImageBuffer;
class KvMemoryManager;
class KvPropertyPage;
class KvPropertySheet;
class KvSettings;
class KvXMLDocument;

// The pages of the main sheet, by what they are.
enum class KvPageRole {
    Connection,
    Acquisition,
    ImageSaving,
    Triggering,
    Configurator,
    Diagnostic,
    Debug
};

class KvApp;

// How the program makes one page of its main sheet. A program lists its
// pages in the order the sheet shows them; m_Create may make none (a page a
// setting switches off).
struct KvPageEntry {
    KvPageRole m_eRole;
    // Shown only while the connection page works with the camera family's
    // configurator (its triggering and configurator pages).
    bool m_bConfiguratorMode = false;
    std::function<std::unique_ptr<KvAppPage>(KvApp&)> m_Create;
};
template <typename Page>
KvPageEntry KvMakePageEntry(KvPageRole role, bool configuratorMode = false) {
    return {role, configuratorMode, [](KvApp& app) { return std::make_unique<Page>(app); }};
}

// One page of the Options sheet: it edits the copy of the settings it is
// given, which the application takes over when the sheet ends with OK.
using KvOptionsPageFactory =
    std::function<std::unique_ptr<KvPropertyPage>(KvApp&, KvAppSettings& edited)>;

// What the connection page does differently in each program.
struct KvConnectionPageOptions {
    // One check box "use &GenApi" (1227), offered while the setting "Enable
    // GenAPI" is on, instead of the two radios of the application control
    // mode; the sheet's pages stay as they are.
    bool m_bGenApiCheckBox = false;
    // What Test connection says when the device answered.
    QString m_sTestSucceeded = QStringLiteral("Connection to device was successful!");
    // Runs before every Connect (Tessary's GenApi notice); it cannot stop it.
    std::function<void(KvApp&)> m_BeforeConnect;
    // The option dialogs: the connection flags' three boxes; the ports'
    // three labels, a note below them (none: null) and whether ports that
    // collide with one another are refused.
    std::array<const char*, 3> m_FlagLabels = {
        "Setup device IP address at connect time",
        "Internal automatic reconnection on connection lost",
        "Interrupt Port Keep Alive (useful when a firewall is present)"};
    std::array<const char*, 3> m_PortLabels = {"Command Port", "Data Port", "Interrupts Port"};
    const char* m_pPortNote = nullptr;
    bool m_bRefuseConflictingPorts = false;
};

// What the Image Saving page does differently in each program.
struct KvFrameSavingOptions {
    // The first format writes the image ids of the acquired frames into one
    // text file ("T&ext file with acquired image IDs") instead of TIFF files,
    // and the page keeps nothing between runs of the program: every start
    // offers the desktop's "image_id.txt" and "movie.avi", ten images and a
    // continuous run.
    bool m_bImageIdList = false;
};

// What a program built from the framework sets for itself; the defaults are
// the camera application's.
struct KvAppOptions {
    QString m_sTitle = QStringLiteral("Kovra GigEVision Application");
    // The per-user configuration folder; empty: the XDG one.
    QString m_sConfigFolder;
    std::vector<KvPageEntry> m_Pages;
    std::vector<KvOptionsPageFactory> m_OptionsPages;
    // The help file, next to the executable; empty: none.
    QString m_sHelpFile = QStringLiteral("KovraGigE.chm");
    KvSettingsKeys m_eSettingsKeys = KvSettingsKeys::KovraGEV;
    std::vector<KvMenu> m_Menus = KvCameraAppMenus();
    std::vector<KvSheetButton> m_SheetButtons = KvCameraAppSheetButtons();
    // Non-zero: the memory manager is always a simple one of this many
    // buffers; 0: the memory settings choose it.
    uint32_t m_nFixedSimpleMemoryCount = 0;
    // The question of Reset IP Device.
    QString m_sResetDeviceQuestion = QStringLiteral(
        "Resetting the device is equivalent to powering it off then on!\nYou will have to "
        "reconnect to it and possibly reset its IP address\n\nContinue?");
    // Commands the program carries out itself, ahead of the framework's own
    // (Tessary's camera reset and about box).
    std::map<int, std::function<void(KvApp&)>> m_Commands;
    KvConnectionPageOptions m_ConnectionPage;
    KvFrameSavingOptions m_FrameSaving;
    // Save to flash offers a pair of radios per choice and, in the GigE
    // Vision modes, only what the device's firmware can keep there.
    bool m_bFlashRadioPairs = false;
    // The conversion flags of displays and conversions: false, the camera's
    // or device's own for a colour pixel type, interpolated when the "Bayer
    // Interpolation" setting is on; true, the device set's pixel conversion
    // flags exactly as it reports them (the program has no such setting).
    bool m_bDeviceConversionFlags = false;
    // A configuration document older than this version (major, minor) is
    // loaded only once the user agreed to m_sOldDocumentQuestion; {0, 0}:
    // every version loads without a question.
    std::pair<uint32_t, uint32_t> m_OldDocumentVersion{0, 0};
    QString m_sOldDocumentQuestion;
};

// What a channel was doing before StopChannels stopped it.
struct KvChannelState {
    bool m_bGrabbing = false;
    bool m_bDisplayed = false;
};

class KvApp : public QObject {
    Q_OBJECT
public:
    explicit KvApp(KvAppOptions options);
    ~KvApp() override;
    KvApp(const KvApp&) = delete;
    KvApp& operator=(const KvApp&) = delete;

    // ---- life ----------------------------------------------------------
    // The start-up up to the shown main sheet. args: the command line
    // without the program name.
    void Start(const QStringList& args);
    // The reuse of the last configuration at exit.
    void Finish();
    // Start, the main sheet until it closes, Finish; the program's exit code.
    int Run(const QStringList& args);

    // ---- what the pages read and change --------------------------------
    const QString& GetTitle() const { return m_Options.m_sTitle; }
    const KvAppOptions& GetOptions() const { return m_Options; }
    KvAppSettings& Settings() { return m_Settings; }
    // The settings store, for the sections pages keep themselves.
    KvSettings& Store() { return *m_pStore; }
    // The connection configuration.
    KvConfig mConfig;

    DeviceSet* GetDeviceSet() const { return m_pDeviceSet.get(); }
    // Replaces the device set (the old one is deleted) and tells the pages.
    void SetDeviceSet(std::unique_ptr<DeviceSet> set);
    void DeleteDeviceSet() { SetDeviceSet(nullptr); }

    // The buffer queue of a data channel, made on first use with the queue
    // settings and the memory manager.
    KvImageBuffer* GetImageBuffer(uint32_t channel);
    void ApplyQueueSettings(uint32_t queueSize, bool dropNewFrames);
    // Asks before an acquisition whose queues would take more than 75 % of
    // the available memory (Tessary: its "Memory Threshold"): 1 when the
    // user refused to go on, else 0.
    int CheckQueueMemory();
    KvMemoryManager* GetMemoryManager() const { return m_pMemoryManager.get(); }

    // The data channel the acquisition page works on.
    uint32_t GetCurrentChannel() const { return m_nCurrentChannel; }
    void SetCurrentChannel(uint32_t channel) { m_nCurrentChannel = channel; }
    // A multicast master that does not join its group receives no data.
    bool IsNoData() const { return m_bNoData; }
    void SetNoData(bool noData) { m_bNoData = noData; }

    // The display window; null until a page that shows frames made it
    // (MakeDisplay, which also gives it the display settings).
    KvDisplayEx* GetDisplay() const { return m_pDisplay.get(); }
    void SetDisplay(std::shared_ptr<KvDisplayEx> display) { m_pDisplay = std::move(display); }
    void MakeDisplay();
    // The pixel conversion flags of every display and conversion (see
    // KvAppOptions::m_bDeviceConversionFlags).
    uint32_t GetConversionFlags() const;
    // What the display window is given: the conversion flags, and the
    // monitor's refresh to wait for when the setting "Display VSync" is on.
    uint32_t GetDisplayFlags() const;
    // Whether the display window shows the channel; closing it there, and
    // showing it again with the device set's filter and conversion flags.
    bool DisplayShowsChannel(uint32_t channel) const;
    void CloseChannelDisplay(uint32_t channel);
    void ReopenChannelDisplay(uint32_t channel);
    // Closes the display window itself (nothing when there is none).
    void CloseDisplayWindow();
    // Stops grabbing and closes the display of every data channel, and says
    // what each was doing; RestartChannels brings back what was running.
    std::vector<KvChannelState> StopChannels();
    void RestartChannels(const std::vector<KvChannelState>& states);

    // Whether camera settings changed since the configuration was loaded or saved.
    bool IsConfigModified() const { return m_bConfigModified; }
    void SetConfigModified(bool modified) { m_bConfigModified = modified; }
    const QString& GetCurrentFile() const { return m_sCurrentFile; }
    const QString& GetLastConfigPath() const { return m_sLastConfigPath; }

    // The File commands; the result code (0 saved).
    KvResult Save();
    KvResult SaveAs();
    // Loads a configuration file (no path: asks for one); fills the error
    // object and, with "Ignore connectivity information", the name and type
    // of the camera chosen in the file. force: load a camera configuration
    // even without a device set up.
    KvResult LoadConfigurationFile(const QString& path, KvErrorInterface& error,
                                   KvString& cameraName, KvString& cameraType, bool force);

    // ---- the main sheet --------------------------------------------------
    KvPropertySheet* GetSheet() const { return m_pSheet.get(); }
    // The page of that role when the program has one; null otherwise.
    KvAppPage* GetPage(KvPageRole role) const;
    // Whether the page is in the sheet now.
    bool IsPageShown(KvPageRole role) const;
    // Makes the page of that role the active one; false when the sheet has
    // no such page or a page refused.
    bool ShowPage(KvPageRole role);
    // Puts the configurator-mode pages into the sheet in their places, or
    // takes them out.
    void SetConfiguratorPagesShown(bool shown);

    // A message box with the program's title as caption.
    int Message(const KvString& text, uint32_t style = KvMB::OK) const;
    // Recomputes the menu states and the window title.
    void UpdateMenu();
    // Carries out a command of the menu or the sheet's buttons.
    void OnCommand(int id);
    // Whether anything carries the command out at all (a command nobody
    // carries out stays grey whatever the state).
    bool IsCommandAvailable(int id) const;

    // The modeless window of Pulse Generators (32834) or PLC Control Bits
    // (32846) while it is open; null otherwise.
    QWidget* GetToolWindow(int id) const;

    // Opens a configuration file: LoadDocument's codes, and 28 for an XML
    // file whose root is not the configuration files' one.
    static KvResult OpenConfigurationFile(KvXMLDocument& doc, const QString& path);

signals:
    void DeviceSetChanged();

private:
    struct PageSlot {
        KvPageEntry m_Entry;
        std::unique_ptr<KvAppPage> m_pPage;
    };

    // start-up
    void CreateMemoryManager();
    void LoadStartupFile(const QString& path, bool lastConfiguration);
    KvResult LoadConfig(KvXMLDocument& doc, const QString& path);
    // Whether a document may be loaded: false when it is older than the
    // program trusts and the user declined to go on.
    bool AcceptDocumentVersion(const KvXMLDocument& doc) const;
    void BuildSheet();
    void BuildMenu();
    // File commands
    void OnNew();
    void OnOpen();
    KvResult SaveLocked();
    // other commands
    // The GenICam button, or Tessary's Configure button, which also pauses
    // the pages around the change and checks the queue memory.
    void OnGenICam(bool configureButton);
    void OnResetIpDevice();
    // The device-reset wait dialog: resets the device and waits until it
    // answers the device finder again. True when it came back (addressChanged
    // then tells whether with another address).
    bool RunResetDialog(KvDevice& device, bool& addressChanged);
    bool HasResetDialog() const;
    // device utilities (KvAppUtilities.cpp)
    void OnSaveToFlash();
    void OnSerialLink();
    // Opens the window of the command, or closes it when it is open.
    void ToggleToolWindow(int id);
    void CloseToolWindows();
    void OnHelp();

public:
    // The program's own about box.
    void OnAbout();

private:
    void OnOptions(bool startup);
    // The toolkit maker's tools: the program to start, empty when it is not installed.
    QString ToolPath(int id) const;
    void RunTool(int id);
    KvAppPage* PageForCommand(int id) const;
    // display (KvAppDisplay.cpp)
    void ApplyDisplaySettings();

    KvAppOptions m_Options;
    std::unique_ptr<KvSettings> m_pStore;
    std::unique_ptr<KvPropertySheet> m_pSheet;
    bool m_bLastConfig = true;
    QString m_sLastConfigPath;
    QString m_sCurrentFile;
    bool m_bConfigModified = false;
    KvAppSettings m_Settings;
    std::unique_ptr<DeviceSet> m_pDeviceSet;
    std::shared_ptr<KvDisplayEx> m_pDisplay;
    std::unique_ptr<KvMemoryManager> m_pMemoryManager;
    std::map<uint32_t, std::unique_ptr<KvImageBuffer>> m_Buffers;
    std::vector<PageSlot> m_Pages;
    // Owned; they delete themselves when closed (QPointer then reads null).
    QPointer<QWidget> m_pSignalDialog;
    QPointer<QWidget> m_pGPIOControlPage;
    QString m_sHelpPath;
    uint32_t m_nCurrentChannel = 0;
    bool m_bNoData = false;
    bool m_bStarted = false;
};

#pragma once
// The "Kovra Configurator" page of KovraGEV's main sheet: every setting of a
// Kovra camera on a panel, applied at once to the running acquisition, with
// the camera's console beside it.
//
// Layout: the setting panels in a tab control, the common strip with the
// status line below it, the terminal window to the right. The panels and the
// terminal are made on the first activation and refreshed on every later one.
//
// Status: the camera's speed and exposure are polled on timers 9871 and 9870
// while the camera is triggered in fast mode, and once after a write that
// changes them (9875, 9874); 9876 refreshes the temperature. The delays come
// from the section "Communications" of the settings ("gcsWr", "gceWr").

#include <QTimer>
#include <map>
#include <memory>
#include <vector>

#include "CameraLinkGigE.h"
#include "KovraModelRecord.h"
#include "KvAppPage.h"

class CCommonCntrl;
class CTerminal;
class KovraPanel;
struct KovraTerminalCommand;
class QLabel;
class QTabWidget;
class VarkelKovra;

class KvExternalProgramPage : public KvAppPage {
    Q_OBJECT
public:
    // Ids of the page's own controls and of its status timers.
    static constexpr int ID_TITLE = 1199;
    static constexpr int ID_TABS = 1200;
    static constexpr int ID_ERROR_TEXT = 1226;  // the command that shows an error in the page
    static constexpr int TIMER_EXPOSURE = 9870;
    static constexpr int TIMER_SPEED = 9871;
    static constexpr int TIMER_EXPOSURE_ONCE = 9874;
    static constexpr int TIMER_SPEED_ONCE = 9875;
    static constexpr int TIMER_TEMPERATURE = 9876;
    static constexpr int DEFAULT_SPEED_DELAY_MS = 1500;
    static constexpr int DEFAULT_EXPOSURE_DELAY_MS = 1000;

    explicit KvExternalProgramPage(KvApp& app);
    ~KvExternalProgramPage() override;

    bool OnSetActive() override;
    void OnDeviceSetChanged() override;

    // ---- what the panels use ------------------------------------------
    // The camera of the connection when it is one of the family; else null.
    VarkelKovra* Camera() const;
    const KovraModelRecord& Record() const { return m_Record; }
    CameraLinkGigE& Writer() { return m_Writer; }
    // Reports a failed write: the camera's error text, else its "Last Error
    // String", else "Error code=N"; shown in the page (or, before the page
    // exists on screen, in a message box).
    void ReportError(KvResult code);
    // One-shot status refreshes after a write.
    void RequestSpeedRefresh();
    void RequestExposureRefresh();
    // The periodic status timers follow the camera's trigger settings.
    void FollowTriggerSettings();
    // Every panel reads the camera again; the periodic status timers follow
    // the trigger settings with the configured period.
    void RefreshAllPanels();
    // The same after the camera's settings changed behind the camera object
    // (a typed command, a script): they are read back from the camera first.
    void ReadBackAndRefresh();
    // Hands a typed line and the camera's reply to the panel that shows the
    // same setting.
    void OnTerminalCommand(const QString& line, const QString& reply);

    // ---- what tests and the terminal look at -----------------------------
    bool IsTimerActive(int id) const;
    void StopTimer(int id);
    void StartTemperatureTimer();
    int SpeedDelayMs() const;
    int ExposureDelayMs() const;
    QString StatusSpeedText() const;
    QString StatusExposureText() const;
    QString ErrorText() const;
    QStringList TabCaptions() const;
    QStringList CommonTabCaptions() const;
    CTerminal* Terminal() const { return m_pTerminal; }
    KovraPanel* Panel(const QString& caption) const;

private:
    void BuildFrame(VarkelKovra& camera);
    void UpdatePeriodicTimers(int periodMs);
    void OnTimer(int id);
    void ShowError(const QString& text);
    // A typed "shw", "svw", "sdm" or "sbd", carried out through the camera's
    // parameters so that the grabber follows.
    void ApplyImageFormatCommand(const KovraTerminalCommand& command);
    QTimer& Timer(int id);

    CameraLinkGigE m_Writer;
    KovraModelRecord m_Record;
    QTabWidget* m_pTabs = nullptr;
    CCommonCntrl* m_pCommon = nullptr;
    CTerminal* m_pTerminal = nullptr;
    QLabel* m_pErrorText = nullptr;
    QLabel* m_pTitle = nullptr;
    std::vector<std::pair<QString, KovraPanel*>> m_Panels;
    std::map<int, std::unique_ptr<QTimer>> m_Timers;
    // The camera the terminal listens to; forgotten when the device set goes.
    VarkelKovra* m_pListenedCamera = nullptr;
};

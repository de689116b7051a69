/*
 * Hosts the Kovra panels beside a terminal. OnSetActive checks the device set and camera, builds
 * the widgets once, refreshes every panel and makes the terminal the camera's console listener.
 * Typed commands come back through OnTerminalCommand, which reads the camera back or reapplies the
 * image format, updates the speed and exposure texts, and schedules one-shot polls. Five timers
 * keyed by id feed OnTimer; the periodic speed and exposure polls run only while the trigger is in
 * fast mode. Write errors go to the page's error label, or to an app message when the page is
 * hidden.
 */
#include "KvExternalProgramPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>
#include <array>
#include <cstdio>

#include "CCommonCntrl.h"
#include "CTerminal.h"
#include "KovraConnectionMode.h"
#include "KovraPanel.h"
#include "KovraPanelTabs.h"
#include "KovraImageFormatCommand.h"
#include "KovraTerminalCommand.h"
#include "KvQtText.h"
#include "KvSettings.h"
#include "KvUiIds.h"
#include "VarkelKovra.h"

namespace {

constexpr const char* COMMUNICATIONS = "Communications";
// Compared in UpdatePeriodicTimers against the camera's trigger type and mode.
constexpr int64_t TRIGGER_OFF = 0;
constexpr int64_t TRIGGER_MODE_FAST = 1;

// What the grabber's buffers are made for: size, pixel type and taps.
std::array<int64_t, 4> ImageFormat(const VarkelKovra& camera) {
    // An entry stays 0 for any parameter the camera fails to read, since the results are not
    // checked.
    std::array<int64_t, 4> format{};
    const uint32_t ids[] = {KvCameraParam::WIDTH, KvCameraParam::HEIGHT, KvCameraParam::PIXEL_TYPE,
                            KvCameraParam::TAPS};
    for (size_t i = 0; i < format.size(); ++i) {
        camera.GetParameter(ids[i], format[i]);
    }
    return format;
}

QString SpeedText(double speed) {
    char text[64];
    std::snprintf(text, sizeof text, "Speed: %9.2f fps", speed);
    return QString::fromLatin1(text);
}

QStringList Captions(const QTabWidget* tabs) {
    QStringList captions;
    // A null tab widget gives an empty list.
    for (int i = 0; tabs && i < tabs->count(); ++i) {
        captions << tabs->tabText(i);
    }
    return captions;
}

}  // namespace

KvExternalProgramPage::KvExternalProgramPage(KvApp& app)
    : KvAppPage(app, QStringLiteral("Kovra Configurator")), m_Writer(app) {
    for (int id :
         {TIMER_EXPOSURE, TIMER_SPEED, TIMER_EXPOSURE_ONCE, TIMER_SPEED_ONCE, TIMER_TEMPERATURE}) {
        auto timer = std::make_unique<QTimer>(this);
        timer->setObjectName(QStringLiteral("timer%1").arg(id));
        // Only the two "once" timers are single-shot; each timeout reaches OnTimer with its own
        // id.
        timer->setSingleShot(id == TIMER_EXPOSURE_ONCE || id == TIMER_SPEED_ONCE);
        connect(timer.get(), &QTimer::timeout, this, [this, id] { OnTimer(id); });
        m_Timers.emplace(id, std::move(timer));
    }
}

KvExternalProgramPage::~KvExternalProgramPage() {
    // The camera keeps no listener that outlives the page.
    if (VarkelKovra* camera = Camera(); camera && camera == m_pListenedCamera) {
        camera->SetConsoleListener(nullptr);
    }
}

VarkelKovra* KvExternalProgramPage::Camera() const {
    const DeviceSet* set = App().GetDeviceSet();
    // Null when there is no device set or its camera is not a VarkelKovra.
    return set ? dynamic_cast<VarkelKovra*>(set->camera()) : nullptr;
}

void KvExternalProgramPage::OnDeviceSetChanged() {
    // The old camera is gone with its device set; the new one has no listener yet.
    m_pListenedCamera = nullptr;
    // Every timer stops, including the one-shot and temperature timers.
    for (auto& [id, timer] : m_Timers) {
        timer->stop();
    }
}

// Each refusal shows a message and returns false; only the last path builds the frame and attaches
// the listener.
bool KvExternalProgramPage::OnSetActive() {
    const DeviceSet* set = App().GetDeviceSet();
    if (!set) {
        return false;
    }
    if (KovraIsMulticastSlave(*set)) {
        App().Message(KvString("Kovra Configurator can not work in Multicast Slave mode!"));
        return false;
    }
    if (KovraIsGenICamChosen(App())) {
        App().Message(KvString("Kovra Configurator can not work in Gen<I>Cam mode"));
        return false;
    }
    VarkelKovra* camera = Camera();
    if (!camera) {
        App().Message(KvString("Lost camera connection"));
        return false;
    }
    // Must run before SetConsoleListener, because m_pTerminal is created on the first build.
    BuildFrame(*camera);
    camera->SetConsoleListener(m_pTerminal);
    m_pListenedCamera = camera;
    return true;
}

void KvExternalProgramPage::BuildFrame(VarkelKovra& camera) {
    // The model record is re-read on each activation; the widgets are built only once.
    m_Record = KovraMakeModelRecord(camera);
    if (!m_pTabs) {
        m_pTabs = KvSetControlId(new QTabWidget(this), ID_TABS);
        // Every tab in sight: the page is as wide as its row of tabs.
        m_pTabs->setUsesScrollButtons(false);
        m_pCommon = new CCommonCntrl(this);
        m_pTerminal = new CTerminal(*this, this);
        m_pErrorText = KvSetControlId(new QLabel(this), ID_ERROR_TEXT);
        m_pErrorText->setWordWrap(true);
        m_pTitle = KvSetControlId(new QLabel(this), ID_TITLE);
        auto* panels = new QVBoxLayout;
        panels->addWidget(m_pTitle);
        panels->addWidget(m_pTabs, 1);
        panels->addWidget(m_pCommon);
        panels->addWidget(m_pErrorText);
        auto* layout = new QHBoxLayout(this);
        layout->addLayout(panels, 3);
        layout->addWidget(m_pTerminal, 2);

        // Tabs marked m_bCommonStrip go into the common control's strip, and the rest go into the
        // main tabs. All of them are recorded in m_Panels for refreshing and for lookup by
        // caption.
        for (const KovraPanelTab& tab : KovraMakePanelTabs(*this)) {
            QTabWidget* tabs = tab.m_bCommonStrip ? m_pCommon->Tabs() : m_pTabs;
            tabs->addTab(tab.m_pPanel, tab.m_sCaption);
            tabs->setVisible(true);
            m_Panels.emplace_back(tab.m_sCaption, tab.m_pPanel);
        }
    }
    m_pTitle->setText(QString::fromStdString(m_Record.m_sTitle));
    for (const auto& [caption, panel] : m_Panels) {
        panel->Refresh();
    }
    // On a build, the default delay is used instead of the stored one.
    UpdatePeriodicTimers(DEFAULT_SPEED_DELAY_MS);
}

void KvExternalProgramPage::RefreshAllPanels() {
    for (const auto& [caption, panel] : m_Panels) {
        panel->Refresh();
    }
    UpdatePeriodicTimers(SpeedDelayMs());
}

void KvExternalProgramPage::ReadBackAndRefresh() {
    // The camera object learns nothing from a typed command: its settings are
    // read back so that the panels and every later write start from what the
    // camera now holds.
    if (VarkelKovra* camera = Camera()) {
        // The image format is compared before and after ProcessGWS to detect a change.
        const std::array<int64_t, 4> before = ImageFormat(*camera);
        camera->ProcessGWS();
        if (ImageFormat(*camera) != before) {
            // A loaded set or a script changed the image format: the
            // channels start again with buffers for the new one.
            m_Writer.ApplyAndStartAll(App().StopChannels());
        }
    }
    RefreshAllPanels();
}

// Re-evaluates the periodic polls after the trigger settings change.
void KvExternalProgramPage::FollowTriggerSettings() {
    UpdatePeriodicTimers(SpeedDelayMs());
}

void KvExternalProgramPage::UpdatePeriodicTimers(int periodMs) {
    VarkelKovra* camera = Camera();
    // These defaults keep the polls off when there is no camera.
    int64_t triggerType = TRIGGER_OFF;
    int64_t triggerMode = 0;
    if (camera) {
        camera->GetParameter(KvString(KovraName(KovraRow::TRIGGER_TYPE)), triggerType);
        camera->GetParameter(KvString(KovraName(KovraRow::TRIGGER_MODE)), triggerMode);
    }
    // A camera triggered in fast mode changes speed and exposure on its own.
    if (camera && triggerType != TRIGGER_OFF && triggerMode == TRIGGER_MODE_FAST) {
        // start restarts a running timer with the new period.
        Timer(TIMER_SPEED).start(periodMs);
        Timer(TIMER_EXPOSURE).start(periodMs);
    } else {
        Timer(TIMER_SPEED).stop();
        Timer(TIMER_EXPOSURE).stop();
    }
}

int KvExternalProgramPage::SpeedDelayMs() const {
    // Reads "gcsWr" from the Communications section, defaulting to DEFAULT_SPEED_DELAY_MS;
    // ExposureDelayMs does the same with "gceWr".
    return static_cast<int>(App().Store().GetInt(COMMUNICATIONS, "gcsWr", DEFAULT_SPEED_DELAY_MS));
}

int KvExternalProgramPage::ExposureDelayMs() const {
    return static_cast<int>(
        App().Store().GetInt(COMMUNICATIONS, "gceWr", DEFAULT_EXPOSURE_DELAY_MS));
}

void KvExternalProgramPage::RequestSpeedRefresh() {
    // Restarting the one-shot timer on every call yields a single poll after the last of a quick
    // series of commands.
    Timer(TIMER_SPEED_ONCE).start(SpeedDelayMs());
}

void KvExternalProgramPage::RequestExposureRefresh() {
    Timer(TIMER_EXPOSURE_ONCE).start(ExposureDelayMs());
}

QTimer& KvExternalProgramPage::Timer(int id) {
    // at throws for an unknown id, while IsTimerActive returns false in that case.
    return *m_Timers.at(id);
}

bool KvExternalProgramPage::IsTimerActive(int id) const {
    const auto found = m_Timers.find(id);
    return found != m_Timers.end() && found->second->isActive();
}

void KvExternalProgramPage::StopTimer(int id) {
    Timer(id).stop();
}

void KvExternalProgramPage::StartTemperatureTimer() {
    // Uses the speed delay as its period; the timer repeats until it is stopped.
    Timer(TIMER_TEMPERATURE).start(SpeedDelayMs());
}

void KvExternalProgramPage::OnTimer(int id) {
    VarkelKovra* camera = Camera();
    // Nothing is polled until a camera and the common strip exist.
    if (!camera || !m_pCommon) {
        return;
    }
    if (id == TIMER_SPEED || id == TIMER_SPEED_ONCE) {
        // The poll is the page's own business, not the user's console traffic.
        camera->ShowCamSpeedPoll(false);
        double speed = 0.0;
        const KvResult result =
            camera->GetParameter(KvString(KovraName(KovraRow::CAMERA_SPEED)), speed);
        // The camera's display is switched back on whatever the read returned.
        camera->ShowCamSpeedPoll(true);
        // A failed read leaves the previous text in place.
        if (result == KvCode::OK) {
            m_pCommon->SetSpeedText(SpeedText(speed));
        }
    } else if (id == TIMER_EXPOSURE || id == TIMER_EXPOSURE_ONCE) {
        camera->ShowCamExpPoll(false);
        int64_t exposure = 0;
        const KvResult result =
            camera->GetParameter(KvString(KovraName(KovraRow::CAMERA_EXPOSURE)), exposure);
        camera->ShowCamExpPoll(true);
        if (result == KvCode::OK) {
            m_pCommon->SetExposureText(QStringLiteral("Exposure: %1 uSec").arg(exposure));
        }
    } else if (id == TIMER_TEMPERATURE) {
        camera->ShowTemperaturePoll(false);
        // The panel is found by the caption "Temperature", the same caption KovraMakePanelTabs
        // gives it.
        if (KovraPanel* temperature = Panel(QStringLiteral("Temperature"))) {
            temperature->Refresh();
        }
        camera->ShowTemperaturePoll(true);
    }
}

// The text comes from the device set's error info, then from the LAST_ERROR_STRING parameter, and
// finally from the bare code.
void KvExternalProgramPage::ReportError(KvResult code) {
    QString text;
    if (const DeviceSet* set = App().GetDeviceSet()) {
        KvErrorInfo info;
        set->Object().GetErrorInfo(&info);
        text = KvToQString(info.m_sMessage);
        if (text.isEmpty()) {
            KvString last;
            set->Object().GetParameter(KvString(KovraName(KovraRow::LAST_ERROR_STRING)), last);
            text = KvToQString(last).trimmed();
        }
    }
    if (text.isEmpty()) {
        text = QStringLiteral("Error code=%1").arg(code);
    }
    if (m_pErrorText && isVisible()) {
        // Shown in the page once the write's own work is done.
        QMetaObject::invokeMethod(
            this, [this, text] { ShowError(text); }, Qt::QueuedConnection);
    } else {
        // Used when the page is hidden or has not been built yet.
        App().Message(KvFromQString(text));
    }
}

void KvExternalProgramPage::ShowError(const QString& text) {
    m_pErrorText->setText(text);
}

void KvExternalProgramPage::OnTerminalCommand(const QString& line, const QString& reply) {
    const KovraTerminalCommand command =
        KovraParseTerminalCommand(line.toStdString(), reply.toStdString());
    // Lines the parser rejected change nothing.
    if (command.m_sMnemonic.empty()) {
        return;
    }
    const std::string& mnemonic = command.m_sMnemonic;
    // Image-format settings are applied through the writer; other settings and read-all commands
    // re-read the camera.
    if (command.IsSet() && KovraIsImageFormatCommand(mnemonic)) {
        ApplyImageFormatCommand(command);
    } else if (command.IsSet() || command.ChangesEverything()) {
        ReadBackAndRefresh();
    }
    // gcs and gce answers go to the status strip with CRLF replaced by spaces; every other
    // mnemonic is offered to each panel.
    if (mnemonic == "gcs") {
        m_pCommon->SetSpeedText(QString::fromStdString(
            KovraSpeedStatusText(QString::fromStdString(command.m_sValue)
                                     .replace(QStringLiteral("\r\n"), QStringLiteral(" "))
                                     .toStdString())));
    } else if (mnemonic == "gce") {
        m_pCommon->SetExposureText(QString::fromStdString(
            KovraExposureStatusText(QString::fromStdString(command.m_sValue)
                                        .replace(QStringLiteral("\r\n"), QStringLiteral(" "))
                                        .toStdString())));
    } else {
        for (const auto& [caption, panel] : m_Panels) {
            panel->ShowTerminalValue(mnemonic, command.m_sValue);
        }
    }
    // A setting that can change speed or exposure schedules a one-shot poll of it.
    if (command.AffectsSpeed()) {
        RequestSpeedRefresh();
    }
    if (command.AffectsExposure()) {
        RequestExposureRefresh();
    }
}

void KvExternalProgramPage::ApplyImageFormatCommand(const KovraTerminalCommand& command) {
    VarkelKovra* camera = Camera();
    if (!camera) {
        return;
    }
    // An error is reported, but the panels are still refreshed so they show what the camera holds.
    if (const KvResult result =
            KovraApplyImageFormatCommand(m_Writer, *camera, command.m_sMnemonic, command.m_sValue);
        result != KvCode::OK) {
        ReportError(result);
    }
    RefreshAllPanels();
}

QString KvExternalProgramPage::StatusSpeedText() const {
    return m_pCommon ? m_pCommon->SpeedText() : QString();
}

QString KvExternalProgramPage::StatusExposureText() const {
    return m_pCommon ? m_pCommon->ExposureText() : QString();
}

QString KvExternalProgramPage::ErrorText() const {
    return m_pErrorText ? m_pErrorText->text() : QString();
}

QStringList KvExternalProgramPage::TabCaptions() const {
    return Captions(m_pTabs);
}

QStringList KvExternalProgramPage::CommonTabCaptions() const {
    return Captions(m_pCommon ? m_pCommon->Tabs() : nullptr);
}

// Returns the first panel with that caption, or null if there is none.
KovraPanel* KvExternalProgramPage::Panel(const QString& caption) const {
    for (const auto& [name, panel] : m_Panels) {
        if (name == caption) {
            return panel;
        }
    }
    return nullptr;
}

// The connection page: its controls, their states, the fields shown from the
// configuration, the application control mode, leaving the page and the
// configuration files given to it.
#include "KvDeviceDlg.h"
#include "KvQtText.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "KvApp.h"
#include "KvAppCommands.h"
#include "KvConnectionRules.h"
#include "KvDevice.h"
#include "KvPropertySheet.h"
#include "KvSettings.h"
#include "KvUiIds.h"

// Type text that stands for the GenICam path: OnApplicationControlMode writes it into the type
// field, and a loaded configuration carrying it counts as unidentified.
const KvString KV_GIGE_VISION_DEVICE_TYPE = "Gigabit Ethernet Vision Protocol Device";
const KvString KV_MEDIUM_MODE_CAMERA_TYPE = "Standard CameraLink Camera";

namespace {

// Name of the dynamic property on the communication-mode edit that holds the numeric mode beside
// its shown name.
constexpr const char* VALUE_PROPERTY = "kvValue";
constexpr const char* NOT_CONNECTED = "Not connected...";

}  // namespace

// Reads three connection options from the settings store: forcing the IP is off by default, and
// the other two are on. The destructor writes them back, so changes made while the page exists are
// kept.
KvDeviceDlg::KvDeviceDlg(KvApp& app) : KvAppPage(app, tr("Connection")) {
    KvSettings& store = App().Store();
    m_bSetIpOnConnect = store.GetInt("", "ForceIPOnConnect", 0) != 0;
    m_bInternalReconnection = store.GetInt("", "Automatic Internal Reconnection", 1) != 0;
    m_bInterruptKeepAlive = store.GetInt("", "Interrupt Port Keep Alive", 1) != 0;
    BuildControls();
}

KvDeviceDlg::~KvDeviceDlg() {
    KvSettings& store = App().Store();
    store.SetInt("", "ForceIPOnConnect", m_bSetIpOnConnect ? 1 : 0);
    store.SetInt("", "Automatic Internal Reconnection", m_bInternalReconnection ? 1 : 0);
    store.SetInt("", "Interrupt Port Keep Alive", m_bInterruptKeepAlive ? 1 : 0);
}

void KvDeviceDlg::BuildControls() {
    // Each control gets its id through KvSetControlId, so later code finds it with KvFindControl.
    // Buttons have autoDefault turned off, so a focused button does not become the page's default
    // for Enter.
    auto field = [this](int id, bool readOnly) {
        auto* edit = KvSetControlId(new QLineEdit(this), id);
        edit->setReadOnly(readOnly);
        return edit;
    };
    auto button = [this](int id, const QString& text) {
        auto* b = KvSetControlId(new QPushButton(text, this), id);
        b->setAutoDefault(false);
        return b;
    };

    auto* device = new QGroupBox(tr("Network device"), this);
    auto* grid = new QGridLayout(device);
    m_pDetect = button(ID_DETECT, tr("&Detect..."));
    grid->addWidget(m_pDetect, 0, 0);
    // Six labelled edits in two label and edit column pairs, 0/1 and 2/3. Only the device name can
    // be edited.
    const struct {
        int m_nId;
        const char* m_pLabel;
        int m_nRow, m_nColumn;
    } fields[] = {{ID_IP_ADDRESS, "IP address", 1, 0},
                  {ID_DEVICE_NAME, "Device name", 1, 2},
                  {ID_MAC_ADDRESS, "MAC address", 2, 0},
                  {ID_ADAPTER_MAC, "MAC address (NIC)", 2, 2},
                  {ID_COMMUNICATION_MODE, "Communication mode", 3, 0},
                  {ID_STATUS, "Status", 3, 2}};
    for (const auto& f : fields) {
        QLineEdit* edit = field(f.m_nId, f.m_nId != ID_DEVICE_NAME);
        auto* label = new QLabel(tr(f.m_pLabel), device);
        label->setBuddy(edit);
        grid->addWidget(label, f.m_nRow, f.m_nColumn);
        grid->addWidget(edit, f.m_nRow, f.m_nColumn + 1);
    }
    // The device name is found again by its id. Typing in it marks the page modified and refreshes
    // the button states.
    m_pDeviceName = KvFindControl<QLineEdit>(this, ID_DEVICE_NAME);
    connect(m_pDeviceName, &QLineEdit::textEdited, this, [this] {
        MarkModified();
        UpdateControls();
    });
    auto* options = new QHBoxLayout;
    m_pFlags = button(ID_CONNECTION_FLAGS, tr("Conn&ection Flags..."));
    m_pMultiTarget = button(ID_MULTI_TARGET, tr("&Multi-target..."));
    m_pPorts = button(ID_NETWORK_PORTS, tr("Network &Ports..."));
    options->addWidget(m_pFlags);
    options->addWidget(m_pMultiTarget);
    options->addWidget(m_pPorts);
    options->addStretch(1);
    // The options row spans all four grid columns in row 4. Stretch on columns 1 and 3 lets the
    // edits grow while the labels keep their width.
    grid->addLayout(options, 4, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    auto* camera = new QGroupBox(tr("Camera"), this);
    auto* cameraRow = new QHBoxLayout(camera);
    QLineEdit* type = field(ID_CAMERA_TYPE, true);
    auto* typeLabel = new QLabel(tr("Camera type"), camera);
    typeLabel->setBuddy(type);
    m_pSelect = button(ID_SELECT, tr("Se&lect..."));
    cameraRow->addWidget(typeLabel);
    cameraRow->addWidget(type, 1);
    cameraRow->addWidget(m_pSelect);

    auto* mode = new QGroupBox(tr("Application control mode"), this);
    auto* modeRow = new QHBoxLayout(mode);
    // One option chooses between a single check box and a pair of radio buttons. Only the radio
    // form creates m_pUseConfigurator, and SetRadios and the connection loop below test it before
    // use. In the check box form, the whole group is shown only while the GenApi setting is on.
    if (App().GetOptions().m_ConnectionPage.m_bGenApiCheckBox) {
        m_pUseGenICam = KvSetControlId(new QCheckBox(tr("use &GenApi"), mode), ID_USE_GENICAM);
        mode->setVisible(App().Settings().m_bEnableGenApi);
        modeRow->addWidget(m_pUseGenICam);
    } else {
        m_pUseGenICam =
            KvSetControlId(new QRadioButton(tr("Use Gen<i>Cam node tree"), mode), ID_USE_GENICAM);
        m_pUseConfigurator = KvSetControlId(new QRadioButton(tr("Use Kovra Configurator"), mode),
                                            ID_USE_CONFIGURATOR);
        m_pUseConfigurator->setChecked(true);
        modeRow->addWidget(m_pUseGenICam);
        modeRow->addWidget(m_pUseConfigurator);
    }
    modeRow->addStretch(1);

    auto* actions = new QHBoxLayout;
    m_pConnect = button(ID_CONNECT, tr("&Connect"));
    m_pDisconnect = button(ID_DISCONNECT, tr("&Disconnect"));
    actions->addStretch(1);
    actions->addWidget(m_pConnect);
    actions->addWidget(m_pDisconnect);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(device);
    layout->addWidget(camera);
    layout->addWidget(mode);
    layout->addLayout(actions);
    layout->addStretch(1);

    connect(m_pDetect, &QPushButton::clicked, this, &KvDeviceDlg::OnDetect);
    connect(m_pSelect, &QPushButton::clicked, this, &KvDeviceDlg::OnSelectCamera);
    // After a successful Connect, focus moves to the sheet unless the acquisition-after-connect
    // setting is on and that page could be shown. ShowPage is called only when the setting is on.
    connect(m_pConnect, &QPushButton::clicked, this, [this] {
        if (Connect() && !(App().Settings().m_bAcquisitionAfterConnect &&
                           App().ShowPage(KvPageRole::Acquisition))) {
            GetSheet()->setFocus();
        }
    });
    connect(m_pDisconnect, &QPushButton::clicked, this, [this] { Disconnect(); });
    connect(m_pFlags, &QPushButton::clicked, this, &KvDeviceDlg::OnConnectionFlags);
    connect(m_pMultiTarget, &QPushButton::clicked, this, &KvDeviceDlg::OnMultiTarget);
    connect(m_pPorts, &QPushButton::clicked, this, &KvDeviceDlg::OnNetworkPorts);
    // The loop wires both mode controls; a control that does not exist (the check box form) is
    // skipped.
    for (QAbstractButton* choice :
         {m_pUseGenICam, static_cast<QAbstractButton*>(m_pUseConfigurator)}) {
        if (choice) {
            connect(choice, &QAbstractButton::clicked, this, [this] {
                OnApplicationControlMode();
                UpdateControls();
            });
        }
    }
}

// ---- small helpers ------------------------------------------------------

KvString KvDeviceDlg::Field(int id) const {
    // const_cast because KvFindControl takes a non-const parent. A missing control gives an empty
    // string.
    auto* edit = KvFindControl<QLineEdit>(const_cast<KvDeviceDlg*>(this), id);
    return edit ? KvString(edit->text().toStdString()) : KvString();
}

void KvDeviceDlg::SetField(int id, const KvString& text) {
    if (auto* edit = KvFindControl<QLineEdit>(this, id)) {
        edit->setText(KvToQString(text));
        // Cursor at 0, so the start of a long value stays visible.
        edit->setCursorPosition(0);
    }
}

void KvDeviceDlg::SetStatus(const QString& text) {
    SetField(ID_STATUS, KvString(text.toStdString()));
}

// Shows the enum name for the mode from the configuration's enum table. Mode 0, or a failed index
// lookup, shows empty text. The raw number is stored in the property, so GetCommunicationMode
// never has to parse the shown name.
void KvDeviceDlg::SetCommunicationMode(int64_t mode) {
    auto* edit = KvFindControl<QLineEdit>(this, ID_COMMUNICATION_MODE);
    KvString name;
    uint32_t index = 0;
    if (mode != 0 &&
        App().mConfig.GetIndex(KvConfigParam::COMMUNICATION_MODE, index) == KvCode::OK) {
        App().mConfig.FindEnumNameByIndex(index, mode, name);
    }
    edit->setText(KvToQString(name));
    edit->setProperty(VALUE_PROPERTY, QVariant::fromValue<qlonglong>(mode));
}

int64_t KvDeviceDlg::GetCommunicationMode() const {
    const auto* edit =
        KvFindControl<QLineEdit>(const_cast<KvDeviceDlg*>(this), ID_COMMUNICATION_MODE);
    // An unset property is an invalid QVariant, and toLongLong gives 0 for it, the same value
    // ResetPage stores.
    return edit->property(VALUE_PROPERTY).toLongLong();
}

void KvDeviceDlg::MarkModified() {
    SetModified(true);
}

// The click is queued to run after the current handler returns, and it is skipped if the button is
// disabled by then. A posted Detect, Select or Connect therefore follows the states UpdateControls
// has set in the meantime.
void KvDeviceDlg::PostCommand(int id) {
    QMetaObject::invokeMethod(
        this,
        [this, id] {
            if (auto* b = KvFindControl<QPushButton>(this, id); b && b->isEnabled()) {
                b->click();
            }
        },
        Qt::QueuedConnection);
}

bool KvDeviceDlg::IsConnected() const {
    const DeviceSet* set = App().GetDeviceSet();
    const KvDevice* device = set ? set->GetDevice() : nullptr;
    return device && device->IsConnected();
}

bool KvDeviceDlg::IsConfigured() const {
    return App().mConfig.GetDeviceCount() > 0;
}

bool KvDeviceDlg::IsGenICamSelected() const {
    return m_pUseGenICam->isChecked();
}

// ---- states of the controls ----------------------------------------------

void KvDeviceDlg::UpdateControls() {
    UpdateControls(IsConfigured());
}

void KvDeviceDlg::UpdateControls(bool configured) {
    const bool connected = IsConnected();
    const KvString ip = Field(ID_IP_ADDRESS);
    const bool haveAddress = !ip.IsEmpty() && ip != "0.0.0.0";
    SetRadios(RadioCause::Update);
    m_pDetect->setEnabled(!connected);
    m_pDeviceName->setEnabled(!connected);
    m_pMultiTarget->setEnabled(configured && !connected);
    m_pFlags->setEnabled(configured && !connected);
    m_pSelect->setEnabled(configured && !connected && !IsGenICamSelected() &&
                          !App().Settings().m_bMediumMode);
    // Ports are enabled only for communication modes that KvCommunicationMode reports as having
    // selectable ports.
    m_pPorts->setEnabled(configured && !connected &&
                         KvCommunicationMode::HasSelectablePorts(GetCommunicationMode()));
    m_pConnect->setEnabled(haveAddress && !(connected && !IsModified()) &&
                           (IsGenICamSelected() || !Field(ID_CAMERA_TYPE).IsEmpty()));
    m_pDisconnect->setEnabled(connected);
    if (KvPropertySheet* sheet = App().GetSheet()) {
        if (QPushButton* info = sheet->GetButton(KvCmd::CAMINFO)) {
            info->setEnabled(configured && App().GetDeviceSet() && !IsGenICamSelected() &&
                             App().IsCommandAvailable(KvCmd::CAMINFO));
        }
    }
    App().UpdateMenu();
}

// The choice between the two paths exists only for a GigE Vision mode on a configured page. An
// unidentified device forces GenICam and locks both controls. For an identified device the cause
// decides: Detection takes the settings preference, Update keeps the current check, and FileLoad
// picks the configurator. Outside that case the configurator path is chosen. While connected, both
// controls are disabled.
void KvDeviceDlg::SetRadios(RadioCause cause) {
    const int64_t mode = GetCommunicationMode();
    bool genicam = false;
    bool enabled = false;
    // Tessary offers the GenICam path only while its setting allows it.
    const bool offered =
        !App().GetOptions().m_ConnectionPage.m_bGenApiCheckBox || App().Settings().m_bEnableGenApi;
    if (offered && IsConfigured() && KvCommunicationMode::IsGigEVision(mode)) {
        enabled = m_bIdentified;
        const bool preference = cause == RadioCause::Detection
                                    ? App().Settings().m_bSelectGEVOverAluvo
                                : cause == RadioCause::Update ? m_pUseGenICam->isChecked()
                                                              : false;
        genicam = !m_bIdentified || preference;
    }
    if (IsConnected()) {
        enabled = false;
    }
    m_pUseGenICam->setEnabled(enabled);
    if (m_pUseConfigurator) {
        m_pUseConfigurator->setEnabled(enabled);
        // Radios of one group: checking one clears the other.
        (genicam ? static_cast<QAbstractButton*>(m_pUseGenICam) : m_pUseConfigurator)
            ->setChecked(true);
    } else {
        m_pUseGenICam->setChecked(genicam);
    }
    if (KvPropertySheet* sheet = App().GetSheet()) {
        for (const int id : {KvCmd::GENICAM, KvCmd::CONFIGURE}) {
            if (QPushButton* button = sheet->GetButton(id)) {
                // The sheet's GenICam and configure buttons both follow the same rule: enabled
                // only on the GenICam path with a device set present.
                button->setEnabled(genicam && App().GetDeviceSet());
            }
        }
    }
}

void KvDeviceDlg::OnApplicationControlMode() {
    if (Field(ID_IP_ADDRESS) == "0.0.0.0") {
        return;
    }
    const KvString type = Field(ID_CAMERA_TYPE);
    if (IsGenICamSelected()) {
        m_pSelect->setEnabled(false);
        App().SetConfiguratorPagesShown(false);
        if (type != KV_GIGE_VISION_DEVICE_TYPE) {
            m_sRememberedType = type;
        }
        SetField(ID_CAMERA_TYPE, KV_GIGE_VISION_DEVICE_TYPE);
        m_pConnect->setEnabled(true);
    } else {
        m_pSelect->setEnabled(!App().Settings().m_bMediumMode);
        if (type == KV_GIGE_VISION_DEVICE_TYPE) {
            SetField(ID_CAMERA_TYPE, m_sRememberedType);
        }
        m_pConnect->setEnabled(!Field(ID_CAMERA_TYPE).IsEmpty());
        App().SetConfiguratorPagesShown(true);
    }
}

// ---- fields from the configuration ----------------------------------------

bool KvDeviceDlg::AskToDropChanges() {
    // Without unsaved changes this returns true without asking. Cancel returns false. No saves
    // first, Yes drops the changes, and both of them clear the modified flag and return true.
    if (!App().IsConfigModified()) {
        return true;
    }
    const int answer =
        App().Message("Camera configuration has changed, but not saved.\nContinue without saving?",
                      KvMB::YESNOCANCEL | KvMB::ICONQUESTION);
    if (answer == KvID::CANCEL) {
        return false;
    }
    if (answer == KvID::NO) {
        App().Save();
    }
    App().SetConfigModified(false);
    return true;
}

// If the user cancels the question, the fields keep what they show. Otherwise every field and the
// multi-target members are read from the current configuration device, and m_bDoNotJoin is reset.
void KvDeviceDlg::RefreshFromConfig() {
    if (!AskToDropChanges()) {
        return;
    }
    const KvConfig& config = App().mConfig;
    auto text = [&config](uint32_t id) {
        KvString value;
        config.GetParameter(id, value);
        return value;
    };
    auto number = [&config](uint32_t id) {
        int64_t value = 0;
        config.GetParameter(id, value);
        return value;
    };
    namespace P = KvConfigParam;
    SetField(ID_DEVICE_NAME, text(P::DEVICE_NAME));
    SetField(ID_CAMERA_TYPE, text(P::CAMERA_TYPE));
    SetField(ID_IP_ADDRESS, KvIpField(text(P::IP_ADDRESS)));
    SetField(ID_MAC_ADDRESS, KvMacField(text(P::MAC_ADDRESS)));
    m_nMultiTargetMode = number(P::MULTI_TARGET_MODE);
    m_bMaster = number(P::MASTER) != 0;
    m_sGroupAddress = text(P::MULTICAST_ADDRESS);
    m_bDoNotJoin = false;
    SetCommunicationMode(number(P::COMMUNICATION_MODE));
    SetField(ID_ADAPTER_MAC, KvMacField(text(P::ADAPTER_ID)));
}

// The field is overwritten only when a connected device set answers with its name; otherwise it
// keeps its text.
void KvDeviceDlg::ShowDeviceName() {
    const DeviceSet* set = App().GetDeviceSet();
    KvString name;
    if (set && set->GetDevice() &&
        set->GetDevice()->GetParameter(KvDeviceParam::DEVICE_NAME, name) == KvCode::OK) {
        SetField(ID_DEVICE_NAME, name);
    }
}

void KvDeviceDlg::ShowLoadedConfiguration() {
    // No device finder answered for a configuration from a file: its camera
    // type tells whether a camera sits behind the device.
    KvString type;
    App().mConfig.GetParameter(KvConfigParam::CAMERA_TYPE, type);
    m_bIdentified = type != KV_GIGE_VISION_DEVICE_TYPE;
    RefreshFromConfig();
    SetRadios(RadioCause::FileLoad);
    OnApplicationControlMode();
}

// With connectivity ignored, the name and type from the file are shown directly, without reading
// the configuration; otherwise the full loaded configuration is shown. Connect is tried in both
// cases.
void KvDeviceDlg::LoadAndConnect(const KvString& cameraName, const KvString& cameraType) {
    if (App().Settings().m_bIgnoreConnectivity) {
        m_bIdentified = cameraType != KV_GIGE_VISION_DEVICE_TYPE;
        SetRadios(RadioCause::FileLoad);
        SetField(ID_DEVICE_NAME, cameraName);
        SetField(ID_CAMERA_TYPE, cameraType);
        OnApplicationControlMode();
    } else {
        ShowLoadedConfiguration();
    }
    Connect();
    UpdateControls();
}

// UpdateControls(false) treats the page as unconfigured whatever the configuration still holds.
void KvDeviceDlg::ResetPage() {
    SetStatus(tr(NOT_CONNECTED));
    SetField(ID_DEVICE_NAME, "New Device");
    for (const int id : {ID_CAMERA_TYPE, ID_IP_ADDRESS, ID_MAC_ADDRESS, ID_ADAPTER_MAC}) {
        SetField(id, {});
    }
    SetCommunicationMode(0);
    m_sGroupAddress.Empty();
    m_nMultiTargetMode = 0;
    m_nId[0] = m_nId[1] = 0;
    m_bIdentified = false;
    m_bDoNotJoin = false;
    UpdateControls(false);
}

// ---- the page in the sheet -------------------------------------------------

void KvDeviceDlg::OnInitDialog() {
    // States start as unconfigured until the configuration is checked. Without any device, the
    // device set is deleted. A startup Detect is posted, so it runs after initialisation has
    // finished.
    setAcceptDrops(true);
    UpdateControls(false);
    SetStatus(tr(NOT_CONNECTED));
    if (IsConfigured()) {
        ShowLoadedConfiguration();
        UpdateControls(true);
    } else {
        App().DeleteDeviceSet();
        App().UpdateMenu();
    }
    if (App().Settings().m_bDetectOnStartup) {
        PostCommand(ID_DETECT);
    }
    m_pDetect->setFocus();
}

// Returning false keeps the sheet on this page. An unconfigured page cannot be left, and an
// unmodified one can be left at once. A modified one may first ask about unsaved changes when the
// current file exists, where No keeps the page. Otherwise leaving depends on Connect succeeding.
bool KvDeviceDlg::OnKillActive() {
    if (!IsConfigured()) {
        return false;
    }
    if (!IsModified()) {
        return true;
    }
    if (App().IsConfigModified() && !App().GetCurrentFile().isEmpty() &&
        QFileInfo::exists(App().GetCurrentFile()) &&
        App().Message("Camera configuration has changed, but the changes are not saved to "
                      "file.\nBy continuing, the previous settings will be reloaded from the "
                      "file!\n\nContinue without saving?",
                      KvMB::YESNO | KvMB::ICONQUESTION) == KvID::NO) {
        return false;
    }
    return Connect();
}

// The page claims only these two commands, and OnCommand dispatches them.
bool KvDeviceDlg::HandlesCommand(int id) const {
    return id == KvCmd::TEST_CONNECTION || id == KvCmd::RECONNECT;
}

void KvDeviceDlg::OnCommand(int id) {
    if (id == KvCmd::TEST_CONNECTION) {
        OnTestConnection();
    } else if (id == KvCmd::RECONNECT) {
        Reconnect();
    }
}

void KvDeviceDlg::dragEnterEvent(QDragEnterEvent* event) {
    // Any drag carrying URLs is accepted here; dropEvent then keeps only a first URL that is a
    // local file.
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void KvDeviceDlg::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.front().isLocalFile()) {
        return;
    }
    event->acceptProposedAction();
    // Only the first file is used.
    KvErrorInterface error;
    KvString name, type;
    // The last argument is whether the device name can be edited, which UpdateControls ties to not
    // being connected. The page is reloaded and connected only when loading returns OK.
    if (App().LoadConfigurationFile(urls.front().toLocalFile(), error, name, type,
                                    m_pDeviceName->isEnabled()) == KvCode::OK) {
        LoadAndConnect(name, type);
    }
}

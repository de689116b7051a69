// The connection page finds a device: Detect with the device finder's dialog,
// the camera's model asked over its console, the timing defaults that model
// suggests, and the choice of a camera type from the registry.
#include <QPushButton>
#include <string>

#include "KvApp.h"
#include "KvCameraModelProbe.h"
#include "KvCameraRegistry.h"
#include "KvConnectionRules.h"
#include "KvDevice.h"
#include "KvDeviceDlg.h"
#include "KvDeviceFinder.h"
#include "KvGrabber.h"
#include "KvPropertySheet.h"

void KvDeviceDlg::OnDetect() {
    if (App().IsConfigModified()) {
        if (App().Message("Camera configuration has changed, but not saved.\nContinue without "
                          "saving?",
                          KvMB::OKCANCEL | KvMB::ICONQUESTION) == KvID::CANCEL) {
            return;
        }
        App().SetConfigModified(false);
    }
    // Medium mode asks the finder twice, once for each half of the camera, and the dialog title
    // says which selection is open; in normal mode no title is passed.
    const bool medium = App().Settings().m_bMediumMode;
    KvDeviceFinder finder;
    KvDeviceRecord entry;
    // Any result other than OK, such as the user closing the finder, ends detection before
    // anything is written to the configuration.
    if (finder.SelectDevice(entry, this,
                            medium ? "ZE Redeze Selection - Medium mode - 1 of 2" : nullptr) !=
        KvCode::OK) {
        return;
    }
    KvConfig& config = App().mConfig;
    // An empty configuration gets a device appended and made current, so the SetParameter calls
    // below have a target; otherwise the current device is overwritten in place.
    if (config.GetDeviceCount() == 0) {
        config.AddDevice();
        config.GoLast();
    }
    // The finder's multi-target mode sets the role. Mode 0 makes this device the master. Mode 1
    // keeps the finder's multicast address. Any other mode clears the address. WriteDeviceEntry
    // reads these members, so they must be set before it runs.
    m_nMultiTargetMode = entry.m_nMultiTargetMode;
    m_bMaster = entry.m_nMultiTargetMode == 0;
    m_bDoNotJoin = false;
    m_sGroupAddress = entry.m_nMultiTargetMode == 1 ? entry.m_sMulticastAddress : KvString();
    const KvString name = entry.m_sName.IsEmpty() ? KvString("New device") : entry.m_sName;
    config.SetParameter(KvConfigParam::DEVICE_NAME, name);
    // The camera type is cleared so that no type from an earlier device stays; further down it is
    // set again by medium mode, by the registry or by the console answer.
    config.SetParameter(KvConfigParam::CAMERA_TYPE, KvString());
    WriteDeviceEntry(entry);
    m_nId[0] = entry.m_nId[0];
    m_nId[1] = entry.m_nId[1];
    // In medium mode the second half is selected now; if that selection fails, the method returns
    // before the page is refreshed from the configuration.
    if (medium && !DetectSecondDevice(finder)) {
        return;
    }

    RefreshFromConfig();
    MarkModified();
    UpdateControls(true);

    // A nonzero first id counts as identified. SetRadios forces the GenICam path for an
    // unidentified GigE Vision device.
    m_bIdentified = m_nId[0] != 0;
    SetRadios(RadioCause::Detection);
    bool typeFound = false;
    if (medium) {
        // The two halves of a medium-mode camera are no model of the family.
        SetField(ID_CAMERA_TYPE, KV_MEDIUM_MODE_CAMERA_TYPE);
        typeFound = true;
    } else if (!IsGenICamSelected()) {
        // A type is taken from the registry only when exactly one registered camera matches the
        // ids, so an ambiguous match leaves the field empty for Select.
        KvCameraRegistry registry;
        const KvCameraID id = KvCameraRegistry::GetCameraID(m_nId[0], m_nId[1]);
        if (registry.CountCameras(id) == 1 && registry.FindCamera(id) == KvCode::OK) {
            SetField(ID_CAMERA_TYPE, registry.GetName());
            typeFound = true;
        }
    }
    const bool connectNext = App().Settings().m_bConnectAfterCameraSelection;
    // With a type known, or with GenICam needing none, the next step is Connect; otherwise it is
    // Select. Each step is either a posted click, which runs after this method returns, or just
    // the button's focus.
    if (IsGenICamSelected() || typeFound) {
        UpdateControls();
        connectNext ? PostCommand(ID_CONNECT) : m_pConnect->setFocus();
    } else {
        App().Settings().m_bSelectCameraAfterDetect ? PostCommand(ID_SELECT)
                                                    : m_pSelect->setFocus();
    }

    // A multicast slave may not use the console.
    if (!medium && !(m_nMultiTargetMode == 1 && !m_bMaster)) {
        IdentifyCamera(entry.m_sIp, entry.m_sMac, entry.m_sAdapterID, name,
                       entry.m_nCommunicationMode);
    }
    // The timing suggestion reads the camera type as it stands now, which may be the model
    // IdentifyCamera has just written into the field.
    ApplyTimingDefaults();
    OnApplicationControlMode();
    UpdateControls();
}

// Copies the finder's address fields into the current configuration device and takes the timeout,
// retry, packet and heartbeat values from the application settings. A new device therefore starts
// from the present defaults, not from values left by an earlier device.
void KvDeviceDlg::WriteDeviceEntry(const KvDeviceRecord& entry) {
    namespace P = KvConfigParam;
    KvConfig& config = App().mConfig;
    const KvAppSettings& defaults = App().Settings();
    config.SetParameter(P::IP_ADDRESS, entry.m_sIp);
    config.SetParameter(P::MAC_ADDRESS, entry.m_sMac);
    config.SetParameter(P::COMMUNICATION_MODE, entry.m_nCommunicationMode);
    config.SetParameter(P::ANSWER_TIMEOUT, defaults.m_nAnswerTimeout);
    config.SetParameter(P::RETRY_COUNT, defaults.m_nCommandRetryCount);
    config.SetParameter(P::FIRST_PACKET_TIMEOUT, defaults.m_nFirstPacketTimeout);
    config.SetParameter(P::PACKET_TIMEOUT, defaults.m_nPacketTimeout);
    config.SetParameter(P::REQUEST_TIMEOUT, defaults.m_nRequestTimeout);
    config.SetParameter(P::PACKET_SIZE, defaults.m_nPacketSize);
    config.SetParameter(P::ADAPTER_ID, entry.m_sAdapterID);
    config.SetParameter(P::HEARTBEAT_INTERVAL, defaults.m_nHeartbeatInterval);
    config.SetParameter(P::HEARTBEAT_EXPIRATION, defaults.m_nHeartbeatExpiration);
    // The second device of medium mode follows the first one's multicast role.
    config.SetParameter(P::MULTI_TARGET_MODE, m_nMultiTargetMode);
    config.SetParameter(P::MASTER, int64_t{m_bMaster ? 1 : 0});
    config.SetParameter(P::MULTICAST_ADDRESS, m_sGroupAddress);
    config.SetParameter(P::DEVICE_DETAIL_1, entry.m_sDetail1);
    config.SetParameter(P::DEVICE_DETAIL_2, entry.m_sDetail2);
}

// Writes the medium-mode second half as device index 1, then steps back so that the first half is
// current again. Returns false only when the finder selection does not succeed.
bool KvDeviceDlg::DetectSecondDevice(KvDeviceFinder& finder) {
    KvDeviceRecord entry;
    if (finder.SelectDevice(entry, this, "ZE Redeze Selection - Medium mode - 2 of 2") !=
        KvCode::OK) {
        return false;
    }
    KvConfig& config = App().mConfig;
    // With one device a second one is appended; with more, CURRENT_DEVICE 1 selects the existing
    // second entry, so a repeated detection overwrites that entry instead of adding a third.
    if (config.GetDeviceCount() == 1) {
        config.AddDevice();
        config.GoLast();
    } else {
        config.SetParameter(KvConfigParam::CURRENT_DEVICE, int64_t{1});
    }
    WriteDeviceEntry(entry);
    config.GoPrevious();
    return true;
}

// Points the last configured device at the given address and connects a temporary grabber to ask
// the camera for its model over the console. A failed connection, a failed question or an empty
// model name each return quietly and leave the camera type unchanged.
void KvDeviceDlg::IdentifyCamera(const KvString& ip, const KvString& mac, const KvString& adapter,
                                 const KvString& name, int64_t mode) {
    namespace P = KvConfigParam;
    KvConfig& config = App().mConfig;
    config.GoLast();
    config.SetParameter(P::COMMUNICATION_MODE, mode);
    config.SetParameter(P::IP_ADDRESS, ip);
    config.SetParameter(P::MAC_ADDRESS, mac);
    config.SetParameter(P::ADAPTER_ID, adapter);
    config.SetParameter(P::DEVICE_NAME, name);

    std::string answer;
    {
        KvGrabber grabber;
        if (grabber.Connect(config, 0) != KvCode::OK) {
            return;
        }
        const KvResult asked = KvAskCameraModel(*grabber.GetDevice(), answer);
        // Disconnect comes before the result check, so the connection is closed after a failed
        // question as well.
        grabber.Disconnect();
        if (asked != KvCode::OK) {
            return;
        }
    }
    const std::string model = KvCutCameraModelName(answer);
    if (model.empty()) {
        return;  // no Kovra camera answered: the type stays as it is
    }
    SetField(ID_CAMERA_TYPE, model);
    UpdateControls();
    MarkModified();
    // Focus goes to the sheet's Apply button when there is one, so that Enter applies the new
    // type.
    QPushButton* apply = GetSheet() ? GetSheet()->GetButton(KvPropertySheet::ID_APPLY) : nullptr;
    if (apply) {
        apply->setFocus();
    }
    if (App().Settings().m_bConnectAfterCameraSelection && GetSheet()) {
        // Queued, so Apply runs only after OnDetect has finished its timing defaults and control
        // states.
        QMetaObject::invokeMethod(GetSheet(), &KvPropertySheet::Apply, Qt::QueuedConnection);
    }
}

// Asks KvSuggestTimings for the current camera type with the configured packet size and request
// timeout; with no suggestion nothing changes. The result goes into the application settings, the
// defaults WriteDeviceEntry copies into the next detected device, not into the current
// configuration.
void KvDeviceDlg::ApplyTimingDefaults() {
    int64_t packetSize = 0, requestTimeout = 0;
    App().mConfig.GetParameter(KvConfigParam::PACKET_SIZE, packetSize);
    App().mConfig.GetParameter(KvConfigParam::REQUEST_TIMEOUT, requestTimeout);
    const auto timings =
        KvSuggestTimings(Field(ID_CAMERA_TYPE).view(), static_cast<uint32_t>(packetSize),
                         static_cast<uint32_t>(requestTimeout));
    if (!timings) {
        return;
    }
    KvAppSettings& settings = App().Settings();
    settings.m_nFirstPacketTimeout = timings->m_nFirstPacketTimeout;
    settings.m_nPacketTimeout = timings->m_nPacketTimeout;
    settings.m_nRequestTimeout = timings->m_nRequestTimeout;
    settings.m_nPacketSize = timings->m_nPacketSize;
}

void KvDeviceDlg::OnSelectCamera() {
    KvCameraRegistry registry;
    const KvString type = Field(ID_CAMERA_TYPE);
    if (!type.IsEmpty()) {
        // The result of this lookup is not checked; SelectCamera runs whether or not the current
        // type was found.
        registry.FindCamera(type);
    }
    // The registry selection is given the ids from the last detection. OK stores the chosen type
    // and leads on to Connect. ABORTED stays silent. Any other result shows the registry's info
    // string.
    const KvResult result =
        registry.SelectCamera(this, KvCameraRegistry::GetCameraID(m_nId[0], m_nId[1]));
    if (result == KvCode::OK) {
        SetField(ID_CAMERA_TYPE, registry.GetName());
        MarkModified();
        if (GetSheet()) {
            GetSheet()->GetButton(KvPropertySheet::ID_APPLY)->setFocus();
        }
        App().Settings().m_bConnectAfterCameraSelection ? PostCommand(ID_CONNECT)
                                                        : m_pConnect->setFocus();
    } else if (result != KvCode::ABORTED) {
        App().Message(registry.GetInfoString(), KvMB::OK | KvMB::ICONERROR);
    }
    UpdateControls();
}

// The connection page connects: the connect flags, the device prepared with
// the ports and the current configuration file, a camera on a ZE Redeze or a
// GigE Vision device, and Disconnect, Reconnect and Test connection.
#include <QApplication>
#include <string>

#include "KvApp.h"
#include "KvCameraInterface.h"
#include "KvCameraModelProbe.h"
#include "KvCameraRegistry.h"
#include "KvConnectionRules.h"
#include "KvDevice.h"
#include "KvDeviceDlg.h"
#include "KvGigEVisionDevice.h"
#include "KvGrabberMedium.h"
#include "KvPlcInterrupts.h"
#include "KvWaitCursor.h"
#include "KvXMLDocument.h"
#include "VkrLogRecord.h"

namespace {

const VLOrigin LOG{"KovraGEV", "KovraGEV", "KvDeviceDlg"};
constexpr const char* CONNECTED = "Connected to device...";
constexpr const char* NOT_CONNECTED = "Not connected...";

// The "sem off" step logs under the name of the connection it belongs to.
void LogConnectError(const char* message) {
    // Checked first, so nothing is formatted when error records are not wanted.
    if (VLIsLogRecordNeeded(VLSeverity::ERROR)) {
        VLWriteRecord(LOG, "KvDeviceDlg::ConnectGEV", __LINE__, VLSeverity::ERROR, "%s", message);
    }
}

// A configuration file's settings for an object that has none in the file
// (a file saved before this camera was connected) leave it as it is.
bool Loaded(KvResult result) {
    return result == KvCode::OK || result == KvCode::MISSING_XML;
}

}  // namespace

// Besides returning the flags, each call tells the app whether data is off, so every connect path
// and the test update that state.
uint32_t KvDeviceDlg::ConnectFlags() {
    KvConnectState state;
    state.m_bSetIpOnConnect = m_bSetIpOnConnect;
    state.m_bInternalReconnection = m_bInternalReconnection;
    state.m_bInterruptKeepAlive = m_bInterruptKeepAlive;
    state.m_nMultiTargetMode = m_nMultiTargetMode;
    state.m_bMaster = m_bMaster;
    state.m_bDoNotJoin = m_bDoNotJoin;
    // IP and MAC come from the configuration as stored, in the bracketed IP form that ParsesAsIp
    // expects.
    App().mConfig.GetParameter(KvConfigParam::IP_ADDRESS, state.m_sIp);
    App().mConfig.GetParameter(KvConfigParam::MAC_ADDRESS, state.m_sMac);
    bool noData = false;
    const uint32_t flags = KvConnectFlags(state, noData);
    App().SetNoData(noData);
    return flags;
}

// Registers the interrupt callback, sets the page's ports, and then either loads the current
// configuration file or, without one, applies the app's automatic-packet-size setting. The ports
// are read back last, so a port stored in the file replaces the page's value.
void KvDeviceDlg::PrepareDevice(KvDevice& device, KvGigEVisionDevice* gevDevice) {
    device.RegisterCallback(KvDevice::CALLBACK_INTERRUPT, KvOnPlcInterrupt, nullptr);
    device.SetParameter(KvDeviceParam::COMMAND_PORT, m_nCommandPort);
    device.SetParameter(KvDeviceParam::DATA_PORT, m_nDataPort);
    device.SetParameter(KvDeviceParam::INTERRUPT_PORT, m_nInterruptPort);
    KvXMLDocument doc;
    // An empty file name or a file that fails to open counts as no file.
    if (App().GetCurrentFile().isEmpty() ||
        KvApp::OpenConfigurationFile(doc, App().GetCurrentFile()) != KvCode::OK) {
        device.SetParameter(KvDeviceParam::AUTOMATIC_PACKET_SIZE,
                            App().Settings().m_bAutomaticPacketSize);
    } else {
        // The device name from the page is applied only when connectivity is not ignored.
        if (!App().Settings().m_bIgnoreConnectivity) {
            device.SetParameter(KvDeviceParam::DEVICE_NAME, Field(ID_DEVICE_NAME));
        }
        // With a file, automatic packet size is always off, whatever the app setting says.
        device.SetParameter(KvDeviceParam::AUTOMATIC_PACKET_SIZE, false);
        if (gevDevice) {
            gevDevice->LoadFromXML(doc);
        } else {
            device.LoadFromXML(doc);
        }
    }
    device.GetParameter(KvDeviceParam::COMMAND_PORT, m_nCommandPort);
    device.GetParameter(KvDeviceParam::DATA_PORT, m_nDataPort);
    device.GetParameter(KvDeviceParam::INTERRUPT_PORT, m_nInterruptPort);
}

bool KvDeviceDlg::Connect() {
    KvWaitCursor wait;
    // Channels are stopped before the old set is deleted, and the menu is refreshed for the state
    // with no device.
    if (App().GetDeviceSet()) {
        App().StopChannels();
        App().DeleteDeviceSet();
        App().UpdateMenu();
    }
    KvConfig& config = App().mConfig;
    // With no device in the configuration nothing is connected and the page is left as it is.
    if (config.GetDeviceCount() == 0) {
        return false;
    }
    if (const auto& before = App().GetOptions().m_ConnectionPage.m_BeforeConnect) {
        before(App());
    }
    namespace P = KvConfigParam;
    // Written before connecting, so the connect sees the page's camera type and multi-target
    // choice.
    config.SetParameter(P::CAMERA_TYPE, Field(ID_CAMERA_TYPE));
    config.SetParameter(P::MULTI_TARGET_MODE, m_nMultiTargetMode);
    config.SetParameter(P::MASTER, int64_t{m_bMaster ? 1 : 0});
    config.SetParameter(P::MULTICAST_ADDRESS, m_sGroupAddress);
    if (!(IsGenICamSelected() ? ConnectGigEVision() : ConnectRedeze())) {
        UpdateControls();
        return false;
    }
    // The page is marked unmodified only after a successful connect.
    SetModified(false);
    UpdateControls();
    App().UpdateMenu();
    return true;
}

bool KvDeviceDlg::ConnectRedeze() {
    // The grabber kind follows medium mode; the device used below belongs to the grabber.
    std::unique_ptr<KvGrabber> grabber = App().Settings().m_bMediumMode
                                             ? std::make_unique<KvGrabberMedium>()
                                             : std::make_unique<KvGrabber>();
    KvDevice& device = *grabber->GetDevice();
    PrepareDevice(device, nullptr);
    // The loss counter is reset to zero before connecting and again after each later step.
    device.SetParameter(KvDeviceParam::CONNECTION_LOSSES, int64_t{0});
    SetStatus(tr(NOT_CONNECTED));
    if (grabber->Connect(App().mConfig, ConnectFlags()) != KvCode::OK) {
        App().Message(grabber->GetInfoString(), KvMB::OK | KvMB::ICONERROR);
        return false;
    }
    SetStatus(tr(CONNECTED));
    device.SetParameter(KvDeviceParam::CONNECTION_LOSSES, int64_t{0});
    KvCameraRegistry registry;
    KvCameraInterface* made = nullptr;
    // The camera is made from the page's camera type on top of the grabber. On failure the grabber
    // is destroyed on return, with no device set left behind.
    if (registry.CreateCamera(Field(ID_CAMERA_TYPE), made, grabber.get()) != KvCode::OK) {
        App().Message(registry.GetInfoString(), KvMB::OK | KvMB::ICONERROR);
        SetStatus(tr(NOT_CONNECTED));
        return false;
    }
    // Declared after the grabber: the camera goes first.
    std::unique_ptr<KvCameraInterface> camera(made);
    device.SetParameter(KvDeviceParam::CONNECTION_LOSSES, int64_t{0});
    KvXMLDocument doc;
    // Camera settings come from the file only when one opens; a file without this camera's section
    // passes through Loaded.
    if (!App().GetCurrentFile().isEmpty() &&
        KvApp::OpenConfigurationFile(doc, App().GetCurrentFile()) == KvCode::OK &&
        !Loaded(camera->LoadFromXML(doc))) {
        App().Message(camera->GetInfoString(), KvMB::OK | KvMB::ICONERROR);
        SetStatus(tr(NOT_CONNECTED));
        return false;
    }
    device.SetParameter(KvDeviceParam::CONNECTION_LOSSES, int64_t{0});
    if (camera->UpdateToCamera(false) != KvCode::OK) {
        App().Message(camera->GetInfoString(), KvMB::OK | KvMB::ICONERROR);
        SetStatus(tr(NOT_CONNECTED));
        return false;
    }
    device.SetParameter(KvDeviceParam::CONNECTION_LOSSES, int64_t{0});
    // Ownership moves to the device set only after every step has succeeded; any earlier return
    // destroys the camera, then the grabber.
    App().SetDeviceSet(std::make_unique<DeviceSet>(std::move(camera), std::move(grabber)));
    App().UpdateMenu();
    return true;
}

void KvDeviceDlg::TurnConsoleMessagesOff() {
    // A Kovra camera behind the device would otherwise talk on the console
    // while the GigE Vision path owns the device. A device without our
    // console is no error here.
    KvGrabber grabber;
    // A temporary grabber connected with no flags; if it cannot connect, the function returns
    // silently.
    if (grabber.Connect(App().mConfig, 0) != KvCode::OK) {
        return;
    }
    std::string answer;
    if (KvAskConsole(*grabber.GetDevice(), "sem off", answer) != KvCode::OK) {
        LogConnectError(
            "KovraGEV: ERROR!!! KvDeviceDlg::ConnectGEV(), can not send 'sem off' "
            "command");
    } else if (answer.find("rror") != std::string::npos) {
        LogConnectError(
            "KovraGEV: ERROR!!! KvDeviceDlg::ConnectGEV(), error responce on 'sem "
            "off' command");
    }
    grabber.Disconnect();
}

bool KvDeviceDlg::ConnectGigEVision() {
    // Runs before the GigE Vision device connects, and its temporary grabber is disconnected
    // first.
    TurnConsoleMessagesOff();
    auto device = std::make_unique<KvGigEVisionDevice>();
    if (!App().Settings().m_bAutoGenicamXMLFromDevice) {
        // With automatic retrieval off, the XML source is set to "interactive".
        device->SetParameter(KvGigEVisionParam::XML_SOURCE, "interactive");
    }
    PrepareDevice(device->GetDevice(), device.get());
    SetStatus(tr(NOT_CONNECTED));
    if (device->Connect(App().mConfig, ConnectFlags()) != KvCode::OK) {
        App().Message(device->GetInfoString(), KvMB::OK | KvMB::ICONERROR);
        return false;
    }
    SetStatus(tr(CONNECTED));
    KvXMLDocument doc;
    // If the file fails to load, UpdateToCamera is skipped. With no file, or a file that loads,
    // UpdateToCamera decides the result.
    const bool failed = (!App().GetCurrentFile().isEmpty() &&
                         KvApp::OpenConfigurationFile(doc, App().GetCurrentFile()) == KvCode::OK &&
                         !Loaded(device->LoadFromXML(doc))) ||
                        device->UpdateToCamera(false) != KvCode::OK;
    if (failed) {
        // The device object, connected or not, goes with its failure.
        App().Message(device->GetInfoString(), KvMB::OK | KvMB::ICONERROR);
        SetStatus(tr(NOT_CONNECTED));
        return false;
    }
    // The set takes the device only on success.
    App().SetDeviceSet(std::make_unique<DeviceSet>(std::move(device)));
    App().UpdateMenu();
    return true;
}

void KvDeviceDlg::Disconnect(bool ask) {
    if (ask && App().Message("Disconnect?", KvMB::YESNO | KvMB::ICONQUESTION) != KvID::YES) {
        return;
    }
    KvConfig& config = App().mConfig;
    // Removes the last device entry from the configuration; medium mode removes one more.
    config.GoLast();
    config.DeleteDevice();
    if (App().Settings().m_bMediumMode) {
        config.GoLast();
        config.DeleteDevice();
    }
    App().SetConfigModified(false);
    App().StopChannels();
    App().DeleteDeviceSet();
    for (const int id :
         {ID_DEVICE_NAME, ID_CAMERA_TYPE, ID_IP_ADDRESS, ID_MAC_ADDRESS, ID_ADAPTER_MAC}) {
        SetField(id, {});
    }
    // The multi-target settings go back to their defaults: Unicast, master, no group address,
    // joining.
    m_nMultiTargetMode = 0;
    m_bMaster = true;
    m_sGroupAddress.Empty();
    m_bDoNotJoin = false;
    SetCommunicationMode(0);
    SetStatus(tr(NOT_CONNECTED));
    SetModified(false);
    UpdateControls();
}

// Keeps the same device set and reconnects its device. forceSetIp adds set-IP only while the flags
// are built; the page value is restored right after. For example, page false and force true give
// set-IP flags, and the page stays false.
void KvDeviceDlg::Reconnect(bool forceSetIp) {
    DeviceSet* set = App().GetDeviceSet();
    if (!set) {
        return;
    }
    KvWaitCursor wait;
    App().StopChannels();
    KvDevice* device = set->GetDevice();
    device->Disconnect();
    SetStatus(tr(NOT_CONNECTED));
    const bool setIp = m_bSetIpOnConnect;
    m_bSetIpOnConnect = setIp || forceSetIp;
    const uint32_t flags = ConnectFlags();
    m_bSetIpOnConnect = setIp;
    // A failed reconnect deletes the whole set, not just the connection.
    if (device->Connect(App().mConfig, flags) != KvCode::OK) {
        App().Message(device->GetInfoString(), KvMB::OK | KvMB::ICONERROR);
        App().DeleteDeviceSet();
        UpdateControls();
        return;
    }
    SetStatus(tr(CONNECTED));
    // Settings are pushed to the camera again after reconnecting; if that fails, the set is
    // deleted too.
    if (set->UpdateToCamera(false) != KvCode::OK) {
        App().Message(set->GetInfoString(), KvMB::OK | KvMB::ICONERROR);
        App().DeleteDeviceSet();
        UpdateControls();
    }
}

void KvDeviceDlg::OnTestConnection() {
    KvErrorInterface result;
    if (DeviceSet* set = App().GetDeviceSet()) {
        KvDevice* device = set->GetDevice();
        int64_t mode = 0;
        device->GetParameter(KvDeviceParam::COMMUNICATION_MODE, mode);
        uint32_t value = 0;
        // Reads one register, at 0 for communication modes below 4 and 0xA00 otherwise; only the
        // read's success counts and the value is discarded.
        if (device->ReadRegister(mode < 4 ? 0 : 0xA00, &value) != KvCode::OK) {
            result.SetErrorInfo(*device);
        }
    } else {
        // With no set, a scratch device is connected with the page's flags, which also updates the
        // app's no-data state.
        KvDevice scratch;
        scratch.SetParameter(KvDeviceParam::AUTOMATIC_PACKET_SIZE,
                             App().Settings().m_bAutomaticPacketSize);
        if (scratch.Connect(App().mConfig, ConnectFlags()) != KvCode::OK) {
            result.SetErrorInfo(scratch);
        }
    }
    // result holds an error only when one of the steps copied the device's error into it.
    if (result.GetErrorInfo() != KvCode::OK) {
        App().Message(result.GetInfoString(), KvMB::OK | KvMB::ICONERROR);
    } else {
        App().Message(KvString(App().GetOptions().m_ConnectionPage.m_sTestSucceeded.toStdString()),
                      KvMB::OK | KvMB::ICONINFORMATION);
    }
}

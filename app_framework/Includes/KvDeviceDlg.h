#pragma once
// The connection page ("Connection", dialog 107) of the main sheet: finds a
// network device, fills the application's connection configuration, asks the
// camera behind a ZE Redeze for its model over the serial console, lets the
// user choose the camera family's configurator (a camera object made through
// the camera registry on a grabber) or the GenICam node tree (a GigE Vision
// device object), connects, disconnects and reconnects, and makes the
// application's device set. Configuration files dropped on the page are
// loaded and connected.
//
// Control ids (object names "ctlN", KvUiIds.h) and texts:
//   1219 "&Detect..."            1168 IP address (read-only)
//   1166 "Device name"           1107 "Status" (read-only)
//   1156 "MAC address"           1024 "MAC address (NIC)"
//   1160 "Communication mode" (read-only; its value is the property "kvValue")
//   1027 "Conn&ection Flags..."  1180 "&Multi-target..."   1028 "Network &Ports..."
//   1003 "Camera type" (read-only)  1006 "Se&lect..."
//   1207 "&Connect"              1206 "&Disconnect"
//   group "Application control mode": radios 1227 "Use Gen<i>Cam node tree"
//   and 1228 "Use Kovra Configurator"; in Tessary one check box 1227 "use
//   &GenApi" instead, shown while its setting "Enable GenAPI" is on.
// In medium mode (Tessary) two devices carry one Camera Link camera: Detect
// picks both and the camera type is "Standard CameraLink Camera".
// It carries out the menu commands Test connection (3) and Reconnect (6).

#include <QString>
#include <cstdint>

#include "KvAppPage.h"
#include "KvString.h"

class KvDevice;
class KvGigEVisionDevice;
class KvDeviceFinder;
class KvGrabber;
struct KvDeviceRecord;
class QAbstractButton;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The camera type the page shows for a GigE Vision device.
extern const KvString KV_GIGE_VISION_DEVICE_TYPE;
// The camera type of medium mode.
extern const KvString KV_MEDIUM_MODE_CAMERA_TYPE;

class KvDeviceDlg : public KvAppPage {
    Q_OBJECT
public:
    enum Id {
        ID_DETECT = 1219,
        ID_IP_ADDRESS = 1168,
        ID_DEVICE_NAME = 1166,
        ID_STATUS = 1107,
        ID_MAC_ADDRESS = 1156,
        ID_ADAPTER_MAC = 1024,
        ID_COMMUNICATION_MODE = 1160,
        ID_CONNECTION_FLAGS = 1027,
        ID_MULTI_TARGET = 1180,
        ID_NETWORK_PORTS = 1028,
        ID_CAMERA_TYPE = 1003,
        ID_SELECT = 1006,
        ID_CONNECT = 1207,
        ID_DISCONNECT = 1206,
        ID_USE_GENICAM = 1227,
        ID_USE_CONFIGURATOR = 1228,
    };

    explicit KvDeviceDlg(KvApp& app);
    // Writes the three connection flags back.
    ~KvDeviceDlg() override;

    // ---- what the application and the other pages call ----
    // After Open or a dropped file: the camera chosen in the file (name and
    // type, when connectivity information is ignored), then Connect.
    void LoadAndConnect(const KvString& cameraName, const KvString& cameraType);
    // New: back to an unconfigured page.
    void ResetPage();
    // Every field again from the configuration.
    void RefreshFromConfig();
    // The device's name (device parameter 16) into "Device name".
    void ShowDeviceName();
    bool IsGenICamSelected() const;
    bool Connect();
    void Disconnect(bool ask = true);
    // forceSetIp: give the device its configured address at this connection
    // (a device that came back from a reset with another one).
    void Reconnect(bool forceSetIp = false);

    // ---- the page ----
    void OnInitDialog() override;
    bool OnKillActive() override;
    bool HandlesCommand(int id) const override;
    void OnCommand(int id) override;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Which preference decides the radios.
    enum class RadioCause { Detection, Update, FileLoad };

    void BuildControls();
    void UpdateControls(bool configured);
    void UpdateControls();
    void SetRadios(RadioCause cause);
    void OnApplicationControlMode();
    // The fields, radios and pages of a configuration loaded from a file.
    void ShowLoadedConfiguration();
    void SetStatus(const QString& text);
    void SetCommunicationMode(int64_t mode);
    int64_t GetCommunicationMode() const;
    KvString Field(int id) const;
    void SetField(int id, const KvString& text);
    void MarkModified();
    void PostCommand(int id);
    bool IsConnected() const;
    bool IsConfigured() const;
    bool AskToDropChanges();

    // KvDeviceDetect.cpp
    void OnDetect();
    // Medium mode: the second device, in the entry after the current one.
    bool DetectSecondDevice(KvDeviceFinder& finder);
    // The detected device into the current entry, with the defaults.
    void WriteDeviceEntry(const KvDeviceRecord& entry);
    void IdentifyCamera(const KvString& ip, const KvString& mac, const KvString& adapter,
                        const KvString& name, int64_t mode);
    void ApplyTimingDefaults();
    void OnSelectCamera();

    // KvDeviceConnect.cpp
    uint32_t ConnectFlags();
    void PrepareDevice(KvDevice& device, KvGigEVisionDevice* gevDevice);
    bool ConnectRedeze();
    bool ConnectGigEVision();
    void TurnConsoleMessagesOff();
    void OnTestConnection();

    // KvConnectionDialogs.cpp
    void OnConnectionFlags();
    void OnMultiTarget();
    void OnNetworkPorts();

    // ---- page state ----
    bool m_bSetIpOnConnect = false;
    bool m_bInternalReconnection = true;
    bool m_bInterruptKeepAlive = true;
    uint16_t m_nCommandPort = 0;
    uint16_t m_nDataPort = 0;
    uint16_t m_nInterruptPort = 0;
    uint8_t m_nId[2] = {0, 0};
    // The identification stands for a camera behind a ZE Redeze: from the
    // device finder's first byte, or after a file load from its camera type.
    bool m_bIdentified = false;
    int64_t m_nMultiTargetMode = 0;
    bool m_bMaster = true;
    bool m_bDoNotJoin = false;
    KvString m_sGroupAddress;
    KvString m_sRememberedType;

    QPushButton* m_pDetect = nullptr;
    QPushButton* m_pSelect = nullptr;
    QPushButton* m_pConnect = nullptr;
    QPushButton* m_pDisconnect = nullptr;
    QPushButton* m_pFlags = nullptr;
    QPushButton* m_pMultiTarget = nullptr;
    QPushButton* m_pPorts = nullptr;
    // A radio, or Tessary's "use &GenApi" check box.
    QAbstractButton* m_pUseGenICam = nullptr;
    // Null with the check box.
    QRadioButton* m_pUseConfigurator = nullptr;
    QLineEdit* m_pDeviceName = nullptr;
};

#pragma once
// The device utility windows of the camera programs, acting on the ZE Redeze
// of the current device set (KvDeviceUtilities.h does the device's side):
//
//   KvResetDialog (dialog 177 "Resetting device"): resets the device and
//     waits until it answers the device finder again; OK when it did.
//   FlashConfigDialog (dialog 161 "Save device configuration to flash"):
//     check boxes 1168 IP address, 1169 name, 1170 configuration, 1171 state;
//     or ("Save to ZE Redeze's Flash Memory") a pair of radios for each, the
//     first meaning yes: 1232/1233 IP address, 1234/1235 name, 1236/1237
//     configuration, 1238/1239 state.
//   KvSerialConfigDialog (dialog 116 "Serial Port Configuration"): combos
//     1103 baud rate, 1105 bits, 1104 parity, 1106 stop, 1069 port.
//   KvSignalDialog (dialog 136 "Pulse Generators", modeless): selection 1126;
//     delay, width, granularity as sliders 1015, 1017, 1018, edits 1216,
//     1217, 1220 with spin buttons 1218, 1219, 1221 and nanoseconds 1222,
//     1223, 1224; check box 1226 "Periodic".
//   KvGPIOControlPage (dialog 175 "PLC Control Bits", modeless): "Set value"
//     1107..1110 and the device's values 1091..1094 of PLC_CTRL0..3, broadcast
//     1154, inputs A0..A3 1075..1078.

#include <QDialog>
#include <memory>

#include "KvDeviceUtilities.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QScrollBar;
class QSlider;
class QTimer;

class KvResetDialog : public QDialog {
    Q_OBJECT
public:
    KvResetDialog(KvDevice& device, QWidget* parent);
    ~KvResetDialog() override;
    // Whether the device came back with another IP address (after OK).
    bool AddressChanged() const { return m_bAddressChanged; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    KvDevice& m_Device;
    std::unique_ptr<WaitThread> m_pWorker;
    bool m_bAddressChanged = false;
};

// How the flash dialog offers its choices.
struct KvFlashOffer {
    // A pair of radios per choice instead of a check box.
    bool m_bRadioPairs = false;
    // (radios) The device can keep only its default state, and only its
    // default configuration: those choices are made and cannot be changed.
    bool m_bDefaultStateOnly = false;
    bool m_bDefaultConfigurationOnly = false;
};

class FlashConfigDialog : public QDialog {
    Q_OBJECT
public:
    enum Id {
        ID_SAVE_IP = 1168,
        ID_SAVE_NAME = 1169,
        ID_SAVE_CONFIG = 1170,
        ID_SAVE_STATE = 1171,
        // the radios: the first of each pair; the second is one more
        ID_IP_RADIOS = 1232,
        ID_NAME_RADIOS = 1234,
        ID_CONFIG_RADIOS = 1236,
        ID_STATE_RADIOS = 1238,
    };
    explicit FlashConfigDialog(QWidget* parent, const KvFlashOffer& offer = {});

    bool m_bSaveConfig = true;
    bool m_bSaveIp = true;
    bool m_bSaveName = true;
    bool m_bSaveState = false;

    void accept() override;

private:
    void BuildCheckBoxes();
    void BuildRadioPairs(const KvFlashOffer& offer);

    const bool m_bRadioPairs;
};

class KvSerialConfigDialog : public QDialog {
    Q_OBJECT
public:
    enum Id { ID_BAUD = 1103, ID_BITS = 1105, ID_PARITY = 1104, ID_STOP = 1106, ID_PORT = 1069 };
    explicit KvSerialConfigDialog(QWidget* parent);
    KvSerialChoice Choice() const;
};

class KvSignalDialog : public QDialog {
    Q_OBJECT
public:
    enum Id {
        ID_SELECTION = 1126,
        ID_DELAY_SLIDER = 1015,
        ID_WIDTH_SLIDER = 1017,
        ID_GRANULARITY_SLIDER = 1018,
        ID_DELAY = 1216,
        ID_DELAY_SPIN = 1218,
        ID_WIDTH = 1217,
        ID_WIDTH_SPIN = 1219,
        ID_GRANULARITY = 1220,
        ID_GRANULARITY_SPIN = 1221,
        ID_DELAY_NS = 1222,
        ID_WIDTH_NS = 1223,
        ID_GRANULARITY_NS = 1224,
        ID_PERIODIC = 1226,
    };
    explicit KvSignalDialog(KvDevice& device);

private:
    struct Row {
        QSlider* m_pSlider;
        QLineEdit* m_pEdit;
        QScrollBar* m_pSpin;
        QLineEdit* m_pNs;
    };
    Row AddRow(class QGridLayout* grid, const QString& label, int sliderId, int editId, int spinId,
               int nsId);
    void Load();
    void RefreshTexts(bool rewriteEdits);
    void OnEditChanged();
    void OnPeriodicClicked();

    KvDevice& m_Device;
    QComboBox* m_pSelection = nullptr;
    Row m_Delay{};
    Row m_Width{};
    Row m_Granularity{};
    QCheckBox* m_pPeriodic = nullptr;
    bool m_bPeriodic = false;
    uint8_t m_nLevelTriggered = 0;
    bool m_bReady = false;
    bool m_bSuppress = false;
};

class KvGPIOControlPage : public QDialog {
    Q_OBJECT
public:
    static constexpr int ID_SET_VALUE = 1107;     // .. 1110
    static constexpr int ID_DEVICE_VALUE = 1091;  // .. 1094
    static constexpr int ID_INPUT = 1075;         // .. 1078
    static constexpr int ID_BROADCAST = 1154;
    static constexpr int REFRESH_MS = 200;
    explicit KvGPIOControlPage(KvDevice& device);

private:
    void OnSetValue(int bit);
    void Poll();

    KvDevice& m_Device;
    QCheckBox* m_pSet[KV_PLC_BITS] = {};
    QCheckBox* m_pDevice[KV_PLC_BITS] = {};
    QCheckBox* m_pInput[KV_PLC_BITS] = {};
    QCheckBox* m_pBroadcast = nullptr;
    QTimer* m_pTimer = nullptr;
};

#pragma once
// The connection page's option dialogs: the three connection flags, the
// multi-target settings and the host's network ports.

#include <QDialog>
#include <array>
#include <cstdint>

#include "KvString.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

// "Connection Flags" (dialog 163).
class KvConnectionFlags : public QDialog {
    Q_OBJECT
public:
    static constexpr int ID_SET_IP = 1115;
    static constexpr int ID_RECONNECT = 1148;
    static constexpr int ID_KEEP_ALIVE = 1149;

    // labels: the three boxes' texts, in the order of the ids.
    KvConnectionFlags(bool setIp, bool reconnect, bool keepAlive,
                      const std::array<const char*, 3>& labels, QWidget* parent = nullptr);
    bool GetSetIp() const;
    bool GetReconnect() const;
    bool GetKeepAlive() const;

private:
    QCheckBox* m_pSetIp;
    QCheckBox* m_pReconnect;
    QCheckBox* m_pKeepAlive;
};

// "Multi-target Configuration" (dialog 139). The group address is always
// 224.64.c.d with c in 16..254 and d in 1..254.
class KvMultiTargetDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int ID_MODE = 1181;
    static constexpr int ID_ADDRESS_3 = 1182;  // the third byte
    static constexpr int ID_ADDRESS_4 = 1183;  // the fourth byte
    static constexpr int ID_MASTER = 1184;
    static constexpr int ID_DO_NOT_JOIN = 1185;

    // mode: 0 unicast, 1 multicast, 2 multi-unicast; address: the group
    // address as a number (its third and fourth bytes are shown).
    KvMultiTargetDialog(int64_t mode, bool master, bool doNotJoin, uint32_t address,
                        QWidget* parent = nullptr);
    int64_t GetMode() const;
    bool GetMaster() const;
    bool GetDoNotJoin() const;
    uint32_t GetAddress() const;

private:
    void UpdateEnabling();

    QComboBox* m_pMode;
    QSpinBox* m_pThird;
    QSpinBox* m_pFourth;
    QCheckBox* m_pMaster;
    QCheckBox* m_pDoNotJoin;
};

// "Network Ports" (dialog 164): the host's ports, 0 letting the system choose.
class KvStackPortsDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int ID_COMMAND_PORT = 1176;
    static constexpr int ID_DATA_PORT = 1177;
    static constexpr int ID_INTERRUPT_PORT = 1178;

    // labels: the three fields' texts; note: below them (null: none);
    // refuseConflicts: ports that collide with one another are refused too.
    KvStackPortsDialog(uint16_t commandPort, uint16_t dataPort, uint16_t interruptPort,
                       const std::array<const char*, 3>& labels, const char* note,
                       bool refuseConflicts, QWidget* parent = nullptr);
    uint16_t GetCommandPort() const { return m_nPorts[0]; }
    uint16_t GetDataPort() const { return m_nPorts[1]; }
    uint16_t GetInterruptPort() const { return m_nPorts[2]; }

public slots:
    // Refuses a value out of range, or one of the system's ports 1..1023,
    // with a message; the field keeps the focus.
    void accept() override;

private:
    QLineEdit* m_pEdits[3];
    uint16_t m_nPorts[3];
    bool m_bRefuseConflicts;
};

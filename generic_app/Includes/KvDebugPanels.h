#pragma once
// The four command panels of the Debug page (child dialogs without caption,
// placed at one spot of the page; only the selected one is visible). Each
// runs its command on the application's device set and writes what happened
// to the page's log.
//
//   KvDebugPciDlg (146, "Device Register Command"): combo 1004, "Reg.
//     Address:" 1005, "Reg. Data Write:" 1006, "Reg. Data Read:" 1007, check
//     box 1056 "Dump PCI Configuration Registers".
//   KvDebugStatusDlg (147, "Status Filter"): check boxes 1060, 1059, 1063,
//     1061, 1062; "Address" 1064, "Length" 1065.
//   KvDebugCameraDlg (150, "Grabber and Camera Access"): combo 1069, 1070,
//     1071, 1072.
//   KvDebugParameterDlg (152, "Camera Parameter Access"): combo 1064, "Param
//     Name" 1065, "Data Write:" 1066, "Data Read:" 1067.

#include <QWidget>
#include <functional>
#include <optional>

class KvApp;
class KvDevice;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLineEdit;

// Appends one line to the page's log.
using KvDebugLog = std::function<void(const QString&)>;

// A hexadecimal text as "%x" reads it; nothing when it holds no number.
std::optional<uint32_t> KvParseHex(const QString& text);

class KvDebugPanel : public QWidget {
    Q_OBJECT
public:
    KvDebugPanel(int dialogId, const QString& group, QWidget* parent);
    virtual void Execute(KvApp& app, const KvDebugLog& log) = 0;
    // Called whenever the panel becomes visible: its read-back field starts
    // again at "00000000".
    void ResetReadBack();

protected:
    QGridLayout* Grid() const { return m_pGrid; }
    // A labelled hexadecimal field starting at "00000000", with the "h" after
    // it where the panel shows one.
    QLineEdit* AddField(int row, const QString& label, int id, bool readOnly, bool suffix);
    QComboBox* AddCombo(int row, const QString& label, int id, const QStringList& entries);
    // The device of the device set; logs "Not connected..." when there is none.
    static KvDevice* DeviceOrLog(KvApp& app, const KvDebugLog& log);
    void SetReadBack(QLineEdit* field) { m_pReadBack = field; }
    void ShowReadBack(uint32_t value);

private:
    QGridLayout* m_pGrid = nullptr;
    QLineEdit* m_pReadBack = nullptr;
};

// A panel of one register: "Command:", "Reg. Address:", "Reg. Data Write:"
// and the read-only "Reg. Data Read:", each number followed by "h".
class KvDebugRegisterPanel : public KvDebugPanel {
    Q_OBJECT
public:
    struct Ids {
        int m_nCommand, m_nAddress, m_nWrite, m_nRead;
    };
    KvDebugRegisterPanel(int dialogId, const QString& group, const Ids& ids,
                         const QStringList& commands, QWidget* parent);

protected:
    // The address and the data to write, as "%x" reads them; logs why and
    // gives nothing when either is no number.
    bool ReadFields(const KvDebugLog& log, uint32_t& address, uint32_t& word) const;
    int Command() const;
    QComboBox* CommandCombo() const { return m_pCommand; }

private:
    QComboBox* m_pCommand;
    QLineEdit* m_pAddress;
    QLineEdit* m_pWrite;
};

class KvDebugPciDlg : public KvDebugRegisterPanel {
    Q_OBJECT
public:
    enum Id {
        ID_COMMAND = 1004,
        ID_ADDRESS = 1005,
        ID_WRITE = 1006,
        ID_READ = 1007,
        ID_DUMP_PCI = 1056
    };
    explicit KvDebugPciDlg(QWidget* parent);
    void Execute(KvApp& app, const KvDebugLog& log) override;
};

class KvDebugStatusDlg : public KvDebugPanel {
    Q_OBJECT
public:
    enum Id {
        ID_REGISTERS = 1060,
        ID_STATISTICS = 1059,
        ID_DIAGNOSTIC = 1063,
        ID_PHY = 1061,
        ID_MEMORY = 1062,
        ID_ADDRESS = 1064,
        ID_LENGTH = 1065
    };
    explicit KvDebugStatusDlg(QWidget* parent);
    void Execute(KvApp& app, const KvDebugLog& log) override;

private:
    QCheckBox* m_pBoxes[5];  // in the order of the dump
    QLineEdit* m_pAddress;
    QLineEdit* m_pLength;
};

class KvDebugCameraDlg : public KvDebugRegisterPanel {
    Q_OBJECT
public:
    enum Id { ID_COMMAND = 1069, ID_ADDRESS = 1070, ID_WRITE = 1071, ID_READ = 1072 };
    explicit KvDebugCameraDlg(QWidget* parent);
    void Execute(KvApp& app, const KvDebugLog& log) override;
};

class KvDebugParameterDlg : public KvDebugPanel {
    Q_OBJECT
public:
    enum Id { ID_COMMAND = 1064, ID_NAME = 1065, ID_WRITE = 1066, ID_READ = 1067 };
    explicit KvDebugParameterDlg(QWidget* parent);
    void Execute(KvApp& app, const KvDebugLog& log) override;

private:
    QComboBox* m_pCommand;
    QLineEdit* m_pName;
    QLineEdit* m_pWrite;
};

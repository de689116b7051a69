/*
 * Three modal dialogs for connection settings (flags, multi-target mode and group address, and
 * network ports) and the KvDeviceDlg handlers that open them. Each handler passes the page's
 * current values in. Only on Accepted does it copy the dialog's getters back, mark the page
 * modified and refresh its controls, so a cancelled dialog leaves the page untouched.
 * KvStackPortsDialog checks its fields in its own accept, so an invalid entry keeps that dialog
 * open.
 */
#include "KvConnectionDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "KvApp.h"
#include "KvConnectionRules.h"
#include "KvDeviceDlg.h"
#include "KvMessageBox.h"
#include "KvUiIds.h"

namespace {

// Gives OK and Cancel the ids 1 and 2 and wires them to the dialog's accept and reject; accept is
// virtual, so a dialog that overrides it, like KvStackPortsDialog, runs its own check.
QDialogButtonBox* OkCancel(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    KvSetControlId(buttons->button(QDialogButtonBox::Ok), 1);
    KvSetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

QCheckBox* CheckBox(int id, const QString& text, bool checked) {
    auto* box = KvSetControlId(new QCheckBox(text), id);
    box->setChecked(checked);
    return box;
}

}  // namespace

// ---- KvConnectionFlags ------------------------------------------------------

KvConnectionFlags::KvConnectionFlags(bool setIp, bool reconnect, bool keepAlive,
                                     const std::array<const char*, 3>& labels, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(tr("Connection Flags"));
    auto* layout = new QVBoxLayout(this);
    // The caller's labels are translated here, in the order set-IP, reconnect, keep-alive.
    m_pSetIp = CheckBox(ID_SET_IP, tr(labels[0]), setIp);
    m_pReconnect = CheckBox(ID_RECONNECT, tr(labels[1]), reconnect);
    m_pKeepAlive = CheckBox(ID_KEEP_ALIVE, tr(labels[2]), keepAlive);
    layout->addWidget(m_pSetIp);
    layout->addWidget(m_pReconnect);
    layout->addWidget(m_pKeepAlive);
    layout->addWidget(OkCancel(this));
}

bool KvConnectionFlags::GetSetIp() const {
    return m_pSetIp->isChecked();
}
bool KvConnectionFlags::GetReconnect() const {
    return m_pReconnect->isChecked();
}
bool KvConnectionFlags::GetKeepAlive() const {
    return m_pKeepAlive->isChecked();
}

// ---- KvMultiTargetDialog ----------------------------------------------------

KvMultiTargetDialog::KvMultiTargetDialog(int64_t mode, bool master, bool doNotJoin,
                                         uint32_t address, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(tr("Multi-target Configuration"));
    auto* form = new QFormLayout;
    m_pMode = KvSetControlId(new QComboBox, ID_MODE);
    m_pMode->addItems({tr("Unicast"), tr("Multicast"), tr("Multi-Unicast")});
    // A mode outside 0 to 2 falls back to Unicast. For example, 5 shows as index 0.
    m_pMode->setCurrentIndex(mode >= 0 && mode <= 2 ? static_cast<int>(mode) : 0);
    form->addRow(tr("Mode"), m_pMode);

    // Only the last two octets are editable: the prefix is fixed text, the first two octets of the
    // given address are ignored, and GetAddress always puts 224.64 back.
    auto* address3 = new QHBoxLayout;
    address3->addWidget(new QLabel(QStringLiteral("224 . 64 .")));
    m_pThird = KvSetControlId(new QSpinBox, ID_ADDRESS_3);
    m_pThird->setRange(16, 254);
    m_pFourth = KvSetControlId(new QSpinBox, ID_ADDRESS_4);
    m_pFourth->setRange(1, 254);
    const int third = static_cast<int>((address >> 8) & 0xFF);
    const int fourth = static_cast<int>(address & 0xFF);
    m_pThird->setValue(third >= 16 && third <= 254 ? third : 16);
    m_pFourth->setValue(fourth >= 1 && fourth <= 254 ? fourth : 1);
    address3->addWidget(m_pThird);
    address3->addWidget(new QLabel(QStringLiteral(".")));
    address3->addWidget(m_pFourth);
    address3->addStretch(1);
    form->addRow(tr("Group address"), address3);

    m_pMaster = CheckBox(ID_MASTER, tr("This application is the master."), master);
    m_pDoNotJoin =
        CheckBox(ID_DO_NOT_JOIN, tr("Do not join group (data sent to slaves only)"), doNotJoin);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_pMaster);
    layout->addWidget(m_pDoNotJoin);
    layout->addWidget(OkCancel(this));
    // Enabling follows mode and master changes, and one direct call sets the starting state.
    connect(m_pMode, &QComboBox::currentIndexChanged, this, &KvMultiTargetDialog::UpdateEnabling);
    connect(m_pMaster, &QCheckBox::toggled, this, &KvMultiTargetDialog::UpdateEnabling);
    UpdateEnabling();
}

void KvMultiTargetDialog::UpdateEnabling() {
    // Address boxes are enabled only for Multicast (index 1), and do-not-join only for a multicast
    // master. The getters still return the values of disabled controls.
    const bool multicast = m_pMode->currentIndex() == 1;
    m_pThird->setEnabled(multicast);
    m_pFourth->setEnabled(multicast);
    m_pDoNotJoin->setEnabled(multicast && m_pMaster->isChecked());
}

int64_t KvMultiTargetDialog::GetMode() const {
    return m_pMode->currentIndex();
}
bool KvMultiTargetDialog::GetMaster() const {
    return m_pMaster->isChecked();
}
bool KvMultiTargetDialog::GetDoNotJoin() const {
    return m_pDoNotJoin->isChecked();
}
uint32_t KvMultiTargetDialog::GetAddress() const {
    // For example, third 18 and fourth 5 give 0xE0401205, which is 224.64.18.5.
    return (224u << 24) | (64u << 16) | (static_cast<uint32_t>(m_pThird->value()) << 8) |
           static_cast<uint32_t>(m_pFourth->value());
}

// ---- KvStackPortsDialog -----------------------------------------------------

KvStackPortsDialog::KvStackPortsDialog(uint16_t commandPort, uint16_t dataPort,
                                       uint16_t interruptPort,
                                       const std::array<const char*, 3>& labels, const char* note,
                                       bool refuseConflicts, QWidget* parent)
    : QDialog(parent),
      m_nPorts{commandPort, dataPort, interruptPort},
      m_bRefuseConflicts(refuseConflicts) {
    setWindowTitle(tr("Network Ports"));
    auto* form = new QFormLayout;
    const int ids[] = {ID_COMMAND_PORT, ID_DATA_PORT, ID_INTERRUPT_PORT};
    for (int i = 0; i < 3; ++i) {
        // The edits start with the given ports; m_nPorts keeps those originals until accept
        // succeeds.
        m_pEdits[i] = KvSetControlId(new QLineEdit(QString::number(m_nPorts[i])), ids[i]);
        form->addRow(tr(labels[i]), m_pEdits[i]);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    // A null note means no note label is added.
    if (note) {
        layout->addWidget(new QLabel(tr(note)));
    }
    layout->addWidget(OkCancel(this));
}

void KvStackPortsDialog::accept() {
    uint16_t ports[3];
    for (int i = 0; i < 3; ++i) {
        bool number = false;
        // toLongLong fails on empty or non-numeric text, which gets the generic range message.
        // "80" parses but is refused by KvCheckStackPort for lying in 1 to 1023.
        const qlonglong value = m_pEdits[i]->text().trimmed().toLongLong(&number);
        const KvString refusal =
            number ? KvCheckStackPort(value) : KvString("Enter an integer between 0 and 65535.");
        if (!refusal.IsEmpty()) {
            KvMessageBox(refusal.view(), QCoreApplication::applicationName().toStdString());
            m_pEdits[i]->setFocus();
            m_pEdits[i]->selectAll();
            return;
        }
        // After the checks the value is 0 or in 1024 to 65535, so the narrowing keeps it.
        ports[i] = static_cast<uint16_t>(value);
    }
    // Conflicts are checked only when the caller asks. Focus goes to the command port, as a
    // conflict may involve any of the three.
    if (m_bRefuseConflicts) {
        if (const KvString conflict = KvCheckPortConflict(ports[0], ports[1], ports[2]);
            !conflict.IsEmpty()) {
            KvMessageBox(conflict.view(), QCoreApplication::applicationName().toStdString());
            m_pEdits[0]->setFocus();
            return;
        }
    }
    // m_nPorts is overwritten only once all three ports are valid and free of conflicts.
    std::copy(std::begin(ports), std::end(ports), std::begin(m_nPorts));
    QDialog::accept();
}

// ---- the page's handlers ----------------------------------------------------

void KvDeviceDlg::OnConnectionFlags() {
    KvConnectionFlags dialog(m_bSetIpOnConnect, m_bInternalReconnection, m_bInterruptKeepAlive,
                             App().GetOptions().m_ConnectionPage.m_FlagLabels, this);
    if (dialog.exec() == QDialog::Accepted) {
        m_bSetIpOnConnect = dialog.GetSetIp();
        m_bInternalReconnection = dialog.GetReconnect();
        m_bInterruptKeepAlive = dialog.GetKeepAlive();
        MarkModified();
        UpdateControls();
    }
}

void KvDeviceDlg::OnMultiTarget() {
    uint32_t address = (224u << 24) | (64u << 16) | (16u << 8) | 1u;
    // In Multicast mode, a stored address that does not parse stops the handler with a message.
    // Other modes use the stored address if it parses and the default otherwise.
    if (m_nMultiTargetMode == 1) {
        const auto stored = KvParseGroupAddress(m_sGroupAddress);
        if (!stored) {
            App().Message("Invalid multicasting address in KvConfig");
            return;
        }
        address = *stored;
    } else if (const auto stored = KvParseGroupAddress(m_sGroupAddress)) {
        address = *stored;
    }
    KvMultiTargetDialog dialog(m_nMultiTargetMode, m_bMaster, m_bDoNotJoin, address, this);
    if (dialog.exec() == QDialog::Accepted) {
        m_nMultiTargetMode = dialog.GetMode();
        m_bMaster = dialog.GetMaster();
        m_bDoNotJoin = dialog.GetDoNotJoin();
        m_sGroupAddress = KvFormatGroupAddress(dialog.GetAddress());
        MarkModified();
        UpdateControls();
    }
}

void KvDeviceDlg::OnNetworkPorts() {
    const KvConnectionPageOptions& options = App().GetOptions().m_ConnectionPage;
    KvStackPortsDialog dialog(m_nCommandPort, m_nDataPort, m_nInterruptPort,
                              options.m_PortLabels, options.m_pPortNote,
                              options.m_bRefuseConflictingPorts, this);
    if (dialog.exec() == QDialog::Accepted) {
        m_nCommandPort = dialog.GetCommandPort();
        m_nDataPort = dialog.GetDataPort();
        m_nInterruptPort = dialog.GetInterruptPort();
        MarkModified();
        UpdateControls();
    }
}

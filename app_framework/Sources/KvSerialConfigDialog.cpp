/*
 * Asks for the device's baud rate, data bits, parity and stop bits and for the system port, each
 * as a combo box preselected from a default KvSerialChoice. Choice reads the selections back by
 * control id, so the dialog keeps no copy of them. The result holds list positions rather than
 * rates or port numbers.
 */
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "KvDeviceUtilityDialogs.h"
#include "KvUiIds.h"

namespace {

template <typename T>
QComboBox* Combo(int id, const T& entries, int selected) {
    auto* combo = KvSetControlId(new QComboBox, id);
    for (const char* entry : entries) {
        combo->addItem(QString::fromLatin1(entry));
    }
    combo->setCurrentIndex(selected);
    return combo;
}

}  // namespace

KvSerialConfigDialog::KvSerialConfigDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Serial Port Configuration"));
    const KvSerialChoice initial;
    auto* layout = new QVBoxLayout(this);
    auto* device = new QGroupBox(tr("Device Serial Port Configuration"));
    auto* deviceForm = new QFormLayout(device);
    deviceForm->addRow(tr("Baud Rate"), Combo(ID_BAUD, KV_BAUD_RATES, initial.m_nBaudRate));
    deviceForm->addRow(tr("Bits"), Combo(ID_BITS, KV_DATA_BITS, initial.m_nDataBits));
    deviceForm->addRow(tr("Parity"), Combo(ID_PARITY, KV_PARITIES, initial.m_nParity));
    deviceForm->addRow(tr("Stop"), Combo(ID_STOP, KV_STOP_BITS, initial.m_nStopBits));
    auto* system = new QGroupBox(tr("System Serial Port Configuration"));
    auto* systemForm = new QFormLayout(system);
    auto* port = KvSetControlId(new QComboBox, ID_PORT);
    for (int i = 1; i <= KV_SERIAL_PORTS; ++i) {
        // Item i names port i + 1, so index 0 is COM 1.
        port->addItem(tr("COM %1").arg(i));
    }
    port->setCurrentIndex(initial.m_nPort);
    systemForm->addRow(tr("Port"), port);
    layout->addWidget(device);
    layout->addWidget(system);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    KvSetControlId(buttons->button(QDialogButtonBox::Ok), 1);
    KvSetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

KvSerialChoice KvSerialConfigDialog::Choice() const {
    auto index = [this](int id) {
        // The const_cast lets this const method pass itself to KvFindControl; only currentIndex is
        // read.
        return KvFindControl<QComboBox>(const_cast<KvSerialConfigDialog*>(this), id)
            ->currentIndex();
    };
    KvSerialChoice choice;
    choice.m_nBaudRate = index(ID_BAUD);
    choice.m_nDataBits = index(ID_BITS);
    choice.m_nParity = index(ID_PARITY);
    choice.m_nStopBits = index(ID_STOP);
    choice.m_nPort = index(ID_PORT);
    return choice;
}

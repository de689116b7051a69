// Grabber and Camera Access: one register of the device, read or written.
#include <QComboBox>
#include <QLineEdit>

#include "KvApp.h"
#include "KvDebugPanels.h"
#include "KvDevice.h"

namespace {

enum Command { REGISTER_READ, REGISTER_WRITE, CONFIGURATION_READ, CONFIGURATION_WRITE };

}  // namespace

KvDebugCameraDlg::KvDebugCameraDlg(QWidget* parent)
    : KvDebugPanel(150, tr("Grabber and Camera Access"), parent) {
    m_pCommand = AddCombo(0, tr("Command:"), ID_COMMAND,
                          {tr("Register Read"), tr("Register Write"), tr("Configuration Read"),
                           tr("Configuration Write")});
    m_pAddress = AddField(1, tr("Reg. Address:"), ID_ADDRESS, false, true);
    m_pWrite = AddField(2, tr("Reg. Data Write:"), ID_WRITE, false, true);
    m_pRead = AddField(3, tr("Reg. Data Read:"), ID_READ, true, true);
}

void KvDebugCameraDlg::ResetReadBack() {
    m_pRead->setText(QStringLiteral("00000000"));
}

void KvDebugCameraDlg::Execute(KvApp& app, const KvDebugLog& log) {
    KvDevice* device = DeviceOrLog(app, log);
    if (!device) {
        return;
    }
    const auto address = KvParseHex(m_pAddress->text());
    const auto written = KvParseHex(m_pWrite->text());
    if (!address || !written) {
        log(tr("Reg. Address and Reg. Data Write must be hexadecimal numbers."));
        return;
    }
    uint32_t data = *written;
    const int command = m_pCommand->currentIndex();
    const bool reading = command == REGISTER_READ || command == CONFIGURATION_READ;
    bool done = false;
    switch (command) {
        case REGISTER_READ:
            done = device->ReadRegisters(&*address, &data, 1, 0) == KvCode::OK;
            break;
        case REGISTER_WRITE:
            done = device->WriteRegister(*address, data, 0) == KvCode::OK;
            break;
        default:
            // The device has no 16-bit configuration space of its own to
            // reach: its registers are all there is.
            done = false;
            break;
    }
    if (!done) {
        log(reading ? QStringLiteral("Device register read error...")
                    : QStringLiteral("Device register write error..."));
        return;
    }
    log(QString::asprintf(reading ? "Device register read: %08x   data: %08x"
                                  : "Device register write: %08x   data: %08x",
                          *address, data));
    m_pRead->setText(QString::asprintf("%08x", data));
}

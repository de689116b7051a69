// Grabber and Camera Access: one register of the device, read or written.
#include "KvApp.h"
#include "KvDebugPanels.h"
#include "KvDevice.h"

namespace {

// Values follow the order of the command combo's entries in the constructor, because Command()
// returns the combo's index; reordering one without the other mismatches them.
enum Command { REGISTER_READ, REGISTER_WRITE, CONFIGURATION_READ, CONFIGURATION_WRITE };

}  // namespace

// Dialog id 150; the four control ids become the command combo, address, write and read-back
// fields that KvDebugRegisterPanel lays out.
KvDebugCameraDlg::KvDebugCameraDlg(QWidget* parent)
    : KvDebugRegisterPanel(150, tr("Grabber and Camera Access"),
                           {ID_COMMAND, ID_ADDRESS, ID_WRITE, ID_READ},
                           {tr("Register Read"), tr("Register Write"), tr("Configuration Read"),
                            tr("Configuration Write")},
                           parent) {}

void KvDebugCameraDlg::Execute(KvApp& app, const KvDebugLog& log) {
    KvDevice* device = DeviceOrLog(app, log);
    uint32_t address = 0, word = 0;
    if (!device || !ReadFields(log, address, word)) {
        return;
    }
    const int command = Command();
    const bool reading = command == REGISTER_READ || command == CONFIGURATION_READ;
    // Stays false for the two configuration commands, so they always end in the read or write
    // error line.
    bool done = false;
    switch (command) {
        case REGISTER_READ:
            done = device->ReadRegisters(&address, &word, 1, 0) == KvCode::OK;
            break;
        case REGISTER_WRITE:
            done = device->WriteRegister(address, word, 0) == KvCode::OK;
            break;
        default:
            // The device has no 16-bit configuration space of its own to
            // reach: its registers are all there is.
            break;
    }
    if (!done) {
        log(reading ? QStringLiteral("Device register read error...")
                    : QStringLiteral("Device register write error..."));
        return;
    }
    log(QString::asprintf(reading ? "Device register read: %08x   data: %08x"
                                  : "Device register write: %08x   data: %08x",
                          address, word));
    // After a write, the read-back field shows the word just written, not a value read from the
    // device.
    ShowReadBack(word);
}

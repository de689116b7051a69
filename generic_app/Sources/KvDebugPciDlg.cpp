// Device Register Command: one word of the network adapter that reaches the
// device, read through the device's driver control call.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>

#include "KvApp.h"
#include "KvDebugPanels.h"
#include "KvDevice.h"
#include "KvUiIds.h"

namespace {

struct Read {
    const char* m_pEntry;
    uint32_t m_nKind;       // the driver's access kind
    const char* m_pWhat;  // what the log calls the read
};
const Read READS[] = {
    {"Memory Read", 2, "Memory read"},
    {"PCI Read", 3, "PCI memory read"},
    {"MDI Read", 1, "Ethernet MDI read"},
    {"Physical Read", 4, "Physical memory read"},
};

}  // namespace

namespace {

QStringList Entries() {
    QStringList entries;
    for (const Read& read : READS) {
        entries << QString::fromLatin1(read.m_pEntry);
    }
    return entries;
}

}  // namespace

KvDebugPciDlg::KvDebugPciDlg(QWidget* parent)
    : KvDebugRegisterPanel(146, tr("Device Register Command"),
                           {ID_COMMAND, ID_ADDRESS, ID_WRITE, ID_READ}, Entries(), parent) {
    auto* dump =
        KvSetControlId(new QCheckBox(tr("Dump PCI Configuration Registers"), this), ID_DUMP_PCI);
    Grid()->addWidget(dump, 4, 0, 1, 3);
    connect(dump, &QCheckBox::toggled, CommandCombo(), &QWidget::setDisabled);
}

void KvDebugPciDlg::Execute(KvApp& app, const KvDebugLog& log) {
    KvDevice* device = DeviceOrLog(app, log);
    uint32_t address = 0, written = 0;
    if (!device || !ReadFields(log, address, written)) {
        return;
    }
    const Read& read = READS[Command()];
    const uint32_t request[2] = {read.m_nKind, address};
    uint32_t word = written;
    if (device->DeviceIoControl(KvDevice::IOCTL_READ_ADAPTER, request, sizeof request, &word,
                                sizeof word) == KvCode::OK) {
        log(QString::asprintf("%s - Reg: %08x   Data: %08x", read.m_pWhat, address, word));
    } else {
        log(QString::asprintf("%s - Error!", read.m_pWhat));
        word = written;  // a failed read leaves nothing in the word
    }
    ShowReadBack(word);
}

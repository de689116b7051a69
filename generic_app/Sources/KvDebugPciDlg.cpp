// Device Register Command: one word of the network adapter that reaches the
// device, read through the device's driver control call.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>

#include "KvApp.h"
#include "KvDebugPanels.h"
#include "KvDevice.h"
#include "KvUiIds.h"

namespace {

struct Read {
    const char* m_pEntry;
    uint32_t m_nKind;  // the driver's access kind
    const char* m_pDone;
    const char* m_pFailed;
};
const Read READS[] = {
    {"Memory Read", 2, "Memory read - Reg: %08x   Data: %08x", "Memory read - Error!"},
    {"PCI Read", 3, "PCI memory read - Reg: %08x   Data: %08x", "PCI memory read - Error!"},
    {"MDI Read", 1, "Ethernet MDI read - Reg: %08x   Data: %08x", "Ethernet MDI read - Error!"},
    {"Physical Read", 4, "Physical memory read - Reg: %08x   Data: %08x",
     "Physical memory read - Error!"},
};

}  // namespace

KvDebugPciDlg::KvDebugPciDlg(QWidget* parent)
    : KvDebugPanel(146, tr("Device Register Command"), parent) {
    QStringList entries;
    for (const Read& read : READS) {
        entries << tr(read.m_pEntry);
    }
    m_pCommand = AddCombo(0, tr("Command:"), ID_COMMAND, entries);
    m_pAddress = AddField(1, tr("Reg. Address:"), ID_ADDRESS, false, true);
    m_pWrite = AddField(2, tr("Reg. Data Write:"), ID_WRITE, false, true);
    m_pRead = AddField(3, tr("Reg. Data Read:"), ID_READ, true, true);
    auto* dump =
        KvSetControlId(new QCheckBox(tr("Dump PCI Configuration Registers"), this), ID_DUMP_PCI);
    Grid()->addWidget(dump, 4, 0, 1, 3);
    connect(dump, &QCheckBox::toggled, m_pCommand, &QWidget::setDisabled);
}

void KvDebugPciDlg::ResetReadBack() {
    m_pRead->setText(QStringLiteral("00000000"));
}

void KvDebugPciDlg::Execute(KvApp& app, const KvDebugLog& log) {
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
    const Read& read = READS[std::max(0, m_pCommand->currentIndex())];
    const uint32_t request[2] = {read.m_nKind, *address};
    uint32_t word = *written;
    if (device->DeviceIoControl(KvDevice::IOCTL_READ_ADAPTER, request, sizeof request, &word,
                                sizeof word) == KvCode::OK) {
        log(QString::asprintf(read.m_pDone, *address, word));
    } else {
        log(QString::fromLatin1(read.m_pFailed));
        word = *written;  // a failed read leaves nothing in the word
    }
    m_pRead->setText(QString::asprintf("%08x", word));
}

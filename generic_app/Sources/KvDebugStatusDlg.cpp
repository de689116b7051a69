// Device Status Dump: the tables of the network adapter's registers, and a
// range of its memory, read through the device's driver control call.
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "KvAdapterRegisterTables.h"
#include "KvApp.h"
#include "KvDebugPanels.h"
#include "KvDevice.h"
#include "KvNetworkAdapter.h"
#include "KvUiIds.h"

namespace {

// Sends the access kind and address as a two-word request. The driver's answer lands in value,
// which means something only when this returns true.
bool ReadAdapter(KvDevice& device, uint32_t kind, uint32_t address, uint32_t& value) {
    const uint32_t request[2] = {kind, address};
    return device.DeviceIoControl(KvDevice::IOCTL_READ_ADAPTER, request, sizeof request, &value,
                                  sizeof value) == KvCode::OK;
}

// Logs the heading, then one line per row. skipNeverRead drops rows by their position through
// KvIsNeverRead. A failed read logs an error line for that row and moves on to the next.
void DumpTable(KvDevice& device, const KvDebugLog& log, const char* heading,
               std::span<const KvAdapterRegister> table, bool skipNeverRead) {
    log(QString::fromLatin1(heading));
    for (size_t row = 0; row < table.size(); ++row) {
        if (skipNeverRead && KvIsNeverRead(row)) {
            continue;
        }
        const KvAdapterRegister& r = table[row];
        uint32_t value = 0;
        if (ReadAdapter(device, KvAdapterAccess::PCI_MEMORY, r.m_nOffset, value)) {
            log(QString::asprintf("  0x%08x: 0x%08x (%s)", r.m_nOffset, value, r.m_pName));
        } else {
            log(QString::asprintf("  %s register read error or not supported...", r.m_pName));
        }
    }
}

void DumpPhy(KvDevice& device, const KvDebugLog& log) {
    log(QStringLiteral(" Ethernet Chip Dump PHY Registers:"));
    for (const KvAdapterRegister& r : KvAdapterPhyRegisters()) {
        uint32_t value = 0;
        // The PHY number goes as the address of an MDI read, unlike the byte offsets that the
        // other tables read as PCI memory.
        if (ReadAdapter(device, KvAdapterAccess::MDI, r.m_nOffset, value)) {
            log(QString::asprintf("  MDI %02d: 0x%08x (%s)", r.m_nOffset, value, r.m_pName));
        } else {
            log(QString::asprintf("  %s register read error or not supported...", r.m_pName));
        }
    }
}

void DumpMemory(KvDevice& device, const KvDebugLog& log, uint32_t start, uint32_t length) {
    log(QStringLiteral(" Generic Memory Dump:"));
    // Counted in 64 bits: a range that reaches the top of the address space
    // ends there instead of wrapping round to 0 and never ending.
    const uint64_t end = uint64_t{start} + length;
    // Reads one word every 4 bytes, from start up to but not past end. Start 0x10 with length 6
    // reads 0x10 and 0x14; length 0 logs only the heading; start 0xFFFFFFFC with length 16 reads
    // that one word and stops.
    for (uint64_t a = start; a < end && a <= UINT32_MAX; a += 4) {
        const auto address = static_cast<uint32_t>(a);
        uint32_t value = 0;
        if (ReadAdapter(device, KvAdapterAccess::PCI_MEMORY, address, value)) {
            log(QString::asprintf("  0x%08x: 0x%08x", address, value));
        } else {
            log(QString::asprintf("  Memory address 0x%08x read error or not supported...",
                                  address));
        }
    }
}

}  // namespace

// Dialog id 147. The check boxes take rows 0 to 4 in the order Execute tests them, with Address
// and Length below.
KvDebugStatusDlg::KvDebugStatusDlg(QWidget* parent)
    : KvDebugPanel(147, tr("Status Filter"), parent) {
    const struct {
        int m_nId;
        const char* m_pText;
    } boxes[] = {{ID_REGISTERS, "Ethernet Chip Dump Registers"},
                 {ID_STATISTICS, "Ethernet Chip Dump Statistics"},
                 {ID_DIAGNOSTIC, "Ethernet Chip Dump Diagnostic"},
                 {ID_PHY, "Ethernet Chip Dump PHY Registers"},
                 {ID_MEMORY, "Generic Memory Dump:"}};
    // Five is the size of both boxes and m_pBoxes. m_pBoxes[4] is the memory box that enables the
    // two fields.
    for (int i = 0; i < 5; ++i) {
        m_pBoxes[i] = KvSetControlId(new QCheckBox(tr(boxes[i].m_pText), this), boxes[i].m_nId);
        Grid()->addWidget(m_pBoxes[i], i, 0, 1, 3);
    }
    m_pAddress = AddField(5, tr("Address"), ID_ADDRESS, false, false);
    m_pLength = AddField(6, tr("Length"), ID_LENGTH, false, false);
    // Length starts at 0, so ticking the memory box alone dumps nothing but the heading.
    m_pLength->setText(QStringLiteral("0"));
    QCheckBox* memory = m_pBoxes[4];
    for (QLineEdit* edit : {m_pAddress, m_pLength}) {
        edit->setEnabled(false);
        connect(memory, &QCheckBox::toggled, edit, &QWidget::setEnabled);
    }
}

void KvDebugStatusDlg::Execute(KvApp& app, const KvDebugLog& log) {
    // Both fields are parsed even when the memory box is clear. A bad address or length therefore
    // stops every dump, with no log line, before the device is looked up.
    const auto start = KvParseHex(m_pAddress->text().toUpper());
    const auto length = KvParseHex(m_pLength->text().toUpper());
    if (!start || !length) {
        return;
    }
    KvDevice* device = DeviceOrLog(app, log);
    if (!device) {
        return;
    }
    // The dumps run in this fixed order, whatever order the boxes were ticked in; with none
    // ticked, only a missing device logs anything.
    if (m_pBoxes[0]->isChecked()) {
        DumpTable(*device, log, " Ethernet Chip Dump Registers:", KvAdapterRegisters(), true);
    }
    if (m_pBoxes[1]->isChecked()) {
        DumpTable(*device, log, " Ethernet Chip Dump Statistics:", KvAdapterStatistics(), false);
    }
    if (m_pBoxes[2]->isChecked()) {
        DumpTable(*device, log, " Ethernet Chip Dump Diagnostic:", KvAdapterDiagnostic(), false);
    }
    if (m_pBoxes[3]->isChecked()) {
        DumpPhy(*device, log);
    }
    if (m_pBoxes[4]->isChecked()) {
        DumpMemory(*device, log, *start, *length);
    }
}

/*
 * Supplies what the debug panels share: a titled grid box, helpers that add labelled fields and
 * combos row by row, a read-back field, a device lookup that logs when not connected, and hex
 * parsing. KvDebugRegisterPanel adds the fixed command, address, write and read rows, which the
 * register panels then read through ReadFields and Command.
 */
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <cstdio>

#include "KvApp.h"
#include "KvDebugPanels.h"
#include "KvUiIds.h"

// sscanf with %x skips leading spaces, takes an optional 0x prefix and stops at the first non-hex
// character, so "1Fg" gives 0x1F; text with no leading hex digit gives nullopt.
std::optional<uint32_t> KvParseHex(const QString& text) {
    unsigned int value = 0;
    if (std::sscanf(text.toLatin1().constData(), "%x", &value) != 1) {
        return std::nullopt;
    }
    return value;
}

KvDebugPanel::KvDebugPanel(int dialogId, const QString& group, QWidget* parent) : QWidget(parent) {
    KvSetControlId(this, dialogId);
    auto* box = new QGroupBox(group, this);
    m_pGrid = new QGridLayout(box);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box);
}

QLineEdit* KvDebugPanel::AddField(int row, const QString& label, int id, bool readOnly,
                                  bool suffix) {
    // Every field starts as eight zeros, the same text ResetReadBack restores.
    auto* edit = KvSetControlId(new QLineEdit(QStringLiteral("00000000"), this), id);
    edit->setReadOnly(readOnly);
    auto* caption = new QLabel(label, this);
    caption->setBuddy(edit);
    m_pGrid->addWidget(caption, row, 0);
    m_pGrid->addWidget(edit, row, 1);
    if (suffix) {
        m_pGrid->addWidget(new QLabel(QStringLiteral("h"), this), row, 2);
    }
    return edit;
}

QComboBox* KvDebugPanel::AddCombo(int row, const QString& label, int id,
                                  const QStringList& entries) {
    auto* combo = KvSetControlId(new QComboBox(this), id);
    combo->addItems(entries);
    m_pGrid->addWidget(new QLabel(label, this), row, 0);
    m_pGrid->addWidget(combo, row, 1);
    return combo;
}

KvDevice* KvDebugPanel::DeviceOrLog(KvApp& app, const KvDebugLog& log) {
    // Null both when no device set exists and when the set holds no device; both cases log the
    // same line.
    KvDevice* device = app.GetDeviceSet() ? app.GetDeviceSet()->GetDevice() : nullptr;
    if (!device) {
        log(QStringLiteral("Not connected..."));
    }
    return device;
}

void KvDebugPanel::ResetReadBack() {
    if (m_pReadBack) {
        m_pReadBack->setText(QStringLiteral("00000000"));
    }
}

void KvDebugPanel::ShowReadBack(uint32_t value) {
    // Needs a field set by SetReadBack first; unlike ResetReadBack, it does not test for one.
    m_pReadBack->setText(QString::asprintf("%08x", value));
}

KvDebugRegisterPanel::KvDebugRegisterPanel(int dialogId, const QString& group, const Ids& ids,
                                           const QStringList& commands, QWidget* parent)
    : KvDebugPanel(dialogId, group, parent) {
    m_pCommand = AddCombo(0, tr("Command:"), ids.m_nCommand, commands);
    m_pAddress = AddField(1, tr("Reg. Address:"), ids.m_nAddress, false, true);
    m_pWrite = AddField(2, tr("Reg. Data Write:"), ids.m_nWrite, false, true);
    // Rows 0 to 3 are taken here, so subclasses add their own controls from row 4 on.
    SetReadBack(AddField(3, tr("Reg. Data Read:"), ids.m_nRead, true, true));
}

bool KvDebugRegisterPanel::ReadFields(const KvDebugLog& log, uint32_t& address,
                                      uint32_t& word) const {
    const auto a = KvParseHex(m_pAddress->text());
    const auto d = KvParseHex(m_pWrite->text());
    // Both fields must parse. On failure the outputs are left unchanged and the caller must stop.
    if (!a || !d) {
        log(tr("Reg. Address and Reg. Data Write must be hexadecimal numbers."));
        return false;
    }
    address = *a;
    word = *d;
    return true;
}

int KvDebugRegisterPanel::Command() const {
    // A value of -1, when nothing is selected, becomes 0, the first command.
    return std::max(0, m_pCommand->currentIndex());
}

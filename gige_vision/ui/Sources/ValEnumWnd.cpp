/*
 * Edits an enumeration node with a list of its implemented, available entries. Each entry carries
 * its 64-bit value as item data. A refresh rebuilds the list only when the entries change, then
 * selects the entry whose value matches the node. Apply writes the selected entry's value.
 */
#include "ValEnumWnd.h"

#include <QComboBox>
#include <QPushButton>

#include "KvUiIds.h"

using namespace GenApi;

ValEnumWnd::ValEnumWnd(QWidget* parent) : ValWndOf(parent) {
    setObjectName("ValEnumWnd");
    m_pList = KvSetControlId(new QComboBox(this), VALUE);
    m_pApply = MakeApplyButton();
    AddToValueRow(m_pList, 1);
    AddToValueRow(m_pApply);
    connect(m_pList, &QComboBox::activated, this, [this] { MarkDirty(); });
}

QWidget* ValEnumWnd::GetValueControl() const {
    return m_pList;
}

std::vector<ValEnumWnd::Entry> ValEnumWnd::AvailableEntries() {
    StringList_t symbolics;
    m_pNode->GetSymbolics(symbolics);
    std::vector<Entry> entries;
    for (const gcstring& symbolic : symbolics) {
        IEnumEntry* entry = m_pNode->GetEntryByName(symbolic);
        // A symbolic without an entry object is skipped, not shown.
        if (entry == nullptr) {
            continue;
        }
        const EAccessMode mode = entry->GetAccessMode();
        // NI and NA entries cannot be chosen, so they are left out. For example, an entry whose
        // availability is off disappears from the list.
        if (mode != NI && mode != NA) {
            // The whole 64-bit value: entries may use the upper half.
            entries.push_back({QString::fromStdString(symbolic), entry->GetValue()});
        }
    }
    return entries;
}

void ValEnumWnd::ShowEntries(const std::vector<Entry>& entries) {
    // Filled again only when the entries changed, so that a refresh does not
    // close a list the user has open.
    if (entries == m_Shown && m_pList->count() == static_cast<int>(entries.size())) {
        return;
    }
    m_pList->clear();
    for (const Entry& entry : entries) {
        // Stored as qlonglong, the same type RefreshValue searches with, so findData compares like
        // with like.
        m_pList->addItem(entry.m_sName, QVariant::fromValue<qlonglong>(entry.m_nValue));
    }
    m_Shown = entries;
}

QString ValEnumWnd::RefreshValue(EAccessMode mode) {
    m_pList->setEnabled(IsWritable(mode));
    m_pApply->setEnabled(IsWritable(mode));
    // The previous selection is kept only for the same node. After a switch, a write-only node
    // starts with no selection.
    const bool sameNode = LastNodeName() == QString::fromStdString(GetNode()->GetName());
    const QString previous = sameNode ? m_pList->currentText() : QString();
    ShowEntries(AvailableEntries());
    if (IsReadable(mode)) {
        const int64_t value = m_pNode->GetIntValue();
        const int index = m_pList->findData(QVariant::fromValue<qlonglong>(value));
        // For example, a read value of 2 whose entry is unavailable, and so not listed, gives
        // index -1. That clears the selection and reports NO_MATCH_TEXT.
        m_pList->setCurrentIndex(index);
        if (index < 0) {
            return NO_MATCH_TEXT;
        }
    } else {
        // A node that cannot be read gets back the text selected before the rebuild, if that entry
        // still exists.
        m_pList->setCurrentIndex(m_pList->findText(previous));
    }
    return {};
}

bool ValEnumWnd::ApplyValue() {
    if (m_pList->currentIndex() >= 0) {
        // Written with verification. An exception from the node map reaches Apply, which shows the
        // write failure.
        m_pNode->SetIntValue(m_pList->currentData().toLongLong(), true);
    }
    return true;
}

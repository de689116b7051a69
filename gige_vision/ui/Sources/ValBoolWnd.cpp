/*
 * Edits a boolean node with a two-entry list whose item data is 0 or 1. The list and the Apply
 * button are enabled only for a writable node. Apply writes the chosen entry with verification.
 */
#include "ValBoolWnd.h"

#include <QComboBox>
#include <QPushButton>

#include "KvUiIds.h"

using namespace GenApi;

ValBoolWnd::ValBoolWnd(QWidget* parent) : ValWndOf(parent) {
    setObjectName("ValBoolWnd");
    m_pList = KvSetControlId(new QComboBox(this), VALUE);
    m_pList->addItem(tr("False"), 0);
    m_pList->addItem(tr("True"), 1);
    m_pApply = MakeApplyButton();
    AddToValueRow(m_pList, 1);
    AddToValueRow(m_pApply);
    // activated fires only on a user choice, not on setCurrentIndex, so a refresh does not mark
    // the editor dirty.
    connect(m_pList, &QComboBox::activated, this, [this] { MarkDirty(); });
}

QWidget* ValBoolWnd::GetValueControl() const {
    return m_pList;
}

QString ValBoolWnd::RefreshValue(EAccessMode mode) {
    m_pList->setEnabled(IsWritable(mode));
    m_pApply->setEnabled(IsWritable(mode));
    if (IsReadable(mode)) {
        // A node that cannot be read leaves the list on its last selection.
        m_pList->setCurrentIndex(m_pNode->GetValue() ? 1 : 0);
    }
    return {};
}

bool ValBoolWnd::ApplyValue() {
    if (m_pList->currentIndex() >= 0) {
        // With no selection nothing is written, and true is still returned, so no parse error is
        // shown.
        m_pNode->SetValue(m_pList->currentData().toInt() == 1, true);
    }
    return true;
}

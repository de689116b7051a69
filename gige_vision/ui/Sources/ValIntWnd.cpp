/*
 * Edits an integer node with a line edit, spin buttons, a "Hex" marker and range and increment
 * lines. Refresh caches writability and the hexadecimal representation, and shows the value in
 * that base. The spin buttons pass each step to IntegerSpin with the node's current limits and put
 * the result in the edit as an unapplied change. Apply parses the text in the same base and writes
 * it with verification.
 */
#include "ValIntWnd.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ExplorerText.h"
#include "KvUiIds.h"
#include "SpinButtons.h"

using namespace GenApi;

ValIntWnd::ValIntWnd(QWidget* parent) : ValWndOf(parent) {
    setObjectName("ValIntWnd");
    m_pEdit = KvSetControlId(new QLineEdit(this), VALUE);
    m_pSpin = KvSetControlId(new SpinButtons(m_pEdit, this), SPIN);
    m_pHex = KvSetControlId(new QLabel(tr("Hex"), this), HEX);
    m_pApply = MakeApplyButton();
    AddToValueRow(m_pEdit, 1);
    AddToValueRow(m_pSpin);
    AddToValueRow(m_pHex);
    AddToValueRow(m_pApply);
    m_pRange = KvSetControlId(new QLabel(this), RANGE);
    m_pIncrement = KvSetControlId(new QLabel(this), INCREMENT);
    AddValueLine(m_pRange);
    AddValueLine(m_pIncrement);

    connect(m_pEdit, &QLineEdit::textEdited, this, [this] { MarkDirty(); });
    ApplyOnEnter(m_pEdit);
    connect(m_pSpin, &SpinButtons::Stepped, this, &ValIntWnd::OnStep);
    // The end of a button or key press resets the spin's state, so the next press starts anew.
    connect(m_pSpin, &SpinButtons::PressEnded, this, [this] { m_Spin.EndPress(); });
}

QWidget* ValIntWnd::GetValueControl() const {
    return m_pEdit;
}

QString ValIntWnd::RefreshValue(EAccessMode mode) {
    m_bWritable = IsWritable(mode);
    m_pEdit->setReadOnly(!m_bWritable);
    m_pSpin->setEnabled(m_bWritable);
    m_pApply->setEnabled(m_bWritable);

    const int64_t minimum = m_pNode->GetMin();
    const int64_t maximum = m_pNode->GetMax();
    // Refresh records the base. Display, Apply and stepping all use it, so the text the editor
    // shows parses back to the same value.
    m_bHex = m_pNode->GetRepresentation() == HexNumber;
    m_pHex->setVisible(m_bHex);
    SetText(m_pRange, QString::fromStdString(ExplorerText::IntegerRange(minimum, maximum, m_bHex)));
    // The increment is always shown in decimal, whatever the representation.
    SetText(m_pIncrement, tr("Increment: ") + QString::fromStdString(
                                                  ExplorerText::Integer(m_pNode->GetInc(), false)));

    // A write-only node shows its minimum as a starting value.
    const int64_t value = IsReadable(mode) ? m_pNode->GetValue() : minimum;
    SetText(m_pEdit, QString::fromStdString(ExplorerText::Integer(value, m_bHex)));
    // A read-only node is never flagged as out of bounds.
    if (m_bWritable && (value < minimum || value > maximum)) {
        return OUT_OF_BOUNDS_TEXT;
    }
    return {};
}

bool ValIntWnd::ApplyValue() {
    if (!m_bWritable) {
        return true;
    }
    const auto value = ExplorerText::ParseInteger(m_pEdit->text().toStdString(), m_bHex);
    if (!value) {
        return false;
    }
    m_pNode->SetValue(*value, true);
    return true;
}

void ValIntWnd::OnStep(int direction) {
    // m_bWritable is only as fresh as the last refresh, and the node pointer may be empty.
    if (!m_bWritable || !m_pNode.IsValid()) {
        return;
    }
    const auto value = ExplorerText::ParseInteger(m_pEdit->text().toStdString(), m_bHex);
    if (!value) {
        return;  // nothing to step from; Apply tells the user about the text
    }
    try {
        // The limits are read at each step, because another feature's write may have moved them.
        const int64_t next =
            m_Spin.Step(*value, direction, m_pNode->GetMin(), m_pNode->GetMax(), m_pNode->GetInc());
        m_pEdit->setText(QString::fromStdString(ExplorerText::Integer(next, m_bHex)));
        // The stepped value is only in the edit. Marking dirty stops the timer refresh from
        // replacing it before Apply.
        MarkDirty();
    } catch (const GenICam::GenericException&) {
        // Limits the device cannot tell now: the step is lost, the next
        // refresh shows the complaint.
    }
}

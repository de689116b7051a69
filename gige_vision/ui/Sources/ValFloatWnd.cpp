/*
 * Edits a floating-point node with a line edit, a unit label and minimum and maximum lines.
 * Refresh caches writability for Apply, shows the value or, if unreadable, the minimum, and flags
 * a writable value outside the limits. Apply parses the text and writes it with verification.
 */
#include "ValFloatWnd.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ExplorerText.h"
#include "KvUiIds.h"
#include "ValIntWnd.h"

using namespace GenApi;

namespace {
QString Number(double value) {
    // The same formatting is used for the value and both limits.
    return QString::fromStdString(ExplorerText::Float(value));
}
}  // namespace

ValFloatWnd::ValFloatWnd(QWidget* parent) : ValWndOf(parent) {
    setObjectName("ValFloatWnd");
    m_pEdit = KvSetControlId(new QLineEdit(this), VALUE);
    m_pUnit = KvSetControlId(new QLabel(this), UNIT);
    m_pApply = MakeApplyButton();
    AddToValueRow(m_pEdit, 1);
    AddToValueRow(m_pUnit);
    AddToValueRow(m_pApply);
    m_pMinimum = KvSetControlId(new QLabel(this), MINIMUM);
    m_pMaximum = KvSetControlId(new QLabel(this), MAXIMUM);
    AddValueLine(m_pMinimum);
    AddValueLine(m_pMaximum);
    connect(m_pEdit, &QLineEdit::textEdited, this, [this] { MarkDirty(); });
    // Enter in the edit applies instead of reaching the dialog.
    ApplyOnEnter(m_pEdit);
}

QWidget* ValFloatWnd::GetValueControl() const {
    return m_pEdit;
}

QString ValFloatWnd::RefreshValue(EAccessMode mode) {
    // Cached because ApplyValue must know whether to write without reading the access mode again.
    m_bWritable = IsWritable(mode);
    m_pEdit->setReadOnly(!m_bWritable);
    m_pApply->setEnabled(m_bWritable);
    const double minimum = m_pNode->GetMin();
    const double maximum = m_pNode->GetMax();
    SetText(m_pMinimum, tr("Minimum: ") + Number(minimum));
    SetText(m_pMaximum, tr("Maximum: ") + Number(maximum));
    SetText(m_pUnit, QString::fromStdString(m_pNode->GetUnit()));
    // A write-only node shows its minimum as a starting value.
    const double value = IsReadable(mode) ? m_pNode->GetValue() : minimum;
    SetText(m_pEdit, Number(value));
    // For example, with limits 10 and 1000, a read value of 5 gives the shared out-of-bounds text
    // as the error mark. A read-only node is never flagged.
    if (m_bWritable && (value < minimum || value > maximum)) {
        return ValIntWnd::OUT_OF_BOUNDS_TEXT;
    }
    return {};
}

bool ValFloatWnd::ApplyValue() {
    if (!m_bWritable) {
        // Nothing to write, and nothing reported as a parse error.
        return true;
    }
    // Text that is no number is refused rather than written as 0.
    const auto value = ExplorerText::ParseFloat(m_pEdit->text().toStdString());
    if (!value) {
        // A false result makes Apply show "Error parsing value". The node is then read back into
        // the edit.
        return false;
    }
    m_pNode->SetValue(*value, true);
    return true;
}

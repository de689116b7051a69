/*
 * Edits a string node with a line edit and an Apply button. Refresh shows the node's text when it
 * is readable. Apply writes the edit's text as it is, with verification.
 */
#include "ValStringWnd.h"

#include <QLineEdit>
#include <QPushButton>

#include "KvUiIds.h"

using namespace GenApi;

ValStringWnd::ValStringWnd(QWidget* parent) : ValWndOf(parent) {
    setObjectName("ValStringWnd");
    m_pEdit = KvSetControlId(new QLineEdit(this), VALUE);
    m_pApply = MakeApplyButton();
    AddToValueRow(m_pEdit, 1);
    AddToValueRow(m_pApply);
    connect(m_pEdit, &QLineEdit::textEdited, this, [this] { MarkDirty(); });
    ApplyOnEnter(m_pEdit);
}

QWidget* ValStringWnd::GetValueControl() const {
    return m_pEdit;
}

QString ValStringWnd::RefreshValue(EAccessMode mode) {
    m_pEdit->setReadOnly(!IsWritable(mode));
    m_pApply->setEnabled(IsWritable(mode));
    if (IsReadable(mode)) {
        // A node that cannot be read leaves the edit's text as it was.
        SetText(m_pEdit, QString::fromStdString(m_pNode->GetValue()));
    }
    return {};
}

bool ValStringWnd::ApplyValue() {
    // Any text is accepted, so ApplyValue never reports a parse error. An empty edit writes an
    // empty string, and a refusal reaches Apply as an exception.
    m_pNode->SetValue(m_pEdit->text().toStdString(), true);
    return true;
}

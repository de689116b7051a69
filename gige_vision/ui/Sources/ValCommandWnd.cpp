/*
 * Edits a command node with a single button. A click goes straight to Apply, which executes the
 * command, reports a refusal and refreshes. No dirty state is involved.
 */
#include "ValCommandWnd.h"

#include <QPushButton>

#include "KvUiIds.h"

using namespace GenApi;

ValCommandWnd::ValCommandWnd(QWidget* parent) : ValWndOf(parent) {
    setObjectName("ValCommandWnd");
    m_pButton = KvSetControlId(new QPushButton(this), EXECUTE);
    AddToValueRow(m_pButton, 1);
    connect(m_pButton, &QPushButton::clicked, this, &ValWnd::Apply);
}

QWidget* ValCommandWnd::GetValueControl() const {
    return m_pButton;
}

QString ValCommandWnd::RefreshValue(EAccessMode mode) {
    const QString name = QString::fromStdString(GetNode()->GetName());
    // Setting the text only when it differs avoids relayout on every timer refresh.
    if (m_pButton->text() != name) {
        m_pButton->setText(name);
    }
    m_pButton->setEnabled(IsWritable(mode));
    return {};
}

// Never returns false, so only a node map exception produces a message, "Error executing command".
bool ValCommandWnd::ApplyValue() {
    m_pNode->Execute();
    return true;
}

/*
 * Lets the user pick one camera type from a list of candidates. Each candidate appears as "name
 * (vendor)" in list order, so a row number is also the candidate's index, and the preselected
 * index becomes the current row when it is in range. OK and a double-click both go through accept,
 * which stores the current row in m_nChosen and closes the dialog only when a row is current.
 */
#include "KvCameraSelectionDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "KvUiIds.h"

KvCameraSelectionDialog::KvCameraSelectionDialog(const KvCameraSelection& selection,
                                                 QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(tr("Camera Selection"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Camera type:")));
    m_pList = KvSetControlId(new QListWidget, ID_LIST);
    for (const KvCameraEntry& entry : selection.m_Candidates) {
        m_pList->addItem(
            QStringLiteral("%1 (%2)").arg(QString::fromStdString(entry.m_sName.str()),
                                          QString::fromStdString(entry.m_sVendor.str())));
    }
    // An index past the end, for example 3 with three candidates, leaves no row current, so OK
    // does nothing until the user picks one.
    if (selection.m_nPreselected < selection.m_Candidates.size()) {
        m_pList->setCurrentRow(static_cast<int>(selection.m_nPreselected));
    }
    layout->addWidget(m_pList);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    KvSetControlId(buttons->button(QDialogButtonBox::Ok), 1);
    KvSetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &KvCameraSelectionDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &KvCameraSelectionDialog::reject);
    connect(m_pList, &QListWidget::itemDoubleClicked, this, &KvCameraSelectionDialog::accept);
}

void KvCameraSelectionDialog::accept() {
    if (m_pList->currentRow() < 0) {
        return;
    }
    m_nChosen = static_cast<size_t>(m_pList->currentRow());
    QDialog::accept();
}

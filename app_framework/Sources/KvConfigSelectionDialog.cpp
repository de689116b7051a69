/*
 * Lets the user pick one camera configuration from an XML document. ReadEntries collects the name
 * and type of each "camera" element, and the dialog lists the entries by name in the same order.
 * accept refuses to close without a selected row and copies the entry at that row to m_Chosen.
 */
#include "KvConfigSelectionDialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "KvMessageBox.h"
#include "KvUiIds.h"
#include "KvXMLDocument.h"

std::vector<KvConfigSelectionDialog::Entry> KvConfigSelectionDialog::ReadEntries(
    KvXMLDocument& doc) {
    std::vector<Entry> entries;
    // The document's position is pushed and later popped, so the scan leaves the caller's location
    // as it was; if the push fails, an empty list is returned without moving.
    if (doc.PushLocation() != KvCode::OK) {
        return entries;
    }
    for (KvResult r = doc.GoToElement("camera"); r == KvCode::OK; r = doc.GoToNext("camera")) {
        Entry entry;
        // Elements lacking either attribute are skipped, so list rows and m_Entries are filled
        // from the same kept entries.
        if (doc.GetAttribute("name", entry.m_sName) == KvCode::OK &&
            doc.GetAttribute("type", entry.m_sType) == KvCode::OK) {
            entry.m_sName.Trim();
            entries.push_back(entry);
        }
    }
    doc.PopLocation();
    return entries;
}

KvConfigSelectionDialog::KvConfigSelectionDialog(std::vector<Entry> entries, QWidget* parent)
    : QDialog(parent), m_Entries(std::move(entries)) {
    setWindowTitle(tr("Select camera configuration"));
    auto* layout = new QVBoxLayout(this);
    m_pList = KvSetControlId(new QListWidget, ID_LIST);
    // Unnamed entries get their own count: an unnamed third entry after two named ones shows as
    // "#1".
    unsigned unnamed = 0;
    for (const Entry& entry : m_Entries) {
        m_pList->addItem(entry.m_sName.IsEmpty()
                             ? QStringLiteral("<Unnamed configuration #%1>").arg(++unnamed)
                             : QString::fromStdString(entry.m_sName.str()));
    }
    // A single entry is preselected, so OK works at once.
    if (m_Entries.size() == 1) {
        m_pList->setCurrentRow(0);
    }
    layout->addWidget(m_pList);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    KvSetControlId(buttons->button(QDialogButtonBox::Ok), 1);
    KvSetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &KvConfigSelectionDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &KvConfigSelectionDialog::reject);
}

void KvConfigSelectionDialog::accept() {
    const int row = m_pList->currentRow();
    // A row can be current without being selected, for example after the user deselects it, so
    // both checks are needed before indexing.
    if (row < 0 || !m_pList->currentItem()->isSelected()) {
        KvMessageBox("You need to select a configuration!",
                     QCoreApplication::applicationName().toStdString());
        m_pList->setFocus();
        return;
    }
    // The row indexes m_Entries directly, because items were added in entry order.
    m_Chosen = m_Entries[static_cast<size_t>(row)];
    QDialog::accept();
}

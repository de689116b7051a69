/*
 * Shows the parameters of one or more repositories as a scrolling grid with one row per parameter:
 * a label, an editor and, for free-text values with a minimum, the range. Each Row keeps its
 * repository, the parameter name, the editor and m_sShown, the text last put into the editor.
 * WriteValues sends only rows whose editor text now differs from m_sShown. Activating the page
 * reloads every row unless edits are pending, and OnApply clears the modified flag only when every
 * write succeeds.
 */
#include "KvParameterRepositoryPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include "KvMessageBox.h"
#include "KvQtText.h"

namespace {

bool IsReadOnly(const KvParameterInfo& info) {
    return (info.m_nAttributes & KV_ATTRIBUTE_READ_ONLY) != 0;
}

// The tooltip reads "name (type)", followed by the description and a read-only line when they
// apply.
QString ToolTip(const KvParameterInfo& info) {
    QString tip =
        QStringLiteral("%1 (%2)").arg(KvToQString(info.m_sName), KvParameterTypeName(info.m_nType));
    if (!info.m_sDescription.IsEmpty()) {
        tip += QStringLiteral("\n") + KvToQString(info.m_sDescription);
    }
    if (IsReadOnly(info)) {
        tip += QStringLiteral("\nread-only");
    }
    return tip;
}

}  // namespace

KvParameterRepositoryPage::KvParameterRepositoryPage(const QString& caption, QWidget* parent)
    : KvPropertyPage(caption, parent) {
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* rows = new QWidget(scroll);
    m_pGrid = new QGridLayout(rows);
    // Column 1 holds the editors and takes all spare width; AlignTop keeps a short list at the top
    // of the scroll area.
    m_pGrid->setColumnStretch(1, 1);
    m_pGrid->setAlignment(Qt::AlignTop);
    scroll->setWidget(rows);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll);
}

void KvParameterRepositoryPage::AddParameterRepository(KvParameterRepository& repository,
                                                       const KvString& group) {
    const KvString name = repository.GetRepositoryName();
    if (!name.IsEmpty()) {
        auto* heading =
            new QLabel(QStringLiteral("<b>%1</b>").arg(KvToQString(name).toHtmlEscaped()));
        // The heading spans the label, editor and range columns on the next free grid row, above
        // that repository's rows.
        m_pGrid->addWidget(heading, m_pGrid->rowCount(), 0, 1, 3);
    }
    for (uint32_t index = 0; index < repository.GetParameterCount(); ++index) {
        KvParameterInfo info;
        // An empty group takes every parameter. A parameter whose info cannot be read is left out
        // without notice.
        if (repository.GetParameterInfo(index, info) == KvCode::OK &&
            (group.IsEmpty() || info.m_sGroup == group)) {
            AddRow(repository, info);
        }
    }
}

void KvParameterRepositoryPage::AddRow(KvParameterRepository& repository,
                                       const KvParameterInfo& info) {
    const int line = m_pGrid->rowCount();
    auto* label = new QLabel(KvToQString(info.m_sName));
    label->setToolTip(ToolTip(info));
    QWidget* editor = MakeEditor(info);
    editor->setToolTip(ToolTip(info));
    editor->setObjectName(KvToQString(info.m_sName));
    label->setBuddy(editor);
    m_pGrid->addWidget(label, line, 0);
    m_pGrid->addWidget(editor, line, 1);
    // Only a free-text value gets a range label, for example "[0 .. 255]"; choice lists and check
    // boxes do not.
    if (info.m_Entries.empty() && !info.m_sMinimum.IsEmpty() &&
        info.m_nType != KvParameterType::BOOL) {
        m_pGrid->addWidget(
            new QLabel(QStringLiteral("[%1 .. %2]")
                           .arg(KvToQString(info.m_sMinimum), KvToQString(info.m_sMaximum))),
            line, 2);
    }
    m_Rows.push_back({&repository, info.m_sName, editor, {}});
    Show(m_Rows.back());
}

QWidget* KvParameterRepositoryPage::MakeEditor(const KvParameterInfo& info) {
    const bool readOnly = IsReadOnly(info);
    // A parameter with entries becomes a combo of entry names that carry their numeric values as
    // item data, a BOOL becomes a check box, and anything else a line edit. Each editor reports
    // changes through a signal Qt raises only for user action (activated, clicked, textEdited), so
    // filling the editor in Show never marks the page modified.
    if (!info.m_Entries.empty()) {
        auto* combo = new QComboBox;
        for (const KvEnumEntry& entry : info.m_Entries) {
            combo->addItem(KvToQString(entry.m_sName),
                           QVariant::fromValue<qlonglong>(entry.m_nValue));
        }
        combo->setEnabled(!readOnly);
        connect(combo, &QComboBox::activated, this, [this] { SetModified(); });
        return combo;
    }
    if (info.m_nType == KvParameterType::BOOL) {
        auto* check = new QCheckBox;
        check->setEnabled(!readOnly);
        connect(check, &QCheckBox::clicked, this, [this] { SetModified(); });
        return check;
    }
    auto* edit = new QLineEdit;
    // A read-only text stays selectable, whereas a read-only combo or check box is disabled
    // instead.
    edit->setReadOnly(readOnly);
    connect(edit, &QLineEdit::textEdited, this, [this] { SetModified(); });
    return edit;
}

void KvParameterRepositoryPage::Show(Row& row) {
    KvString value;
    if (row.m_pRepository->GetParameter(row.m_sName, value) != KvCode::OK) {
        // A value the owner cannot read now (a device not connected): the
        // stored one is the best there is.
        uint32_t index = 0;
        KvParameterInfo info;
        if (row.m_pRepository->GetIndex(row.m_sName, index) == KvCode::OK &&
            row.m_pRepository->GetParameterInfo(index, info) == KvCode::OK) {
            value = info.m_sValue;
        }
    }
    // m_sShown is what WriteValues compares against. For a check box it is normalised: a stored
    // "true" shows as checked and becomes "1", which matches EditorText, so no spurious write
    // follows.
    row.m_sShown = value;
    if (auto* combo = qobject_cast<QComboBox*>(row.m_pEditor)) {
        // The combo is matched by entry name, the same text EditorText returns.
        combo->setCurrentIndex(combo->findText(KvToQString(value)));
    } else if (auto* check = qobject_cast<QCheckBox*>(row.m_pEditor)) {
        check->setChecked(value != "0" && !value.IsEmpty());
        row.m_sShown = check->isChecked() ? "1" : "0";
    } else if (auto* edit = qobject_cast<QLineEdit*>(row.m_pEditor)) {
        edit->setText(KvToQString(value));
        edit->setCursorPosition(0);
    }
}

KvString KvParameterRepositoryPage::EditorText(const QWidget* editor) {
    if (const auto* combo = qobject_cast<const QComboBox*>(editor)) {
        return KvString(combo->currentText().toStdString());
    }
    if (const auto* check = qobject_cast<const QCheckBox*>(editor)) {
        return check->isChecked() ? "1" : "0";
    }
    return KvString(qobject_cast<const QLineEdit*>(editor)->text().toStdString());
}

void KvParameterRepositoryPage::Refresh() {
    for (Row& row : m_Rows) {
        Show(row);
    }
    SetModified(false);
}

QWidget* KvParameterRepositoryPage::GetEditor(const KvParameterRepository& repository,
                                              const KvString& name) const {
    for (const Row& row : m_Rows) {
        if (row.m_pRepository == &repository && row.m_sName == name) {
            return row.m_pEditor;
        }
    }
    return nullptr;
}

// Matches the name across all repositories and returns the first row added with that name.
QWidget* KvParameterRepositoryPage::GetEditor(const KvString& name) const {
    for (const Row& row : m_Rows) {
        if (row.m_sName == name) {
            return row.m_pEditor;
        }
    }
    return nullptr;
}

bool KvParameterRepositoryPage::WriteValues() {
    for (Row& row : m_Rows) {
        const KvString text = EditorText(row.m_pEditor);
        // Unchanged rows and disabled editors, meaning read-only combos and check boxes, are not
        // written.
        if (text == row.m_sShown || !row.m_pEditor->isEnabled()) {
            continue;
        }
        if (const auto* edit = qobject_cast<QLineEdit*>(row.m_pEditor);
            edit && edit->isReadOnly()) {
            continue;
        }
        // Rows are written in order. On the first failure the repository's info string is shown,
        // the editor gets focus, and later rows stay unwritten while earlier ones are already
        // written.
        if (row.m_pRepository->SetParameter(row.m_sName, text) != KvCode::OK) {
            KvMessageBox(row.m_pRepository->GetInfoString().view(), {}, KvMB::OK | KvMB::ICONERROR);
            row.m_pEditor->setFocus();
            return false;
        }
        // Re-reading makes m_sShown follow what the repository now holds, which may differ from
        // the typed text.
        Show(row);
    }
    return true;
}

bool KvParameterRepositoryPage::OnSetActive() {
    // Pending edits survive switching to another page and back; only an unmodified page is
    // reloaded.
    if (!IsModified()) {
        Refresh();
    }
    return true;
}

bool KvParameterRepositoryPage::OnApply() {
    if (!WriteValues()) {
        return false;
    }
    SetModified(false);
    return true;
}

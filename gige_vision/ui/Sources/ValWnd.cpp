/*
 * Holds the behaviour every value editor shares: the layout, the property lines, the timer and
 * dirty flag, Refresh and Apply. Refresh reads the node's access mode, fills the common properties
 * and calls the subclass's RefreshValue. A node map exception is turned into the error mark's
 * text. Apply calls ApplyValue, reports a parse failure or a refusal in a message box, always
 * refreshes and emits ValueWritten. Writes made by Refresh run under the updating flag, so
 * MarkDirty ignores them.
 */
#include "ValWnd.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ErrorProvider.h"
#include "ExplorerText.h"
#include "KvMessageBox.h"
#include "KvUiIds.h"

using namespace GenApi;

namespace {

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// Marks the controls as written by the editor itself for as long as it lives.
class Updating {
public:
    // Keeps the earlier value so that nested guards restore correctly. The destructor resets the
    // flag even when Refresh returns early.
    explicit Updating(bool& flag) : m_rFlag(flag), m_bBefore(flag) { m_rFlag = true; }
    ~Updating() { m_rFlag = m_bBefore; }

private:
    bool& m_rFlag;
    bool m_bBefore;
};

}  // namespace

ValWnd::ValWnd(QWidget* parent) : QWidget(parent) {
    // The timer is only configured here. showEvent starts it and hideEvent stops it, so a hidden
    // editor never reads its node.
    m_RefreshTimer.setInterval(REFRESH_MS);
    connect(&m_RefreshTimer, &QTimer::timeout, this, &ValWnd::OnRefreshTimer);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_pGroup = KvSetControlId(new QGroupBox(this), NAME_GROUP);
    outer->addWidget(m_pGroup);
    m_pNotAvailable = KvSetControlId(new QLabel(tr("NOT AVAILABLE"), this), NOT_AVAILABLE);
    m_pNotAvailable->setAlignment(Qt::AlignCenter);
    m_pNotAvailable->setEnabled(false);
    m_pNotAvailable->hide();
    // The label and the group swap places in the same layout, and only one of them is visible at a
    // time.
    outer->addWidget(m_pNotAvailable, 1);

    auto* inside = new QVBoxLayout(m_pGroup);
    m_pValueRow = new QHBoxLayout;
    m_pErrorProvider = KvSetControlId(new ErrorProvider(m_pGroup), ERROR_MARK);
    // The error mark goes in first, so AddToValueRow can keep it as the last, rightmost item.
    m_pValueRow->addWidget(m_pErrorProvider);
    inside->addLayout(m_pValueRow);
    m_pValueLines = new QVBoxLayout;
    inside->addLayout(m_pValueLines);

    auto* properties = new QFormLayout;
    m_pAccess = KvSetControlId(new QLabel(m_pGroup), ACCESS);
    m_pVisibility = KvSetControlId(new QLabel(m_pGroup), VISIBILITY);
    m_pCaching = KvSetControlId(new QLabel(m_pGroup), CACHING);
    m_pStreamable = KvSetControlId(new QLabel(m_pGroup), STREAMABLE);
    properties->addRow(tr("Access:"), m_pAccess);
    properties->addRow(tr("Visibility:"), m_pVisibility);
    properties->addRow(tr("Caching:"), m_pCaching);
    properties->addRow(tr("Streamable:"), m_pStreamable);
    inside->addLayout(properties);

    inside->addWidget(new QLabel(tr("Description:"), m_pGroup));
    m_pDescription = KvSetControlId(new QPlainTextEdit(m_pGroup), DESCRIPTION);
    m_pDescription->setReadOnly(true);
    m_pDescription->setEnabled(false);
    inside->addWidget(m_pDescription, 1);
}

void ValWnd::AddToValueRow(QWidget* widget, int stretch) {
    // For example, a row of [mark] gets the edit at index 0, giving [edit, mark]. The Apply button
    // then goes in at index 1, giving [edit, Apply, mark].
    m_pValueRow->insertWidget(m_pValueRow->count() - 1, widget, stretch);
}

void ValWnd::AddValueLine(QWidget* widget) {
    m_pValueLines->addWidget(widget);
}

QPushButton* ValWnd::MakeApplyButton() {
    m_pApply = KvSetControlId(new QPushButton(tr("Apply"), this), APPLY);
    // Not auto-default, so focusing the button does not turn Enter into a click that ends the
    // sheet.
    m_pApply->setAutoDefault(false);
    connect(m_pApply, &QPushButton::clicked, this, &ValWnd::Apply);
    return m_pApply;
}

void ValWnd::ApplyOnEnter(QLineEdit* edit) {
    // Only one edit per editor is remembered. A second call replaces the first as the edit whose
    // Enter applies.
    m_pEnterApplies = edit;
    edit->installEventFilter(this);
}

bool ValWnd::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pEnterApplies && event->type() == QEvent::KeyPress && m_pApply &&
        m_pApply->isEnabled()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Apply();
            // Consumed so that the sheet's default button does not also see Enter.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ValWnd::MarkDirty() {
    // Programmatic changes made during Refresh do not count as user edits.
    if (!m_bUpdating) {
        m_bDirty = true;
    }
}

void ValWnd::SetText(QLabel* label, const QString& text) {
    if (label->text() != text) {
        label->setText(text);
    }
}

void ValWnd::SetText(QLineEdit* edit, const QString& text) {
    if (edit->text() != text) {
        edit->setText(text);
    }
}

void ValWnd::ShowNotAvailable(bool notAvailable) {
    m_pGroup->setVisible(!notAvailable);
    m_pNotAvailable->setVisible(notAvailable);
}

void ValWnd::FillProperties(INode& node, EAccessMode mode) {
    const QString name = Text(node.GetName());
    // The title and description are compared first, so the periodic refresh does not repaint or
    // reset the description's scroll.
    if (m_pGroup->title() != name) {
        m_pGroup->setTitle(name);
    }
    const QString description = Text(node.GetDescription());
    if (m_pDescription->toPlainText() != description) {
        m_pDescription->setPlainText(description);
    }
    SetText(m_pAccess, Text(ExplorerText::Access(mode)));
    SetText(m_pCaching, Text(ExplorerText::Caching(node.GetCachingMode())));
    SetText(m_pVisibility, Text(ExplorerText::Visibility(node.GetVisibility())));
    SetText(m_pStreamable, node.IsStreamable() ? tr("Persistent") : QString());
    // Each subclass chooses which control carries the node's tool tip.
    GetValueControl()->setToolTip(Text(node.GetToolTip()));
}

void ValWnd::Refresh() {
    // Cleared before reading, so a refresh always replaces unapplied user text. Apply relies on
    // this to show the node's real value.
    m_bDirty = false;
    Updating updating(m_bUpdating);
    INode* node = GetNode();
    if (node == nullptr) {
        ShowNotAvailable(true);
        return;
    }
    // A device that refuses a read shows its complaint at the value instead
    // of ending the dialog.
    QString error;
    try {
        const EAccessMode mode = node->GetAccessMode();
        // An unimplemented or unavailable node still records its name, so the next available
        // node's editor can tell whether the node changed.
        if (mode == NA || mode == NI) {
            ShowNotAvailable(true);
            m_sLastNode = Text(node->GetName());
            return;
        }
        ShowNotAvailable(false);
        FillProperties(*node, mode);
        // Set only after the properties are filled. If they throw, the exception's description
        // becomes the error instead.
        error = RefreshValue(mode);
    } catch (const GenICam::GenericException& e) {
        error = QString::fromUtf8(e.GetDescription());
    }
    // An empty text clears a mark left by an earlier refresh.
    m_pErrorProvider->SetError(error);
    m_sLastNode = Text(node->GetName());
}

void ValWnd::Apply() {
    try {
        // Both failure paths leave the node as it was. The refresh below then overwrites the edit
        // with the value read back.
        if (!ApplyValue()) {
            KvMessageBox("Error parsing value", ExplorerText::CAPTION);
        }
    } catch (const GenICam::GenericException&) {
        KvMessageBox(WriteFailedText(), ExplorerText::CAPTION);
    }
    Refresh();
    // Emitted even after a failed write, so listeners re-check other features in every case.
    emit ValueWritten();
}

void ValWnd::OnRefreshTimer() {
    // A pending user edit holds off the periodic read until it is applied.
    if (!m_bDirty) {
        Refresh();
    }
}

void ValWnd::showEvent(QShowEvent* event) {
    // The first read comes one interval after showing, so callers refresh explicitly when they set
    // a node.
    m_RefreshTimer.start();
    QWidget::showEvent(event);
}

void ValWnd::hideEvent(QHideEvent* event) {
    m_RefreshTimer.stop();
    QWidget::hideEvent(event);
}

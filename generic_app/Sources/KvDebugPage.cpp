/*
 * Builds the Debug page. A command combo chooses one of four panels stacked in one grid cell, and
 * Execute runs the visible panel. Each panel writes its results through a callback into a shared
 * log list, which can be searched and cleared. The page exists only when the "Debug Interface"
 * setting is nonzero.
 */
#include "KvDebugPage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "KvApp.h"
#include "KvDebugPanels.h"
#include "KvSettings.h"
#include "KvUiIds.h"

KvDebugPage::KvDebugPage(KvApp& app) : KvAppPage(app, tr("Debug")) {
    KvSetControlId(this, 108);
    auto* command = new QGroupBox(tr("Command"), this);
    auto* commandRow = new QHBoxLayout;
    m_pCommand = KvSetControlId(new QComboBox(command), ID_COMMAND);
    m_pCommand->addItems({tr("Device Register Command"), tr("Device Status Dump"),
                          tr("Grabber and Camera Access"), tr("Camera Parameter Access")});
    auto* execute = KvSetControlId(new QPushButton(tr("Execute"), command), ID_EXECUTE);
    execute->setDefault(true);
    commandRow->addWidget(m_pCommand, 1);
    commandRow->addWidget(execute);
    // The panels share one spot below the combo.
    auto* panels = new QGridLayout;
    auto* commandLayout = new QVBoxLayout(command);
    commandLayout->addLayout(commandRow);
    commandLayout->addLayout(panels);

    auto* logBox = new QGroupBox(tr("Log"), this);
    m_pLog = KvSetControlId(new QListWidget(logBox), ID_LOG);
    m_pLog->setFont(QFont(QStringLiteral("monospace")));
    auto* find = KvSetControlId(new QPushButton(tr("Find"), logBox), ID_FIND);
    m_pFindText = KvSetControlId(new QLineEdit(logBox), ID_FIND_TEXT);
    auto* clear = KvSetControlId(new QPushButton(tr("Clear Log"), logBox), ID_CLEAR_LOG);
    for (QPushButton* b : {find, clear}) {
        b->setAutoDefault(false);
    }
    auto* logButtons = new QHBoxLayout;
    logButtons->addWidget(find);
    logButtons->addWidget(m_pFindText, 1);
    logButtons->addWidget(clear);
    auto* logLayout = new QVBoxLayout(logBox);
    logLayout->addWidget(m_pLog, 1);
    logLayout->addLayout(logButtons);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(command);
    layout->addWidget(logBox, 1);

    // Indexes match the combo's entries in order, so OnCommandChanged can pick a panel straight
    // from the combo index.
    m_pPanels[0] = new KvDebugPciDlg(command);
    m_pPanels[1] = new KvDebugStatusDlg(command);
    m_pPanels[2] = new KvDebugCameraDlg(command);
    m_pPanels[3] = new KvDebugParameterDlg(command);
    // All four panels sit in cell (0, 0) and start hidden; OnCommandChanged then shows just one.
    for (KvDebugPanel* panel : m_pPanels) {
        panels->addWidget(panel, 0, 0);
        panel->hide();
    }

    connect(m_pCommand, &QComboBox::currentIndexChanged, this, &KvDebugPage::OnCommandChanged);
    connect(execute, &QPushButton::clicked, this, &KvDebugPage::OnExecute);
    connect(clear, &QPushButton::clicked, m_pLog, &QListWidget::clear);
    connect(find, &QPushButton::clicked, this, &KvDebugPage::OnFind);
    // Called by hand because the signal fires only on a change, and the combo's first entry is
    // already current by now.
    OnCommandChanged(m_pCommand->currentIndex());
}

std::unique_ptr<KvAppPage> KvDebugPage::CreateIfEnabled(KvApp& app) {
    // A missing setting reads as 0, so no page is made unless the setting is present and nonzero.
    if (app.Store().GetInt("", "Debug Interface", 0) == 0) {
        return nullptr;
    }
    return std::make_unique<KvDebugPage>(app);
}

void KvDebugPage::OnInitDialog() {
    // Also resets the visible panel's read-back field to zeros each time the dialog is
    // initialised.
    OnCommandChanged(m_pCommand->currentIndex());
}

void KvDebugPage::OnCommandChanged(int index) {
    if (m_pVisiblePanel) {
        m_pVisiblePanel->hide();
    }
    // An index outside 0 to 3, such as -1 for an empty combo, leaves no panel shown and makes
    // Execute do nothing.
    m_pVisiblePanel = index >= 0 && index < 4 ? m_pPanels[index] : nullptr;
    if (m_pVisiblePanel) {
        m_pVisiblePanel->ResetReadBack();
        m_pVisiblePanel->show();
    }
}

void KvDebugPage::OnExecute() {
    if (m_pVisiblePanel) {
        // The callback appends each line the panel reports, so one run can log several lines or
        // none.
        m_pVisiblePanel->Execute(App(), [this](const QString& line) { AddLogLine(line); });
    }
}

void KvDebugPage::AddLogLine(const QString& line) {
    m_pLog->addItem(line);
    // Selecting the new last row keeps the latest line in view and makes it the start point for
    // the next Find.
    m_pLog->setCurrentRow(m_pLog->count() - 1);
}

QStringList KvDebugPage::LogLines() const {
    QStringList lines;
    for (int i = 0; i < m_pLog->count(); ++i) {
        lines << m_pLog->item(i)->text();
    }
    return lines;
}

// From the line after the selected one (after line 0 with none) to the end,
// then from line 0 up to and including the start line; the first line that
// holds the text, whatever its case, is selected.
void KvDebugPage::OnFind() {
    const QString text = m_pFindText->text().toLower();
    const int count = m_pLog->count();
    // An empty search text or an empty log leaves the selection as it is.
    if (text.isEmpty() || count == 0) {
        return;
    }
    // No selection (row -1) counts as row 0. With 5 lines and row 2 selected, rows 3 and 4 are
    // tried, then 0, 1 and 2; the selection moves only on a match.
    const int start = std::max(0, m_pLog->currentRow());
    auto matches = [&](int row) { return m_pLog->item(row)->text().toLower().contains(text); };
    for (int row = start + 1; row < count; ++row) {
        if (matches(row)) {
            m_pLog->setCurrentRow(row);
            return;
        }
    }
    for (int row = 0; row <= start; ++row) {
        if (matches(row)) {
            m_pLog->setCurrentRow(row);
            return;
        }
    }
}

/*
 * Edits the choice between the simple and the High Memory Manager, together with each one's
 * limits, on a copy of the application settings. OnInitDialog loads that copy into the controls,
 * probes whether a High Memory Manager can start on this machine, and greys the High choice if
 * not. UpdateEnabling then greys whichever group of fields the current choice leaves unused.
 * OnKillActive reads every field back, checks them with KvCheckMemoryValues and writes the copy
 * only when all checks pass.
 */
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "KvHighMemoryManager.h"
#include "KvOptionsPages.h"
#include "KvOptionsRules.h"
#include "KvUiIds.h"

namespace Id = KvOptionsId;

KvMemoryOptionsPage::KvMemoryOptionsPage(KvApp& app, KvAppSettings& edited)
    : KvOptionsPage(tr("Memory Options"), app, edited) {
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(tr("Memory Manager (Requires restart)"));
    auto* grid = new QGridLayout(group);
    // Puts a label and its edit on a new row in columns 1 and 2, leaving column 0 as the indent
    // under the radio buttons, which span all three columns.
    auto addEdit = [&](int id, int labelId, const char* text) {
        auto* edit = KvSetControlId(new QLineEdit, id);
        auto* label = KvSetControlId(new QLabel(tr(text)), labelId);
        label->setBuddy(edit);
        const int line = grid->rowCount();
        grid->addWidget(label, line, 1);
        grid->addWidget(edit, line, 2);
        return edit;
    };
    m_pSimple = KvSetControlId(new QRadioButton(tr("Simple Memory Manager")), Id::SIMPLE_MANAGER);
    grid->addWidget(m_pSimple, 0, 0, 1, 3);
    m_pMaxCount = addEdit(Id::MAX_COUNT, Id::MAX_COUNT_LABEL, "Max Buffer Count");
    m_pHigh = KvSetControlId(new QRadioButton(tr("High Memory Manager")), Id::HIGH_MANAGER);
    grid->addWidget(m_pHigh, grid->rowCount(), 0, 1, 3);
    m_pFirstId = addEdit(Id::FIRST_ID, Id::FIRST_ID_LABEL, "First Buffer ID");
    m_pLastId = addEdit(Id::LAST_ID, Id::LAST_ID_LABEL, "Last Buffer ID");
    m_pRelease = KvSetControlId(new QCheckBox(tr("Release memory when application exits")),
                                Id::RELEASE_MEMORY);
    grid->addWidget(m_pRelease, grid->rowCount(), 1, 1, 2);
    grid->setColumnMinimumWidth(0, 16);
    layout->addWidget(group);
    layout->addStretch();
    // The two radio buttons share a parent, so Qt keeps them exclusive. clicked fires only on user
    // action, which is why OnInitDialog calls UpdateEnabling itself after setting the choice in
    // code.
    connect(m_pSimple, &QRadioButton::clicked, this, &KvMemoryOptionsPage::UpdateEnabling);
    connect(m_pHigh, &QRadioButton::clicked, this, &KvMemoryOptionsPage::UpdateEnabling);
}

bool KvMemoryOptionsPage::HighMemoryManagerAvailable() {
    KvHighMemoryManager probe(0, 1, true);
    return probe.Start() == KvCode::OK && probe.IsValid();
}

void KvMemoryOptionsPage::OnInitDialog() {
    m_pFirstId->setText(QString::number(m_Edited.m_nHighMemoryFirstID));
    m_pLastId->setText(QString::number(m_Edited.m_nHighMemoryLastID));
    m_pRelease->setChecked(m_Edited.m_bHighMemoryDeleteBuffers);
    (m_Edited.m_bHighMemoryManager ? m_pHigh : m_pSimple)->setChecked(true);
    m_pMaxCount->setText(QString::number(m_Edited.m_nSimpleMemoryMaxCount));
    m_bHighAvailable = HighMemoryManagerAvailable();
    m_pHigh->setEnabled(m_bHighAvailable);
    UpdateEnabling();
}

void KvMemoryOptionsPage::UpdateEnabling() {
    // A High Memory Manager this machine cannot run leaves the simple
    // manager's values the only ones that matter, whatever was stored.
    const bool high = m_bHighAvailable && m_pHigh->isChecked();
    for (const int id :
         {Id::FIRST_ID, Id::FIRST_ID_LABEL, Id::LAST_ID, Id::LAST_ID_LABEL, Id::RELEASE_MEMORY}) {
        KvFindControl(this, id)->setEnabled(high);
    }
    for (const int id : {Id::MAX_COUNT, Id::MAX_COUNT_LABEL}) {
        KvFindControl(this, id)->setEnabled(!high);
    }
}

bool KvMemoryOptionsPage::OnKillActive() {
    KvAppSettings values = m_Edited;
    // This short-circuits, so the first field that is not a plain unsigned number is the one
    // refused and focused. The greyed fields are read and checked too.
    if (!ReadNumber(Id::FIRST_ID, values.m_nHighMemoryFirstID) ||
        !ReadNumber(Id::LAST_ID, values.m_nHighMemoryLastID) ||
        !ReadNumber(Id::MAX_COUNT, values.m_nSimpleMemoryMaxCount)) {
        return false;
    }
    values.m_bHighMemoryDeleteBuffers = m_pRelease->isChecked();
    values.m_bHighMemoryManager = m_pHigh->isChecked();
    if (const KvOptionsRefusal refusal = KvCheckMemoryValues(values); !refusal.IsAccepted()) {
        return Refuse(refusal.m_sMessage, refusal.m_nControl);
    }
    // This is reached only when every field passed, so a refused page leaves m_Edited as it was.
    m_Edited = values;
    return true;
}

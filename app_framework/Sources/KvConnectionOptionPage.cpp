/*
 * Options page for the default connection timeouts, packet size and heartbeat settings, each a
 * uint32 member of KvAppSettings edited in a line edit. ROWS places each row in the timeouts or
 * the heartbeat group, and OnInitDialog and OnKillActive reach the members through the stored
 * member pointers. OnKillActive fills a copy of the settings and writes it back only if every
 * field parses and KvCheckConnectionDefaults accepts the whole set. That check gets the page-owned
 * KvDevice in m_pRanges.
 */
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "KvDevice.h"
#include "KvOptionsPages.h"
#include "KvOptionsRules.h"
#include "KvUiIds.h"

namespace {

// m_bHeartbeat puts the row in the heartbeat group instead of the timeouts group.
struct EditRow {
    int m_nId;
    const char* m_pLabel;
    uint32_t KvAppSettings::*m_pValue;
    bool m_bHeartbeat;
};

const EditRow ROWS[] = {
    {KvOptionsId::ANSWER_TIMEOUT, "Answer Timeout (ms)", &KvAppSettings::m_nAnswerTimeout, false},
    {KvOptionsId::RETRY_COUNT, "Command Retry Count", &KvAppSettings::m_nCommandRetryCount, false},
    {KvOptionsId::FIRST_PACKET_TIMEOUT, "First Packet Timeout (ms)",
     &KvAppSettings::m_nFirstPacketTimeout, false},
    {KvOptionsId::HEARTBEAT_EXPIRATION, "Heartbeat Expiration (ms)",
     &KvAppSettings::m_nHeartbeatExpiration, true},
    {KvOptionsId::HEARTBEAT_INTERVAL, "Heartbeat Interval (ms)",
     &KvAppSettings::m_nHeartbeatInterval, true},
    {KvOptionsId::PACKET_SIZE, "Packet Size (bytes)", &KvAppSettings::m_nPacketSize, false},
    {KvOptionsId::PACKET_TIMEOUT, "Packet Timeout (ms)", &KvAppSettings::m_nPacketTimeout, false},
    {KvOptionsId::REQUEST_TIMEOUT, "Request Timeout (ms)", &KvAppSettings::m_nRequestTimeout,
     false},
};

}  // namespace

KvConnectionOptionPage::KvConnectionOptionPage(KvApp& app, KvAppSettings& edited)
    : KvOptionsPage(tr("Connection Options"), app, edited),
      m_pRanges(std::make_unique<KvDevice>()) {
    auto* layout = new QVBoxLayout(this);
    // "&&" shows a literal ampersand, since a single one marks a mnemonic in a Qt label.
    auto* timeouts = new QGroupBox(tr("Default Timeouts && Packet size"));
    auto* heartbeat = new QGroupBox(tr("Default heartbeat settings"));
    auto* timeoutGrid = new QGridLayout(timeouts);
    auto* heartbeatGrid = new QGridLayout(heartbeat);
    for (const EditRow& row : ROWS) {
        QGridLayout* grid = row.m_bHeartbeat ? heartbeatGrid : timeoutGrid;
        auto* edit = KvSetControlId(new QLineEdit, row.m_nId);
        auto* label = new QLabel(tr(row.m_pLabel));
        label->setBuddy(edit);
        // rowCount gives the next free row, so rows stack in table order below any earlier ones.
        const int line = grid->rowCount();
        grid->addWidget(label, line, 0);
        grid->addWidget(edit, line, 1);
        m_Edits.emplace_back(edit, row.m_pValue);
    }
    m_pAutomaticPacketSize = KvSetControlId(
        new QCheckBox(tr("Automatic packet size detection (for GigE Vision devices only)")),
        KvOptionsId::AUTOMATIC_PACKET_SIZE);
    // The check box spans both columns, below the last timeout row.
    timeoutGrid->addWidget(m_pAutomaticPacketSize, timeoutGrid->rowCount(), 0, 1, 2);
    layout->addWidget(timeouts);
    layout->addWidget(heartbeat);
    layout->addStretch();
}

KvConnectionOptionPage::~KvConnectionOptionPage() = default;

void KvConnectionOptionPage::OnInitDialog() {
    for (const auto& [edit, value] : m_Edits) {
        edit->setText(QString::number(m_Edited.*value));
    }
    m_pAutomaticPacketSize->setChecked(m_Edited.m_bAutomaticPacketSize);
}

bool KvConnectionOptionPage::OnKillActive() {
    // Work on a copy, so a refusal at any step leaves m_Edited unchanged.
    KvAppSettings values = m_Edited;
    for (const EditRow& row : ROWS) {
        // Reads by control id into the copy's member; the first field ReadNumber rejects ends the
        // check with false.
        if (!ReadNumber(row.m_nId, values.*row.m_pValue)) {
            return false;
        }
    }
    values.m_bAutomaticPacketSize = m_pAutomaticPacketSize->isChecked();
    // Cross-field rules are checked after all fields are read; a refusal names both the message
    // and the control to focus.
    if (const KvOptionsRefusal refusal = KvCheckConnectionDefaults(*m_pRanges, values);
        !refusal.IsAccepted()) {
        return Refuse(refusal.m_sMessage, refusal.m_nControl);
    }
    m_Edited = values;
    return true;
}

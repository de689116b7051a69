/*
 * Options page for the buffer queue: the queue mode, a queue size from a range the caller gives,
 * and, on request, a memory threshold in percent. OnInitDialog fills the size list from
 * KvQueueSizeChoices(largest, smallest) and selects the stored values, falling back to the first
 * entry when a value is not listed. OnKillActive checks the typed threshold first and writes all
 * three values back only if it passes. The threshold combo is editable, so its text counts, not
 * its selected item.
 */
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QVBoxLayout>

#include "KvOptionsPages.h"
#include "KvOptionsRules.h"
#include "KvUiIds.h"

namespace {

// The thresholds offered, in percent of the available memory.
constexpr uint32_t THRESHOLDS[] = {25, 50, 75, 100};

}  // namespace

KvBufferOptionsPage::KvBufferOptionsPage(KvApp& app, KvAppSettings& edited, uint32_t largest,
                                         uint32_t smallest, bool memoryThreshold)
    : KvOptionsPage(tr("Buffer Options"), app, edited), m_nLargest(largest), m_nSmallest(smallest) {
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(tr("Buffer Queue"));
    auto* form = new QFormLayout(group);
    m_pMode = KvSetControlId(new QComboBox, KvOptionsId::QUEUE_MODE);
    m_pMode->addItems({tr("Remove first frame when full"), tr("Drop new frames when full")});
    m_pSize = KvSetControlId(new QComboBox, KvOptionsId::QUEUE_SIZE);
    form->addRow(tr("Queue Mode"), m_pMode);
    form->addRow(tr("Queue Size"), m_pSize);
    if (memoryThreshold) {
        m_pThreshold = KvSetControlId(new QComboBox, KvOptionsId::MEMORY_THRESHOLD);
        m_pThreshold->setEditable(true);
        m_pThreshold->setInsertPolicy(QComboBox::NoInsert);
        for (const uint32_t percent : THRESHOLDS) {
            // Each item carries its percent as data, so OnInitDialog can find the stored threshold
            // by value with findData, whatever the sorted order.
            m_pThreshold->addItem(QStringLiteral("%1%").arg(percent), percent);
        }
        // A sorted list, as the user reads it: "100%" comes first.
        m_pThreshold->model()->sort(0);
        form->addRow(tr("Memory usage threshold"), m_pThreshold);
    }
    layout->addWidget(group);
    layout->addStretch();
}

void KvBufferOptionsPage::OnInitDialog() {
    // Index 0 is "Remove first frame" (false) and 1 is "Drop new frames" (true); OnKillActive
    // reads the same mapping back.
    m_pMode->setCurrentIndex(m_Edited.m_bBufferQueueMode ? 1 : 0);
    // Clamps the stored size to the largest allowed. For example, a stored 64 with a largest of 32
    // selects 32, if 32 is among the choices.
    const uint32_t size = std::min(m_Edited.m_nBufferQueueSize, m_nLargest);
    // Cleared first, so a repeated call does not append a second copy of the choices.
    m_pSize->clear();
    for (const uint32_t choice : KvQueueSizeChoices(m_nLargest, m_nSmallest)) {
        m_pSize->addItem(QString::number(choice), choice);
    }
    const int index = m_pSize->findData(size);
    // findData gives -1 for a size that is not offered, for example one below the smallest, and
    // the first choice is then selected.
    m_pSize->setCurrentIndex(index < 0 ? 0 : index);
    if (m_pThreshold) {
        const int threshold = m_pThreshold->findData(m_Edited.m_nMemoryThreshold);
        // A stored threshold other than 25, 50, 75 or 100 selects index 0, which after the text
        // sort is "100%".
        m_pThreshold->setCurrentIndex(threshold < 0 ? 0 : threshold);
    }
}

bool KvBufferOptionsPage::OnKillActive() {
    if (m_pThreshold) {
        // A typed percentage counts as well as a listed one: any whole number
        // from 1 to 100, with or without its percent sign.
        QString typed = m_pThreshold->currentText().trimmed();
        if (typed.endsWith(QLatin1Char('%'))) {
            typed.chop(1);
        }
        uint32_t percent = 0;
        // For example, "75%" becomes "75" and is accepted. "0" or "150%" is refused, with focus on
        // the threshold box, and because this runs first nothing is written.
        if (!KvParseUnsigned(typed.toStdString(), percent) || percent < 1 || percent > 100) {
            return Refuse(KvRangeMessage(1, 100), KvOptionsId::MEMORY_THRESHOLD);
        }
        m_Edited.m_nMemoryThreshold = percent;
    }
    m_Edited.m_bBufferQueueMode = m_pMode->currentIndex() == 1;
    m_Edited.m_nBufferQueueSize = m_pSize->currentData().toUInt();
    return true;
}

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QVBoxLayout>

#include "KvOptionsPages.h"
#include "KvOptionsRules.h"
#include "KvUiIds.h"

KvBufferOptionsPage::KvBufferOptionsPage(KvApp& app, KvAppSettings& edited, uint32_t largest)
    : KvOptionsPage(tr("Buffer Options"), app, edited), m_nLargest(largest) {
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(tr("Buffer Queue"));
    auto* form = new QFormLayout(group);
    m_pMode = KvSetControlId(new QComboBox, KvOptionsId::QUEUE_MODE);
    m_pMode->addItems({tr("Remove first frame when full"), tr("Drop new frames when full")});
    m_pSize = KvSetControlId(new QComboBox, KvOptionsId::QUEUE_SIZE);
    form->addRow(tr("Queue Mode"), m_pMode);
    form->addRow(tr("Queue Size"), m_pSize);
    layout->addWidget(group);
    layout->addStretch();
}

void KvBufferOptionsPage::OnInitDialog() {
    m_pMode->setCurrentIndex(m_Edited.m_bBufferQueueMode ? 1 : 0);
    const uint32_t size = std::min(m_Edited.m_nBufferQueueSize, m_nLargest);
    m_pSize->clear();
    for (const uint32_t choice : KvQueueSizeChoices(m_nLargest)) {
        m_pSize->addItem(QString::number(choice), choice);
    }
    const int index = m_pSize->findData(size);
    m_pSize->setCurrentIndex(index < 0 ? 0 : index);
}

bool KvBufferOptionsPage::OnKillActive() {
    m_Edited.m_bBufferQueueMode = m_pMode->currentIndex() == 1;
    m_Edited.m_nBufferQueueSize = m_pSize->currentData().toUInt();
    return true;
}

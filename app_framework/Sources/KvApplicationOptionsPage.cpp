#include <QCheckBox>
#include <QGroupBox>
#include <QVBoxLayout>

#include "KvOptionsPages.h"
#include "KvOptionsRules.h"
#include "KvUiIds.h"

namespace {

struct Box {
    int m_nId;
    const char* m_pText;
    bool KvAppSettings::*m_pValue;
};

const Box BOXES[] = {
    {KvOptionsId::CONNECT_AFTER_SELECTION, "Do connection after camera selection",
     &KvAppSettings::m_bConnectAfterCameraSelection},
    {KvOptionsId::DETECT_ON_STARTUP, "Show device detection dialog on startup",
     &KvAppSettings::m_bDetectOnStartup},
    {KvOptionsId::ACQUISITION_AFTER_CONNECT, "Go to acquisition tab after connection",
     &KvAppSettings::m_bAcquisitionAfterConnect},
    {KvOptionsId::REUSE_LAST_CONFIGURATION, "Reuse last configuration on startup",
     &KvAppSettings::m_bReuseLastSettings},
    {KvOptionsId::SELECT_CAMERA_AFTER_DETECT, "Show camera selection after detection",
     &KvAppSettings::m_bSelectCameraAfterDetect},
    {KvOptionsId::SELECT_GEV_OVER_ALUVO, "Select GEV over Aluvo when possible",
     &KvAppSettings::m_bSelectGEVOverAluvo},
    {KvOptionsId::AUTO_GENICAM_XML, "Automatic retrieval of GenICam XML",
     &KvAppSettings::m_bAutoGenicamXMLFromDevice},
};

}  // namespace

KvApplicationOptionsPage::KvApplicationOptionsPage(KvApp& app, KvAppSettings& edited)
    : KvOptionsPage(tr("Application Options"), app, edited) {
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(tr("Application Control"));
    auto* column = new QVBoxLayout(group);
    for (const Box& box : BOXES) {
        auto* check = KvSetControlId(new QCheckBox(tr(box.m_pText)), box.m_nId);
        column->addWidget(check);
        m_Boxes.emplace_back(check, box.m_pValue);
    }
    layout->addWidget(group);
    layout->addStretch();
}

void KvApplicationOptionsPage::OnInitDialog() {
    for (const auto& [check, value] : m_Boxes) {
        check->setChecked(m_Edited.*value);
    }
}

bool KvApplicationOptionsPage::OnKillActive() {
    for (const auto& [check, value] : m_Boxes) {
        m_Edited.*value = check->isChecked();
    }
    return true;
}

/*
 * Builds an options page of check boxes, each bound to one bool member of KvAppSettings through a
 * pointer-to-member. The constructor makes a box for each BOXES row, with an optional medium-mode
 * box first, and records each box with its member in m_Boxes. OnInitDialog copies the edited
 * settings into the boxes, OnSetActive may hide the GenICam XML box, and OnKillActive writes every
 * box back. Loading and storing walk the same pairs, so a new BOXES row is read and written with
 * no other change.
 */
#include <QCheckBox>
#include <QGroupBox>
#include <QVBoxLayout>

#include "KvOptionsPages.h"
#include "KvOptionsRules.h"
#include "KvUiIds.h"

namespace {

// One table row: the control id, the untranslated label handed to tr, and the settings member the
// box reads and writes.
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

KvApplicationOptionsPage::KvApplicationOptionsPage(KvApp& app, KvAppSettings& edited,
                                                   bool mediumModeBox)
    : KvOptionsPage(tr("Application Options"), app, edited), m_bMediumModeBox(mediumModeBox) {
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(tr("Application Control"));
    auto* column = new QVBoxLayout(group);
    // Creates the box with its id, appends it to the column and to m_Boxes, and returns it so a
    // caller can keep a pointer to one particular box.
    auto add = [&](const char* text, int id, bool KvAppSettings::*value) {
        auto* check = KvSetControlId(new QCheckBox(tr(text)), id);
        column->addWidget(check);
        m_Boxes.emplace_back(check, value);
        return check;
    };
    if (m_bMediumModeBox) {
        add("Camera Link medium Mode", KvOptionsId::MEDIUM_MODE, &KvAppSettings::m_bMediumMode);
    }
    for (const Box& box : BOXES) {
        // With the medium-mode box present, the retrieval box takes the id
        // AUTO_GENICAM_XML_GENERIC instead of its table id, but it stays bound to the same member.
        const bool genicam = box.m_nId == KvOptionsId::AUTO_GENICAM_XML;
        QCheckBox* check =
            add(box.m_pText,
                genicam && m_bMediumModeBox ? KvOptionsId::AUTO_GENICAM_XML_GENERIC : box.m_nId,
                box.m_pValue);
        if (genicam) {
            m_pAutoGenicamXml = check;
        }
    }
    layout->addWidget(group);
    layout->addStretch();
}

void KvApplicationOptionsPage::OnInitDialog() {
    for (const auto& [check, value] : m_Boxes) {
        check->setChecked(m_Edited.*value);
    }
}

bool KvApplicationOptionsPage::OnSetActive() {
    // Without the GenICam path the retrieval of its XML is nothing to choose.
    if (m_bMediumModeBox && !m_Edited.m_bEnableGenApi) {
        // The box is only hidden, so OnKillActive still writes its checked state back and the
        // setting keeps the value OnInitDialog loaded.
        m_pAutoGenicamXml->setEnabled(false);
        m_pAutoGenicamXml->setVisible(false);
    }
    return true;
}

bool KvApplicationOptionsPage::OnKillActive() {
    for (const auto& [check, value] : m_Boxes) {
        m_Edited.*value = check->isChecked();
    }
    return true;
}

/*
 * Builds the workspace tab with Load buttons for the factory set and two user spaces, Save buttons
 * for the two user spaces, and a Boot choice. Load buttons turn their ids into sources 0 to 2, and
 * Save buttons turn theirs into targets 1 and 2, by offset from the first id. Load runs through
 * the page's writer and then refreshes every panel; Save calls the camera directly. The boot
 * choice writes BOOT_MODE, and ShowTerminalValue selects it from sbf and gbf replies.
 */
#include "CTabWorkspace.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "KovraChoiceGroup.h"
#include "KvExternalProgramPage.h"
#include "KvUiIds.h"
#include "VarkelKovra.h"

namespace {

// Each button's click calls the handler with that button's id, and the group owns its buttons.
QGroupBox* ButtonGroup(QWidget* parent, const QString& title,
                       const std::vector<std::pair<QString, int>>& buttons,
                       const std::function<void(int)>& clicked) {
    auto* group = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(group);
    for (const auto& [caption, id] : buttons) {
        auto* button = KvSetControlId(new QPushButton(caption, group), id);
        layout->addWidget(button);
        // The group is the connection's context, so the connection ends when the group is deleted.
        QObject::connect(button, &QPushButton::clicked, group, [clicked, id] { clicked(id); });
    }
    return group;
}

}  // namespace

CTabWorkspace::CTabWorkspace(KvExternalProgramPage& page, QWidget* parent)
    : KovraPanel(page, parent) {
    auto* load = ButtonGroup(this, QStringLiteral("Load from:"),
                             {{QStringLiteral("Factory"), ID_LOAD_FACTORY},
                              {QStringLiteral("User Space#1"), ID_LOAD_USER1},
                              {QStringLiteral("User Space#2"), ID_LOAD_USER2}},
                             [this](int id) { Load(id - ID_LOAD_FACTORY); });
    auto* save = ButtonGroup(this, QStringLiteral("Save to:"),
                             {{QStringLiteral("User Space#1"), ID_SAVE_USER1},
                              {QStringLiteral("User Space#2"), ID_SAVE_USER2}},
                             [this](int id) { Save(id - ID_SAVE_USER1 + 1); });
    m_pBoot = new KovraChoiceGroup(this, ID_BOOT, QStringLiteral("Boot from:"),
                                   {{QStringLiteral("Factory"), 0},
                                    {QStringLiteral("User Space#1"), 1},
                                    {QStringLiteral("User Space#2"), 2}});
    auto* layout = new QGridLayout(this);
    layout->addWidget(load, 0, 0);
    layout->addWidget(save, 0, 1);
    layout->addWidget(m_pBoot->Group(), 0, 2);
    layout->setRowStretch(1, 1);
    connect(m_pBoot, &KovraChoiceGroup::Chosen, this,
            [this](int set) { WriteInt(KovraRow::BOOT_MODE, set); });
}

void CTabWorkspace::Refresh() {
    if (!Camera()) {
        return;
    }
    m_pBoot->Select(static_cast<int>(ReadInt(KovraRow::BOOT_MODE)));
}

void CTabWorkspace::Load(int source) {
    VarkelKovra* camera = Camera();
    if (!camera) {
        return;
    }
    // A set changes the image format too: it is loaded like a write, with
    // the channels stopped and set up again for what the camera now sends.
    const KvResult result =
        Page().Writer().Run([camera, source] { return camera->LoadFrom(source); });
    // A failed load is reported, but the panels are still refreshed below.
    if (result != KvCode::OK) {
        Page().ReportError(result);
    }
    // The camera read its settings back whatever the load answered.
    Page().RefreshAllPanels();
}

void CTabWorkspace::Save(int target) {
    // Unlike Load, Save runs directly rather than through the page's writer, and refreshes no
    // panel.
    if (VarkelKovra* camera = Camera()) {
        if (const KvResult result = camera->SaveTo(target); result != KvCode::OK) {
            Page().ReportError(result);
        }
    }
}

void CTabWorkspace::ShowTerminalValue(const std::string& mnemonic, const std::string& value) {
    if (mnemonic != "sbf" && mnemonic != "gbf") {
        return;
    }
    // u1 and u2 are tested before f, so a reply holding one of them selects that user space even
    // if it also holds f. A reply with none of them changes nothing.
    if (value.find("u1") != std::string::npos) {
        m_pBoot->Select(1);
    } else if (value.find("u2") != std::string::npos) {
        m_pBoot->Select(2);
    } else if (value.find('f') != std::string::npos) {
        m_pBoot->Select(0);
    }
}

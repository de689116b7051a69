/*
 * Shows a dialog asking which of four device settings to save to flash, either as check boxes with
 * notes or as pairs of radios, chosen by the offer. Both layouts come from tables whose entries
 * hold a control id and a pointer to the bool member each choice sets, so building the controls
 * and accept loop over the same table. accept copies the controls into those members before
 * closing, so the members carry the answer once the dialog is accepted.
 */
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "KvDeviceUtilityDialogs.h"
#include "KvUiIds.h"

namespace {

struct Choice {
    int m_nId;
    const char* m_pText;
    const char* m_pNote;
    // Pointer to the member this choice shows and sets; m_nId is how accept finds the box again.
    bool FlashConfigDialog::*m_pValue;
};

const Choice CHOICES[] = {
    {FlashConfigDialog::ID_SAVE_IP, "Save IP Address to flash.",
     "IMPORTANT: If unchecked, the device will obtain its address with DHCP/BOOTP.",
     &FlashConfigDialog::m_bSaveIp},
    {FlashConfigDialog::ID_SAVE_NAME, "Save name to flash.",
     "IMPORTANT: If unchecked, the name will be cleared from the device.",
     &FlashConfigDialog::m_bSaveName},
    {FlashConfigDialog::ID_SAVE_CONFIG, "Save configuration to flash.",
     "IMPORTANT: If unchecked, the default boot-up configuration will be used.",
     &FlashConfigDialog::m_bSaveConfig},
    {FlashConfigDialog::ID_SAVE_STATE, "Save state to flash.",
     "IMPORTANT: If unchecked, the default boot-up state will be used.",
     &FlashConfigDialog::m_bSaveState},
};

// The same choices as pairs of radios, in their order on the dialog.
struct RadioPair {
    // The save radio takes this id and the other radio takes the next integer, so each
    // ID_..._RADIOS value must leave the following id free.
    int m_nFirstId;
    const char* m_pGroup;
    const char* m_pYes;
    const char* m_pNo;
    bool FlashConfigDialog::*m_pValue;
};

const RadioPair PAIRS[] = {
    {FlashConfigDialog::ID_IP_RADIOS, "ZE Redeze's IP Address", "Save current setting",
     "Use DHCP/BOOTP", &FlashConfigDialog::m_bSaveIp},
    {FlashConfigDialog::ID_NAME_RADIOS, "ZE Redeze's name", "Save current setting", "No name",
     &FlashConfigDialog::m_bSaveName},
    {FlashConfigDialog::ID_CONFIG_RADIOS, "ZE Redeze's configuration", "Save configuration",
     "Use default boot-up configuration ", &FlashConfigDialog::m_bSaveConfig},
    {FlashConfigDialog::ID_STATE_RADIOS, "ZE Redeze's State", "Save current state",
     "Use default boot-up state", &FlashConfigDialog::m_bSaveState},
};

}  // namespace

FlashConfigDialog::FlashConfigDialog(QWidget* parent, const KvFlashOffer& offer)
    : QDialog(parent), m_bRadioPairs(offer.m_bRadioPairs) {
    // The layout flag is kept so that accept reads back the same kind of controls that were built.
    m_bRadioPairs ? BuildRadioPairs(offer) : BuildCheckBoxes();
}

void FlashConfigDialog::BuildCheckBoxes() {
    setWindowTitle(tr("Save device configuration to flash"));
    auto* layout = new QVBoxLayout(this);
    for (const Choice& choice : CHOICES) {
        auto* box = KvSetControlId(new QCheckBox(tr(choice.m_pText)), choice.m_nId);
        // Check boxes start from the members' current values. The notes below are indented by 20
        // pixels under their box.
        box->setChecked(this->*choice.m_pValue);
        layout->addWidget(box);
        auto* note = new QLabel(tr(choice.m_pNote));
        note->setContentsMargins(20, 0, 0, 8);
        layout->addWidget(note);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // The buttons take the fixed control ids 1 and 2 in both layouts.
    KvSetControlId(buttons->button(QDialogButtonBox::Ok), 1);
    KvSetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
    connect(buttons, &QDialogButtonBox::accepted, this, &FlashConfigDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void FlashConfigDialog::BuildRadioPairs(const KvFlashOffer& offer) {
    setWindowTitle(tr("Save to ZE Redeze's Flash Memory"));
    auto* layout = new QVBoxLayout(this);
    for (const RadioPair& pair : PAIRS) {
        auto* group = new QGroupBox(tr(pair.m_pGroup));
        auto* row = new QHBoxLayout(group);
        auto* yes = KvSetControlId(new QRadioButton(tr(pair.m_pYes)), pair.m_nFirstId);
        auto* no = KvSetControlId(new QRadioButton(tr(pair.m_pNo)), pair.m_nFirstId + 1);
        row->addWidget(yes);
        row->addWidget(no);
        // Every pair opens on its save radio, whatever the members hold.
        yes->setChecked(true);
        // A pair the offer pins to its default (state or configuration) is forced onto the second
        // radio, and both radios are disabled, so accept writes false for it.
        const bool fixed =
            (pair.m_nFirstId == ID_STATE_RADIOS && offer.m_bDefaultStateOnly) ||
            (pair.m_nFirstId == ID_CONFIG_RADIOS && offer.m_bDefaultConfigurationOnly);
        if (fixed) {
            no->setChecked(true);
            yes->setEnabled(false);
            no->setEnabled(false);
        }
        layout->addWidget(group);
    }
    auto* buttons = new QDialogButtonBox;
    auto* save = buttons->addButton(tr("Save"), QDialogButtonBox::AcceptRole);
    auto* cancel = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    KvSetControlId(save, 1);
    KvSetControlId(cancel, 2);
    save->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &FlashConfigDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void FlashConfigDialog::accept() {
    if (m_bRadioPairs) {
        // A pair with neither radio chosen keeps the caller's value.
        for (const RadioPair& pair : PAIRS) {
            if (KvFindControl<QRadioButton>(this, pair.m_nFirstId)->isChecked()) {
                this->*pair.m_pValue = true;
            } else if (KvFindControl<QRadioButton>(this, pair.m_nFirstId + 1)->isChecked()) {
                this->*pair.m_pValue = false;
            }
        }
    } else {
        for (const Choice& choice : CHOICES) {
            // The check-box layout overwrites all four members every time.
            this->*choice.m_pValue = KvFindControl<QCheckBox>(this, choice.m_nId)->isChecked();
        }
    }
    // The members are written before QDialog::accept, so anything reacting to the result sees the
    // new values.
    QDialog::accept();
}

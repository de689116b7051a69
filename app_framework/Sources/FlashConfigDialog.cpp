#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "KvDeviceUtilityDialogs.h"
#include "KvUiIds.h"

namespace {

struct Choice {
    int m_nId;
    const char* m_pText;
    const char* m_pNote;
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

}  // namespace

FlashConfigDialog::FlashConfigDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Save device configuration to flash"));
    auto* layout = new QVBoxLayout(this);
    for (const Choice& choice : CHOICES) {
        auto* box = KvSetControlId(new QCheckBox(tr(choice.m_pText)), choice.m_nId);
        box->setChecked(this->*choice.m_pValue);
        layout->addWidget(box);
        auto* note = new QLabel(tr(choice.m_pNote));
        note->setContentsMargins(20, 0, 0, 8);
        layout->addWidget(note);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    KvSetControlId(buttons->button(QDialogButtonBox::Ok), 1);
    KvSetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
    connect(buttons, &QDialogButtonBox::accepted, this, &FlashConfigDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void FlashConfigDialog::accept() {
    for (const Choice& choice : CHOICES) {
        this->*choice.m_pValue = KvFindControl<QCheckBox>(this, choice.m_nId)->isChecked();
    }
    QDialog::accept();
}

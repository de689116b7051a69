/*
 * Builds a titled group box of radio buttons, one per choice, in an exclusive QButtonGroup whose
 * button ids are the choice values, while control ids count up from baseId. Clicks are passed on
 * as Chosen with the value. Select checks the value's button or, for an unknown value, clears all.
 * Selected returns the checked value, or -1 when none is checked.
 */
#include "KovraChoiceGroup.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include "KvUiIds.h"

KovraChoiceGroup::KovraChoiceGroup(QWidget* parent, int baseId, const QString& title,
                                   const std::vector<std::pair<QString, int>>& choices)
    : QObject(parent) {
    m_pGroup = new QGroupBox(title, parent);
    m_pButtons = new QButtonGroup(this);
    auto* layout = new QVBoxLayout(m_pGroup);
    int id = baseId;
    for (const auto& [caption, value] : choices) {
        auto* button = KvSetControlId(new QRadioButton(caption, m_pGroup), id++);
        m_pButtons->addButton(button, value);
        layout->addWidget(button);
    }
    connect(m_pButtons, &QButtonGroup::idClicked, this, &KovraChoiceGroup::Chosen);
}

QAbstractButton* KovraChoiceGroup::Button(int value) const {
    return m_pButtons->button(value);
}

void KovraChoiceGroup::Select(int value) {
    if (QAbstractButton* button = m_pButtons->button(value)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked unless told otherwise.
    m_pButtons->setExclusive(false);
    for (QAbstractButton* button : m_pButtons->buttons()) {
        button->setChecked(false);
    }
    m_pButtons->setExclusive(true);
}

int KovraChoiceGroup::Selected() const {
    return m_pButtons->checkedId();
}

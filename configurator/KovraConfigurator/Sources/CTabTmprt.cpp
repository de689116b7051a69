/*
 * Builds the temperature-alarm tab: an Enable box, Set and Clear thresholds (each a line edit with
 * a spin button), the current temperature with a Read button, and an LED label. Refresh sets the
 * spin ranges from the model's limits, shows both thresholds and the enable state, and reads the
 * temperature. While the alarm is enabled, both thresholds are locked and the page's temperature
 * timer runs. Typed and stepped values must keep Clear strictly below Set before they are written.
 * The LED state lives in m_nLedState and is drawn as a coloured square, and LedResource returns
 * the icon number for that state.
 */
#include "CTabTmprt.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <cstdio>

#include "KvExternalProgramPage.h"
#include "KvSpinButton.h"
#include "KvUiIds.h"

namespace {

constexpr const char* ORDER_MESSAGE = "Temperature Clear can not be greater than Temperature Set";

// The LED's icon per state, and the colour it is drawn in.
struct LedIcon {
    // This is the number LedResource hands out; the pixmap drawn here uses only the colour.
    int m_nResource;
    Qt::GlobalColor m_eColor;
};
// States 0 to 2 have their own icons; any other state, negative ones included, falls to red.
LedIcon LedIconOf(int state) {
    switch (state) {
        case 0:
            return {186, Qt::gray};
        case 1:
            return {199, Qt::green};
        case 2:
            return {207, Qt::yellow};
        default:
            return {198, Qt::red};
    }
}

}  // namespace

CTabTmprt::CTabTmprt(KvExternalProgramPage& page, QWidget* parent) : KovraPanel(page, parent) {
    m_pEnable = KvSetControlId(new QCheckBox(QStringLiteral("Enable"), this), ID_ENABLE);
    // BuildThreshold captures m_Set and m_Clear by reference in its lambdas. These are members of
    // this tab, whose child widgets send the signals.
    BuildThreshold(m_Set, ID_SET, KovraRow::TEMPERATURE_ALARM_SET);
    BuildThreshold(m_Clear, ID_CLEAR, KovraRow::TEMPERATURE_ALARM_CLEAR);
    m_pCurrent = KvSetControlId(new QLabel(this), ID_CURRENT);
    auto* read = KvSetControlId(new QPushButton(QStringLiteral("Read"), this), ID_READ);
    m_pLed = KvSetControlId(new QLabel(this), ID_LED);

    auto* layout = new QGridLayout(this);
    layout->addWidget(m_pEnable, 0, 0);
    layout->addWidget(m_pLed, 0, 3);
    int line = 1;
    for (auto [caption, threshold] :
         {std::pair{QStringLiteral("Set"), &m_Set}, std::pair{QStringLiteral("Clear"), &m_Clear}}) {
        layout->addWidget(new QLabel(caption, this), line, 0);
        layout->addWidget(threshold->m_pEdit, line, 1);
        layout->addWidget(threshold->m_pSpin, line, 2);
        layout->addWidget(new QLabel(QStringLiteral("C"), this), line, 3);
        ++line;
    }
    layout->addWidget(new QLabel(QStringLiteral("Current Temperature"), this), line, 0);
    layout->addWidget(m_pCurrent, line, 1);
    layout->addWidget(read, line, 2);
    layout->setRowStretch(line + 1, 1);

    connect(m_pEnable, &QCheckBox::clicked, this, &CTabTmprt::OnEnableClicked);
    connect(read, &QPushButton::clicked, this, &CTabTmprt::ReadTemperature);
    // The LED starts in state 0, drawn grey.
    SetLedState(0);
}

void CTabTmprt::BuildThreshold(Threshold& threshold, int id, KovraRow row) {
    threshold.m_eRow = row;
    // The edit takes the given id, and its spin button takes id plus SPIN.
    threshold.m_pEdit = KvSetControlId(new QLineEdit(this), id);
    const KovraLimit limit = Page().Record().Limit(row);
    threshold.m_pSpin =
        KvSetControlId(new KvSpinButton(threshold.m_pEdit, static_cast<int>(limit.m_nMin),
                                        static_cast<int>(limit.m_nMax), this),
                       id + SPIN);
    // editingFinished fires on Enter or on focus loss. OnTyped ignores text that matches the
    // stored value.
    connect(threshold.m_pEdit, &QLineEdit::editingFinished, this,
            [this, &threshold] { OnTyped(threshold); });
    connect(threshold.m_pSpin, &KvSpinButton::Stepped, this,
            [this, &threshold](int value) { OnStepped(threshold, value); });
}

// m_nValue holds the last value shown or written, and a refused edit falls back to it.
void CTabTmprt::ShowThreshold(Threshold& threshold, int64_t value) {
    threshold.m_nValue = value;
    threshold.m_pEdit->setText(QString::number(value));
}

void CTabTmprt::Refresh() {
    if (!Camera()) {
        return;
    }
    // Spin ranges are set again from the record on each refresh. The values read from the camera
    // are shown without any order check.
    for (Threshold* threshold : {&m_Set, &m_Clear}) {
        const KovraLimit limit = Page().Record().Limit(threshold->m_eRow);
        threshold->m_pSpin->SetRange(static_cast<int>(limit.m_nMin),
                                     static_cast<int>(limit.m_nMax));
        ShowThreshold(*threshold, ReadInt(threshold->m_eRow));
    }
    const bool enabled = ReadBool(KovraRow::TEMPERATURE_ALARM_ENABLE);
    m_pEnable->setChecked(enabled);
    // FollowEnable also starts or stops the page's temperature timer, so every refresh does one or
    // the other.
    FollowEnable(enabled);
    ReadTemperature();
}

void CTabTmprt::FollowEnable(bool enabled) {
    // The thresholds of a running alarm stay as they are.
    for (Threshold* threshold : {&m_Set, &m_Clear}) {
        threshold->m_pEdit->setEnabled(!enabled);
        threshold->m_pSpin->setEnabled(!enabled);
    }
    if (enabled) {
        Page().StartTemperatureTimer();
    } else {
        Page().StopTimer(KvExternalProgramPage::TIMER_TEMPERATURE);
    }
}

void CTabTmprt::OnEnableClicked(bool enabled) {
    // Only a successful write locks or unlocks the thresholds; on failure the box stays as
    // clicked.
    if (WriteBool(KovraRow::TEMPERATURE_ALARM_ENABLE, enabled)) {
        FollowEnable(enabled);
    }
}

bool CTabTmprt::KeepsOrder(const Threshold& changed, int64_t value) const {
    // The changed threshold is identified by its address. With Set at 60, a Clear of 55 passes,
    // while a Clear of 60 fails because Clear must stay strictly below Set.
    const int64_t set = &changed == &m_Set ? value : m_Set.m_nValue;
    const int64_t clear = &changed == &m_Clear ? value : m_Clear.m_nValue;
    return clear < set;
}

void CTabTmprt::OnTyped(Threshold& threshold) {
    bool ok = false;
    // Empty or non-numeric text leaves ok false.
    const qlonglong typed = threshold.m_pEdit->text().trimmed().toLongLong(&ok);
    // Unchanged text ends here quietly, so moving focus away writes nothing.
    if (ok && typed == threshold.m_nValue) {
        return;
    }
    const KovraLimit limit = Page().Record().Limit(threshold.m_eRow);
    // For unreadable or out-of-range text, the old value is put back and the allowed range is
    // reported.
    if (!ok || typed < limit.m_nMin || typed > limit.m_nMax) {
        ShowThreshold(threshold, threshold.m_nValue);
        RefuseNumber(limit.m_nMin, limit.m_nMax);
        return;
    }
    if (!KeepsOrder(threshold, typed)) {
        ShowThreshold(threshold, threshold.m_nValue);
        Page().App().Message(KvString(ORDER_MESSAGE));
        return;
    }
    Write(threshold, typed);
}

void CTabTmprt::OnStepped(Threshold& threshold, int value) {
    // Only the order is checked here, not the limits.
    if (!KeepsOrder(threshold, value)) {
        // A step that would bring the clear up to the set is undone.
        ShowThreshold(threshold, threshold.m_nValue);
        return;
    }
    Write(threshold, value);
}

void CTabTmprt::Write(Threshold& threshold, int64_t value) {
    // The value is shown and stored in m_nValue before the write, whether or not the write
    // succeeds.
    ShowThreshold(threshold, value);
    WriteInt(threshold.m_eRow, value);
}

void CTabTmprt::ReadTemperature() {
    const double temperature = ReadReal(KovraRow::CURRENT_TEMPERATURE);
    char text[32];
    // %6.2f pads to six characters, so 23.5 reads " 23.50C".
    std::snprintf(text, sizeof text, "%6.2fC", temperature);
    m_pCurrent->setText(QString::fromLatin1(text));
}

void CTabTmprt::SetLedState(int state) {
    m_nLedState = state;
    const LedIcon icon = LedIconOf(state);
    QPixmap pixmap(12, 12);
    pixmap.fill(icon.m_eColor);
    m_pLed->setPixmap(pixmap);
}

int CTabTmprt::LedResource() const {
    return LedIconOf(m_nLedState).m_nResource;
}

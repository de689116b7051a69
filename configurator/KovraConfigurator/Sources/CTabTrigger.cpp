/*
 * Builds the trigger tab: choice groups for trigger type, external delay program, mode, exposure
 * control and edge, value rows for captured frames and two first-frame exposures, and a hidden
 * test-point combo. Refresh sets the rows' limits before reading each setting back. Trigger type
 * and GPIO program are coupled. Choosing External writes the selected delay program as
 * GPIO_PROGRAM, and any other type writes PROGRAM_NONE. A delay choice is written only while the
 * camera's trigger type is External. Trigger and mode changes then ask the page to follow the
 * trigger settings and to refresh speed and exposure.
 */
#include "CTabTrigger.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <cstdio>

#include "KovraChoiceGroup.h"
#include "KovraValueRow.h"
#include "KvExternalProgramPage.h"
#include "KvUiIds.h"

namespace {

// A first-frame exposure in microseconds, also shown in milliseconds.
QString MillisecondsText(int64_t microseconds) {
    char text[32];
    // For example, 1500 reads "1.50 msec".
    std::snprintf(text, sizeof text, "%.2f msec", static_cast<double>(microseconds) / 1000.0);
    return QString::fromLatin1(text);
}

}  // namespace

CTabTrigger::CTabTrigger(KvExternalProgramPage& page, QWidget* parent) : KovraPanel(page, parent) {
    m_pTrigger = new KovraChoiceGroup(this, ID_TRIGGER, QStringLiteral("Trigger"),
                                      {{QStringLiteral("Off"), TRIGGER_OFF},
                                       {QStringLiteral("CC"), TRIGGER_CC},
                                       {QStringLiteral("External"), TRIGGER_EXTERNAL}});
    m_pDelay = new KovraChoiceGroup(this, ID_DELAY, QStringLiteral("Ext. Trigger Delay"),
                                    {{QStringLiteral("None"), PROGRAM_DIRECT},
                                     {QStringLiteral("Programmable"), PROGRAM_PROGRAMMABLE},
                                     {QStringLiteral("Encoder"), PROGRAM_ENCODER}});
    m_pMode = new KovraChoiceGroup(this, ID_MODE, QStringLiteral("Mode"),
                                   {{QStringLiteral("Standard"), 0},
                                    {QStringLiteral("Fast"), 1},
                                    {QStringLiteral("Double"), 2}});
    m_pExposure =
        new KovraChoiceGroup(this, ID_EXPOSURE, QStringLiteral("Exposure Control"),
                             {{QStringLiteral("Camera"), 0}, {QStringLiteral("Pulse Width"), 1}});
    // Rising Edge is listed first but carries 1, and the value written is that number, not the
    // button's position.
    m_pEdge = new KovraChoiceGroup(
        this, ID_EDGE, QStringLiteral("Ext. Trigger Edge"),
        {{QStringLiteral("Rising Edge"), 1}, {QStringLiteral("Falling Edge"), 0}});
    m_pDuration = new KovraValueRow(this, ID_DURATION,
                                    QStringLiteral("Captured Frames after Trigger"), QString());
    m_pPreStandard = new KovraValueRow(this, ID_PRE_STANDARD,
                                       QStringLiteral("First Frame Exp. - Standard"), QString());
    m_pPreDouble = new KovraValueRow(this, ID_PRE_DOUBLE,
                                     QStringLiteral("First Frame Exp. - Double"), QString());
    // Kept for the camera's service: stored in the settings, shown to no one.
    auto* testPointLabel = new QLabel(QStringLiteral("Test point:"), this);
    m_pTestPoint = KvSetControlId(new QComboBox(this), ID_TEST_POINT);
    // The item index is the value written, 0 to 2.
    m_pTestPoint->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
    testPointLabel->setVisible(false);
    m_pTestPoint->setVisible(false);

    auto* layout = new QGridLayout(this);
    layout->addWidget(m_pTrigger->Group(), 0, 0);
    layout->addWidget(m_pDelay->Group(), 0, 1);
    layout->addWidget(m_pMode->Group(), 0, 2);
    layout->addWidget(m_pExposure->Group(), 1, 0);
    layout->addWidget(m_pEdge->Group(), 1, 1);
    layout->addWidget(m_pDuration->Group(), 2, 0, 1, 3);
    layout->addWidget(m_pPreStandard->Group(), 3, 0, 1, 3);
    layout->addWidget(m_pPreDouble->Group(), 4, 0, 1, 3);
    layout->addWidget(testPointLabel, 5, 0);
    layout->addWidget(m_pTestPoint, 5, 1);
    layout->setRowStretch(6, 1);

    connect(m_pTrigger, &KovraChoiceGroup::Chosen, this, &CTabTrigger::WriteTrigger);
    connect(m_pDelay, &KovraChoiceGroup::Chosen, this, &CTabTrigger::WriteDelay);
    connect(m_pMode, &KovraChoiceGroup::Chosen, this, &CTabTrigger::WriteMode);
    connect(m_pExposure, &KovraChoiceGroup::Chosen, this,
            [this](int value) { WriteBool(KovraRow::PULSE_WIDTH_CONTROL, value != 0); });
    connect(m_pEdge, &KovraChoiceGroup::Chosen, this,
            [this](int value) { WriteInt(KovraRow::EXTERNAL_TRIGGER_EDGE, value); });
    ConnectRow(m_pDuration, KovraRow::TRIGGER_DURATION, KovraRow::TRIGGER_DURATION);
    ConnectRow(m_pPreStandard, KovraRow::PRE_EXPOSURE_STANDARD, KovraRow::PRE_EXPOSURE_STANDARD);
    ConnectRow(m_pPreDouble, KovraRow::PRE_EXPOSURE_DOUBLE, KovraRow::PRE_EXPOSURE_DOUBLE);
    // Qt emits activated only on user choice, so setCurrentIndex in Refresh writes nothing.
    connect(m_pTestPoint, &QComboBox::activated, this,
            [this](int index) { WriteInt(KovraRow::TEST_POINT, index); });
}

void CTabTrigger::SetLimits() {
    const KovraModelRecord& record = Page().Record();
    const KovraLimit duration = record.Limit(KovraRow::TRIGGER_DURATION);
    // The last position captures for as long as the trigger lasts.
    m_pDuration->SetRange(
        duration.m_nMin, duration.m_nMax, KovraLinearRowScale(duration.m_nMin, duration.m_nMax, 10),
        [max = duration.m_nMax](int64_t frames) {
            // With a maximum of 255, for example, 254 reads "254" and 255 reads "CONT".
            return frames >= max ? QStringLiteral("CONT") : QString::number(frames);
        },
        QString::number(duration.m_nMin), QStringLiteral("CONT"));
    for (auto [row, parameter] : {std::pair{m_pPreStandard, KovraRow::PRE_EXPOSURE_STANDARD},
                                  std::pair{m_pPreDouble, KovraRow::PRE_EXPOSURE_DOUBLE}}) {
        const KovraLimit limit = record.Limit(parameter);
        row->SetRange(limit.m_nMin, limit.m_nMax,
                      KovraLinearRowScale(limit.m_nMin, limit.m_nMax, 1000), MillisecondsText,
                      QString::number(limit.m_nMin), QString::number(limit.m_nMax));
    }
}

void CTabTrigger::Refresh() {
    if (!Camera()) {
        return;
    }
    // Limits come first, so the values read below land on rows scaled for this model.
    SetLimits();
    m_pTrigger->Select(static_cast<int>(ReadInt(KovraRow::TRIGGER_TYPE)));
    // The delay shows the program an external trigger runs on; other
    // programs leave the last choice.
    const int program = static_cast<int>(ReadInt(KovraRow::GPIO_PROGRAM));
    if (program == PROGRAM_DIRECT || program == PROGRAM_PROGRAMMABLE ||
        program == PROGRAM_ENCODER) {
        m_pDelay->Select(program);
    } else if (m_pDelay->Selected() < 0) {
        m_pDelay->Select(PROGRAM_DIRECT);
    }
    m_pMode->Select(static_cast<int>(ReadInt(KovraRow::TRIGGER_MODE)));
    m_pExposure->Select(ReadBool(KovraRow::PULSE_WIDTH_CONTROL) ? 1 : 0);
    m_pEdge->Select(static_cast<int>(ReadInt(KovraRow::EXTERNAL_TRIGGER_EDGE)));
    ShowRow(m_pDuration, KovraRow::TRIGGER_DURATION, KovraRow::TRIGGER_DURATION);
    ShowRow(m_pPreStandard, KovraRow::PRE_EXPOSURE_STANDARD, KovraRow::PRE_EXPOSURE_STANDARD);
    ShowRow(m_pPreDouble, KovraRow::PRE_EXPOSURE_DOUBLE, KovraRow::PRE_EXPOSURE_DOUBLE);
    m_pTestPoint->setCurrentIndex(static_cast<int>(ReadInt(KovraRow::TEST_POINT)));
}

void CTabTrigger::WriteTrigger(int type) {
    // GPIO_PROGRAM is written only when the type write succeeds, but the page follow-ups below run
    // either way.
    if (WriteInt(KovraRow::TRIGGER_TYPE, type)) {
        // The look-up table routes an external trigger through its delay;
        // without one the camera needs no routing of its trigger.
        const int program = type == TRIGGER_EXTERNAL ? m_pDelay->Selected() : PROGRAM_NONE;
        WriteInt(KovraRow::GPIO_PROGRAM, program);
    }
    Page().FollowTriggerSettings();
    Page().RequestSpeedRefresh();
    Page().RequestExposureRefresh();
}

void CTabTrigger::WriteDelay(int program) {
    // This reads the camera's trigger type, not the group. Outside External, the delay choice
    // stays only in the group until WriteTrigger writes it.
    if (ReadInt(KovraRow::TRIGGER_TYPE) == TRIGGER_EXTERNAL) {
        WriteInt(KovraRow::GPIO_PROGRAM, program);
    }
}

void CTabTrigger::WriteMode(int mode) {
    // Unlike in WriteTrigger, the follow-ups run without any check of the write.
    WriteInt(KovraRow::TRIGGER_MODE, mode);
    Page().FollowTriggerSettings();
    Page().RequestSpeedRefresh();
    Page().RequestExposureRefresh();
}

/*
 * An exposure panel has four rows: shutter, long integration and frame rate, each with an enable,
 * plus frame time, which shares the frame-rate enable. Bindings pairs each row with its enable and
 * value parameters. The constructor uses it to wire clicks and values to WriteEnable and Write,
 * and Refresh uses it to show the first three rows. The frame time is read from the camera or
 * derived from the rate. Its edit is enabled only when the camera reported it and the frame rate
 * is enabled. Terminal echoes update the rows directly.
 */
#include "CTabExposure.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QVBoxLayout>
#include <cstdlib>
#include <span>

#include "KovraSliderScale.h"
#include "KovraValueRow.h"
#include "KvExternalProgramPage.h"
#include "VarkelKovra.h"

namespace {

QString Number(int64_t value) {
    return QString::number(value);
}

}  // namespace

CTabExposure::CTabExposure(KvExternalProgramPage& page, QWidget* parent)
    : KovraPanel(page, parent) {
    m_pShutter =
        new KovraValueRow(this, ID_SHUTTER, QStringLiteral("Shutter"), QStringLiteral("Enable"));
    m_pLongIntegration = new KovraValueRow(
        this, ID_LONG_INTEGRATION, QStringLiteral("Long Integration"), QStringLiteral("Enable"));
    m_pFrameRate = new KovraValueRow(this, ID_FRAME_RATE, QStringLiteral("Frame Rate (fps)"),
                                     QStringLiteral("Enable"));
    m_pFrameTime =
        new KovraValueRow(this, ID_FRAME_TIME, QStringLiteral("Frame Time (uSec)"), QString());
    auto* layout = new QVBoxLayout(this);
    for (KovraValueRow* row : {m_pShutter, m_pLongIntegration, m_pFrameRate, m_pFrameTime}) {
        layout->addWidget(row->Group());
        connect(row, &KovraValueRow::ValueRefused, this, &CTabExposure::RefuseNumber);
    }
    layout->addStretch(1);

    // Each lambda copies its own parameters. Frame time's enable is FRAME_RATE_ENABLE, so its
    // click writes the frame-rate switch.
    for (const Binding& r : Bindings()) {
        const KovraRow enable = r.m_eEnable;
        const KovraRow value = r.m_eValue;
        connect(r.m_pRow, &KovraValueRow::EnableClicked, this,
                [this, enable](bool checked) { WriteEnable(enable, checked); });
        connect(r.m_pRow, &KovraValueRow::ValueChosen, this,
                [this, value](int64_t chosen) { Write(value, chosen); });
    }
}

// The order matters: Refresh shows the first three entries and handles frame time, the last one,
// separately.
std::array<CTabExposure::Binding, 4> CTabExposure::Bindings() const {
    return {
        {{m_pShutter, KovraRow::SHUTTER_ENABLE, KovraRow::SHUTTER_TIME},
         {m_pLongIntegration, KovraRow::LONG_INTEGRATION_ENABLE, KovraRow::LONG_INTEGRATION_TIME},
         {m_pFrameRate, KovraRow::FRAME_RATE_ENABLE, KovraRow::FRAME_RATE},
         {m_pFrameTime, KovraRow::FRAME_RATE_ENABLE, KovraRow::FRAME_TIME}}};
}

// The upper end labels for shutter and long integration show the maximum divided by 1000, for
// example 2000000 shows "2000". Frame rate and frame time show their raw limits.
void CTabExposure::SetLimits() {
    const KovraModelRecord& record = Page().Record();
    const KovraLimit shutter = record.Limit(KovraRow::SHUTTER_TIME);
    m_pShutter->SetRange(
        shutter.m_nMin, shutter.m_nMax, KovraLogRowScale(shutter.m_nMin, shutter.m_nMax),
        [](int64_t us) { return QString::fromStdString(KovraMicrosecondsText(us)); },
        Number(shutter.m_nMin), Number(shutter.m_nMax / 1000));
    const KovraLimit longIntegration = record.Limit(KovraRow::LONG_INTEGRATION_TIME);
    m_pLongIntegration->SetRange(
        longIntegration.m_nMin, longIntegration.m_nMax,
        KovraLinearRowScale(longIntegration.m_nMin, longIntegration.m_nMax, 1000),
        [](int64_t ms) { return QString::fromStdString(KovraMillisecondsText(ms)); },
        Number(longIntegration.m_nMin), Number(longIntegration.m_nMax / 1000));
    const KovraLimit rate = record.Limit(KovraRow::FRAME_RATE);
    m_pFrameRate->SetRange(rate.m_nMin, rate.m_nMax, KovraDecadeRowScale(rate.m_nMin, rate.m_nMax),
                           Number, Number(rate.m_nMin), Number(rate.m_nMax));
    const KovraLimit time = record.Limit(KovraRow::FRAME_TIME);
    m_pFrameTime->SetRange(time.m_nMin, time.m_nMax, KovraDecadeRowScale(time.m_nMin, time.m_nMax),
                           Number, Number(time.m_nMin), Number(time.m_nMax));
}

void CTabExposure::Refresh() {
    VarkelKovra* camera = Page().Camera();
    if (!camera) {
        return;
    }
    SetLimits();
    // The frame time has no enable of its own and may not be reported.
    const std::array<Binding, 4> bindings = Bindings();
    for (const Binding& r : std::span(bindings).first(3)) {
        ShowRow(r.m_pRow, r.m_eEnable, r.m_eValue);
    }
    int64_t frameTime = 0;
    m_bFrameTimeRead =
        camera->GetParameter(KvString(KovraName(KovraRow::FRAME_TIME)), frameTime) == KvCode::OK;
    if (!m_bFrameTimeRead) {
        // A camera without a frame time runs at the rate it was given.
        const int64_t rate = m_pFrameRate->Value();
        // Integer division: a rate of 30 gives 33333 µs, and a rate of 0 or below gives 0.
        frameTime = rate > 0 ? 1000000 / rate : 0;
    }
    m_pFrameTime->Show(frameTime);
    // Runs last because it depends on both m_bFrameTimeRead and the frame-rate check set above.
    UpdateFrameTimeEnable();
}

void CTabExposure::UpdateFrameTimeEnable() {
    m_pFrameTime->SetValueEnabled(m_bFrameTimeRead && m_pFrameRate->Check()->isChecked());
}

// The row is chosen by the enable parameter, so FRAME_RATE_ENABLE, including a click from the
// frame time row, updates the frame-rate row. Refreshes are requested even when the write fails.
void CTabExposure::WriteEnable(KovraRow row, bool enable) {
    if (WriteBool(row, enable)) {
        KovraValueRow* group = row == KovraRow::SHUTTER_ENABLE            ? m_pShutter
                               : row == KovraRow::LONG_INTEGRATION_ENABLE ? m_pLongIntegration
                                                                          : m_pFrameRate;
        group->SetValueEnabled(enable);
        UpdateFrameTimeEnable();
    }
    Page().RequestSpeedRefresh();
    Page().RequestExposureRefresh();
}

// A shutter time change only affects exposure, so it is the one value that skips the speed
// refresh.
void CTabExposure::Write(KovraRow row, int64_t value) {
    WriteInt(row, value);
    if (row != KovraRow::SHUTTER_TIME) {
        Page().RequestSpeedRefresh();
    }
    Page().RequestExposureRefresh();
}

// The first character of the mnemonic is skipped and the next two pick the row. Any other key is
// ignored.
void CTabExposure::ShowTerminalValue(const std::string& mnemonic, const std::string& value) {
    const std::string_view key = std::string_view(mnemonic).substr(1);
    KovraValueRow* row = key == "st"   ? m_pShutter
                         : key == "li" ? m_pLongIntegration
                         : key == "fr" ? m_pFrameRate
                         : key == "ft" ? m_pFrameTime
                                       : nullptr;
    if (!row) {
        return;
    }
    // "off" switches the setting off; a number is its new value.
    const bool off = value.find("off") != std::string::npos;
    // Frame time has no enable of its own, so its check is never changed here.
    if (row != m_pFrameTime) {
        row->SetChecked(!off);
        row->SetValueEnabled(!off);
    }
    if (!off) {
        row->Show(std::atoll(value.c_str()));
    }
    UpdateFrameTimeEnable();
}

/*
 * An area-of-interest panel shows a horizontal and a vertical axis, each with a mode choice and
 * start and end rows. Axis holds each axis's widgets, camera row IDs, minimum start-to-end span
 * and orientation. Refresh sets ranges from the model record and reads values from the camera.
 * User changes pass the span checks and then go to WriteWindow, which sends mode, start and size
 * and asks the page to refresh speed and exposure. Terminal echoes update the widgets through
 * ShowTerminalValue.
 */
#include "CTabAOI.h"

#include <QGroupBox>
#include <QVBoxLayout>
#include <cstdio>

#include "KovraChoiceGroup.h"
#include "KovraValueRow.h"
#include "KvExternalProgramPage.h"

namespace {

constexpr size_t HORIZONTAL = 0;
constexpr size_t VERTICAL = 1;

// The mode letters of the camera's answers, in the order of the mode values.
constexpr std::string_view MODE_LETTERS = "nwbc";

}  // namespace

CTabAOI::CTabAOI(KvExternalProgramPage& page, QWidget* parent) : KovraPanel(page, parent) {
    // The fields are the three widgets, the mode, start and end rows, the minimum span and the
    // horizontal flag. A span of 1 requires the horizontal end to be past the start, while a
    // vertical window may be a single line.
    m_Axes[HORIZONTAL] = {nullptr,
                          nullptr,
                          nullptr,
                          KovraRow::HORIZONTAL_WINDOW_MODE,
                          KovraRow::HORIZONTAL_LEFT,
                          KovraRow::HORIZONTAL_RIGHT,
                          1,
                          true};
    m_Axes[VERTICAL] = {nullptr,
                        nullptr,
                        nullptr,
                        KovraRow::VERTICAL_WINDOW_MODE,
                        KovraRow::VERTICAL_TOP,
                        KovraRow::VERTICAL_BOTTOM,
                        0,
                        false};
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildAxis(m_Axes[HORIZONTAL], ID_HORIZONTAL, QStringLiteral("Horizontal AOI"),
                                {{QStringLiteral("Normal"), 0},
                                 {QStringLiteral("Window"), 1},
                                 {QStringLiteral("Binning"), 2},
                                 {QStringLiteral("Center"), 3}}));
    // The camera family bins lines by two only.
    layout->addWidget(BuildAxis(m_Axes[VERTICAL], ID_VERTICAL, QStringLiteral("Vertical AOI"),
                                {{QStringLiteral("Normal"), 0},
                                 {QStringLiteral("Window"), 1},
                                 {QStringLiteral("Binning"), 2}}));
    layout->addStretch(1);
}

QGroupBox* CTabAOI::BuildAxis(Axis& axis, int baseId, const QString& title,
                              const std::vector<std::pair<QString, int>>& modes) {
    auto* group = new QGroupBox(title, this);
    auto* layout = new QVBoxLayout(group);
    axis.m_pMode = new KovraChoiceGroup(group, baseId + MODE, QString(), modes);
    axis.m_pStart = new KovraValueRow(group, baseId + START, QStringLiteral("start"), QString());
    axis.m_pEnd = new KovraValueRow(group, baseId + END, QStringLiteral("end"), QString());
    layout->addWidget(axis.m_pMode->Group());
    layout->addWidget(axis.m_pStart->Group());
    layout->addWidget(axis.m_pEnd->Group());
    for (KovraValueRow* row : {axis.m_pStart, axis.m_pEnd}) {
        connect(row, &KovraValueRow::ValueRefused, this, &CTabAOI::RefuseNumber);
    }
    // The lambdas keep references into m_Axes, a member array, so they stay valid for the life of
    // the panel. A mode change resends the start and end currently shown.
    connect(axis.m_pMode, &KovraChoiceGroup::Chosen, this, [this, &axis](int mode) {
        WriteWindow(axis, mode, axis.m_pStart->Value(), axis.m_pEnd->Value());
    });
    connect(axis.m_pStart, &KovraValueRow::ValueChosen, this,
            [this, &axis](int64_t start) { OnStartChosen(axis, start); });
    connect(axis.m_pEnd, &KovraValueRow::ValueChosen, this,
            [this, &axis](int64_t end) { OnEndChosen(axis, end); });
    return group;
}

// Both rows get the model record's limits on a linear scale, and the limit numbers are shown as
// their end labels.
void CTabAOI::SetLimits(Axis& axis) {
    const KovraModelRecord& record = Page().Record();
    const QString unit = axis.m_bHorizontal ? QStringLiteral("pixels") : QStringLiteral("lines");
    // The value text repeats the number with its unit.
    for (auto [row, parameter] :
         {std::pair{axis.m_pStart, axis.m_eStart}, std::pair{axis.m_pEnd, axis.m_eEnd}}) {
        const KovraLimit limit = record.Limit(parameter);
        row->SetRange(
            limit.m_nMin, limit.m_nMax, KovraLinearRowScale(limit.m_nMin, limit.m_nMax, 10),
            [unit](int64_t value) { return QStringLiteral("%1 %2").arg(value).arg(unit); },
            QString::number(limit.m_nMin), QString::number(limit.m_nMax));
    }
}

void CTabAOI::ShowAxis(Axis& axis) {
    axis.m_pMode->Select(static_cast<int>(ReadInt(axis.m_eMode)));
    axis.m_pStart->Show(ReadInt(axis.m_eStart));
    axis.m_pEnd->Show(ReadInt(axis.m_eEnd));
}

void CTabAOI::Refresh() {
    if (!Camera()) {
        return;
    }
    for (Axis& axis : m_Axes) {
        SetLimits(axis);
        ShowAxis(axis);
    }
}

// The check uses the camera's end, not the one shown. Example: horizontal end 99 and start 99
// gives 100 > 99, so the rows are reset and the allowed starts become the minimum up to 98.
void CTabAOI::OnStartChosen(Axis& axis, int64_t start) {
    const int64_t end = ReadInt(axis.m_eEnd);
    if (start + axis.m_nMinSpan > end) {
        // A window ends after it starts: the camera would refuse it, and the
        // frame size would be computed from a negative width.
        ShowAxis(axis);
        RefuseNumber(axis.m_pStart->Minimum(), end - axis.m_nMinSpan);
        return;
    }
    WriteWindow(axis, axis.m_pMode->Selected(), start, end);
}

void CTabAOI::OnEndChosen(Axis& axis, int64_t end) {
    const int64_t start = ReadInt(axis.m_eStart);
    if (start + axis.m_nMinSpan > end) {
        ShowAxis(axis);
        // The allowed ends run from start plus the span to the row maximum. A vertical start and
        // end of 50 both passes.
        RefuseNumber(start + axis.m_nMinSpan, axis.m_pEnd->Maximum());
        return;
    }
    WriteWindow(axis, axis.m_pMode->Selected(), start, end);
}

// A negative mode falls back to the camera's current mode. Size counts both ends: start 10 and end
// 19 give 10. Speed and exposure refreshes are requested even when the write fails.
void CTabAOI::WriteWindow(Axis& axis, int64_t mode, int64_t start, int64_t end) {
    if (mode < 0) {
        mode = ReadInt(axis.m_eMode);
    }
    CameraLinkGigE& writer = Page().Writer();
    const int64_t size = end - start + 1;
    const KvResult result = axis.m_bHorizontal ? writer.SetHorizontalWindow(mode, start, size)
                                               : writer.SetVerticalWindow(mode, start, size);
    if (Applied(result)) {
        ShowAxis(axis);
    }
    Page().RequestSpeedRefresh();
    Page().RequestExposureRefresh();
}

// The mnemonic has three characters: 'g', then 'h' or 'v' for the axis, then 'm' for the mode or
// 'w' for the window.
void CTabAOI::ShowTerminalValue(const std::string& mnemonic, const std::string& value) {
    if (mnemonic.size() != 3 || mnemonic[0] != 'g' || value.empty()) {
        return;
    }
    Axis* axis = mnemonic[1] == 'h'   ? &m_Axes[HORIZONTAL]
                 : mnemonic[1] == 'v' ? &m_Axes[VERTICAL]
                                      : nullptr;
    if (!axis) {
        return;
    }
    if (mnemonic[2] == 'm') {
        // The first letter of the answer indexes MODE_LETTERS: 'b' selects mode 2 (Binning). An
        // unknown letter changes nothing.
        const size_t mode = MODE_LETTERS.find(value.front());
        if (mode != std::string_view::npos) {
            axis->m_pMode->Select(static_cast<int>(mode));
        }
    } else if (mnemonic[2] == 'w') {
        int start = 0;
        int end = 0;
        // %i also accepts 0x hex and leading-zero octal. Both numbers must parse, or neither row
        // changes.
        if (std::sscanf(value.c_str(), "%i %i", &start, &end) == 2) {
            axis->m_pStart->Show(start);
            axis->m_pEnd->Show(end);
        }
    }
}

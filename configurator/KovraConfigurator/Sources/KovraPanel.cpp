/*
 * Reads and writes camera settings for a panel, one KovraRow at a time. Reads go straight to the
 * page's camera and yield zero when there is no camera. Writes go through the page's writer, and
 * each result passes through Applied, which reports a refusal and refreshes the panel. ConnectRow
 * turns a KovraValueRow's signals into writes of a value row and an optional enable row, and
 * ShowRow pushes the camera's current values into the row without causing any writes.
 */
#include "KovraPanel.h"

#include <cstdio>

#include "KovraValueRow.h"
#include "KvExternalProgramPage.h"
#include "VarkelKovra.h"

namespace {

// Wraps the row's KovraName as the KvString that the camera and writer calls take.
KvString Name(KovraRow row) {
    return KvString(KovraName(row));
}

}  // namespace

// Ignores the typed mnemonic and value.
void KovraPanel::ShowTerminalValue(const std::string&, const std::string&) {}

VarkelKovra* KovraPanel::Camera() const {
    return m_Page.Camera();
}

int64_t KovraPanel::ReadInt(KovraRow row) const {
    // Stays 0 when there is no camera; the GetParameter result is not checked.
    int64_t value = 0;
    if (VarkelKovra* camera = Camera()) {
        camera->GetParameter(Name(row), value);
    }
    return value;
}

bool KovraPanel::ReadBool(KovraRow row) const {
    // Any nonzero integer reads as true.
    return ReadInt(row) != 0;
}

double KovraPanel::ReadReal(KovraRow row) const {
    double value = 0.0;
    if (VarkelKovra* camera = Camera()) {
        camera->GetParameter(Name(row), value);
    }
    return value;
}

bool KovraPanel::WriteInt(KovraRow row, int64_t value) {
    return Applied(m_Page.Writer().SetInt(Name(row), value));
}

bool KovraPanel::WriteBool(KovraRow row, bool value) {
    return Applied(m_Page.Writer().SetBool(Name(row), value));
}

bool KovraPanel::WriteReal(KovraRow row, double value) {
    return Applied(m_Page.Writer().SetReal(Name(row), value));
}

bool KovraPanel::WriteBaseInt(uint32_t id, int64_t value) {
    return Applied(m_Page.Writer().SetBaseInt(id, value));
}

// Returns true only on KvCode::OK; on any other result it reports the error through the page and
// refreshes before returning false.
bool KovraPanel::Applied(KvResult result) {
    if (result == KvCode::OK) {
        return true;
    }
    m_Page.ReportError(result);
    // The camera module put the refused setting back: show what it holds.
    Refresh();
    return false;
}

// Serves as the slot for ValueRefused, so the limits are the row's own; for example, 1 and 4095
// give "between 1 and 4095".
void KovraPanel::RefuseNumber(int64_t minValue, int64_t maxValue) const {
    m_Page.App().Message(KvString(QStringLiteral("You must enter a number between %1 and %2")
                                      .arg(minValue)
                                      .arg(maxValue)
                                      .toStdString()));
}

void KovraPanel::RefuseReal(double minValue, double maxValue) const {
    char text[96];
    // %5.2f keeps two decimals, so 0.5 shows as " 0.50"; 96 bytes hold the whole sentence.
    std::snprintf(text, sizeof text, "You must enter a number between %5.2f and %5.2f", minValue,
                  maxValue);
    m_Page.App().Message(KvString(text));
}

void KovraPanel::ConnectRow(KovraValueRow* row, KovraRow enable, KovraRow value) {
    // When enable and value are the same row, there is no separate enable setting to write, so
    // only the value signals are wired.
    if (enable != value) {
        connect(row, &KovraValueRow::EnableClicked, this, [this, row, enable](bool checked) {
            // The value controls follow the checkbox only after the camera accepts the write; on
            // failure, Applied has already refreshed the panel.
            if (WriteBool(enable, checked)) {
                row->SetValueEnabled(checked);
            }
        });
    }
    connect(row, &KovraValueRow::ValueChosen, this,
            [this, value](int64_t chosen) { WriteInt(value, chosen); });
    connect(row, &KovraValueRow::ValueRefused, this, &KovraPanel::RefuseNumber);
}

// Show and SetChecked block the controls' signals, so displaying camera values never echoes back
// as a write.
void KovraPanel::ShowRow(KovraValueRow* row, KovraRow enable, KovraRow value) const {
    row->Show(ReadInt(value));
    if (enable != value) {
        const bool enabled = ReadBool(enable);
        row->SetChecked(enabled);
        row->SetValueEnabled(enabled);
    }
}

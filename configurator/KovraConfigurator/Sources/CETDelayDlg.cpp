/*
 * A widget edits one unsigned delay, kept between 0 and m_nMaximum, with a line edit, +/- buttons
 * and an OK button. Load and Apply move the value to and from a KovraTimingTarget through the
 * virtual Read and Write. CETProgDelayDlg implements these for the program delay in microseconds
 * (maximum INT64_MAX) and CETEncDelayDlg for encoder ticks (maximum 4294967295). Target errors are
 * emitted as Failed with the target's error text. Without a target, the value only changes
 * locally.
 */
#include "CETDelayDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "KovraTimingTarget.h"
#include "KvQtText.h"
#include "KvUiIds.h"

// Finishing the edit and pressing OK both write to the target. The +/- buttons only change the
// local value and redraw it; nothing reaches the device until Apply.
CETDelayDlg::CETDelayDlg(const QString& unit, uint64_t maximum, QWidget* parent)
    : QWidget(parent), m_nMaximum(maximum) {
    auto* grid = new QGridLayout(this);
    m_pDelay = KvSetControlId(new QLineEdit(this), ID_DELAY);
    auto* up = KvSetControlId(new QPushButton(QStringLiteral("+"), this), ID_UP);
    auto* down = KvSetControlId(new QPushButton(QStringLiteral("-"), this), ID_DOWN);
    auto* apply = KvSetControlId(new QPushButton(QStringLiteral("OK"), this), ID_APPLY);
    grid->addWidget(new QLabel(QStringLiteral("Delay"), this), 0, 0);
    grid->addWidget(m_pDelay, 0, 1);
    grid->addWidget(up, 0, 2);
    grid->addWidget(down, 0, 3);
    grid->addWidget(new QLabel(unit, this), 0, 4);
    grid->addWidget(apply, 1, 4);
    grid->setRowStretch(2, 1);
    connect(m_pDelay, &QLineEdit::editingFinished, this, [this] { Apply(); });
    connect(apply, &QPushButton::clicked, this, [this] { Apply(); });
    connect(up, &QPushButton::clicked, this, [this] {
        // Up stops at the maximum. Down stops at 0, because the unsigned value would otherwise
        // wrap to its largest number.
        m_nValue = std::min(m_nValue + 1, m_nMaximum);
        Show();
    });
    connect(down, &QPushButton::clicked, this, [this] {
        m_nValue = m_nValue > 0 ? m_nValue - 1 : 0;
        Show();
    });
    Show();
}

// Both Read implementations store a value before returning their result, so the edit shows that
// value even after Failed.
void CETDelayDlg::Load() {
    if (m_pTarget && Read(*m_pTarget, m_nValue) != KvCode::OK) {
        emit Failed(KvToQString(m_pTarget->ErrorText()));
    }
    Show();
}

bool CETDelayDlg::Apply() {
    // A 64-bit decimal number, held to what the device can count.
    bool ok = false;
    // Text that does not parse keeps the old value, and Show puts it back. Example: typing
    // 99999999999 into the encoder dialog stores 4294967295.
    const qulonglong typed = m_pDelay->text().trimmed().toULongLong(&ok);
    if (ok) {
        m_nValue = std::min<uint64_t>(typed, m_nMaximum);
    }
    Show();
    // Returns false without a target even though the edit has been corrected.
    if (!m_pTarget) {
        return false;
    }
    if (Write(*m_pTarget, m_nValue) != KvCode::OK) {
        emit Failed(KvToQString(m_pTarget->ErrorText()));
        return false;
    }
    return true;
}

void CETDelayDlg::Show() {
    m_pDelay->setText(QString::number(m_nValue));
}

CETProgDelayDlg::CETProgDelayDlg(QWidget* parent)
    : CETDelayDlg(QStringLiteral("usec"), INT64_MAX, parent) {}

int CETProgDelayDlg::Read(KovraTimingTarget& target, uint64_t& value) {
    int64_t microseconds = 0;
    const KvResult result = target.GetProgDelay(microseconds);
    // A negative delay from the device is shown as 0.
    value = static_cast<uint64_t>(std::max<int64_t>(microseconds, 0));
    return static_cast<int>(result);
}

int CETProgDelayDlg::Write(KovraTimingTarget& target, uint64_t value) {
    // Values are capped at INT64_MAX in this dialog, so the conversion to int64_t keeps the
    // number.
    return static_cast<int>(target.SetProgDelay(static_cast<int64_t>(value)));
}

CETEncDelayDlg::CETEncDelayDlg(QWidget* parent)
    : CETDelayDlg(QStringLiteral("encoder ticks"), 4294967295u, parent) {}

int CETEncDelayDlg::Read(KovraTimingTarget& target, uint64_t& value) {
    unsigned long ticks = 0;
    const KvResult result = target.GetEncoderTicks(ticks);
    value = ticks;
    return static_cast<int>(result);
}

int CETEncDelayDlg::Write(KovraTimingTarget& target, uint64_t value) {
    // Values are capped at 4294967295, which unsigned long can always hold.
    return static_cast<int>(target.SetEncoderTicks(static_cast<unsigned long>(value)));
}

/*
 * A gain control of a slider, an edit box and two end labels in a group box, kept in step by
 * KovraGainScale, which maps gains linearly onto slider positions 0 to TOP. The slider emits
 * GainChosen on release or on a value change made while not dragged. The edit emits GainChosen for
 * a changed value in range, or GainRefused with the limits. ShowGain updates both widgets with the
 * slider's signals blocked, so showing a value does not report it again.
 */
#include "KovraGainRow.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "KvUiIds.h"

double KovraGainScale::Gain(int position) const {
    // Linear: position 0 gives the minimum, TOP the maximum, TOP / 2 the midpoint.
    return m_dMin + static_cast<double>(position) / TOP * (m_dMax - m_dMin);
}

int KovraGainScale::Position(double gain) const {
    // Guards the division for an empty or inverted range.
    if (m_dMax <= m_dMin) {
        return 0;
    }
    const double position = std::round((gain - m_dMin) / (m_dMax - m_dMin) * TOP);
    return static_cast<int>(std::clamp(position, 0.0, static_cast<double>(TOP)));
}

double KovraGainScale::Written(double gain) const {
    const double shown = KovraGainText(gain).toDouble();
    // Rounds to the two decimals shown, then adds 0.0001, capped at the maximum; e.g. 3.456 shows
    // as "3.46" and is written as 3.4601.
    return std::min(shown + 0.0001, m_dMax);
}

QString KovraGainText(double gain) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", gain);
    return QString::fromLatin1(text);
}

namespace {

QString EndText(double value) {
    char text[32];
    // A whole number padded to width two, e.g. 5.0 as " 5".
    std::snprintf(text, sizeof text, "%2.0f", value);
    return QString::fromLatin1(text);
}

}  // namespace

KovraGainRow::KovraGainRow(QWidget* parent, int baseId, const QString& title) : QObject(parent) {
    m_pGroup = new QGroupBox(title, parent);
    m_pSlider = KvSetControlId(new QSlider(Qt::Horizontal, m_pGroup), baseId + SLIDER);
    m_pSlider->setRange(0, KovraGainScale::TOP);
    m_pSlider->setPageStep(32);
    m_pEdit = KvSetControlId(new QLineEdit(m_pGroup), baseId + EDIT);
    m_pMinLabel = KvSetControlId(new QLabel(m_pGroup), baseId + MIN_LABEL);
    m_pMaxLabel = KvSetControlId(new QLabel(m_pGroup), baseId + MAX_LABEL);
    auto* grid = new QGridLayout(m_pGroup);
    grid->addWidget(m_pEdit, 0, 1);
    grid->addWidget(m_pMinLabel, 1, 0);
    grid->addWidget(m_pSlider, 1, 1);
    grid->addWidget(m_pMaxLabel, 1, 2);
    // While the thumb is dragged only the edit follows.
    connect(m_pSlider, &QSlider::sliderMoved, this,
            [this](int position) { m_pEdit->setText(KovraGainText(m_Scale.Gain(position))); });
    connect(m_pSlider, &QSlider::sliderReleased, this, [this] {
        ShowGain(m_Scale.Gain(m_pSlider->value()));
        emit GainChosen(m_dGain);
    });
    connect(m_pSlider, &QSlider::valueChanged, this, [this](int position) {
        // Skipped while the thumb is held; sliderReleased reports that case, so a drag emits once.
        if (!m_pSlider->isSliderDown()) {
            ShowGain(m_Scale.Gain(position));
            emit GainChosen(m_dGain);
        }
    });
    connect(m_pEdit, &QLineEdit::editingFinished, this, &KovraGainRow::OnEditFinished);
}

void KovraGainRow::SetRange(double minValue, double maxValue) {
    m_Scale = {minValue, maxValue};
    m_pMinLabel->setText(EndText(minValue));
    m_pMaxLabel->setText(EndText(maxValue));
}

void KovraGainRow::ShowGain(double gain) {
    m_dGain = gain;
    const QSignalBlocker block(m_pSlider);
    m_pSlider->setValue(m_Scale.Position(gain));
    m_pEdit->setText(KovraGainText(gain));
}

void KovraGainRow::OnEditFinished() {
    bool ok = false;
    const double typed = m_pEdit->text().trimmed().toDouble(&ok);
    // A value equal at two decimals to the current gain emits nothing.
    if (ok && KovraGainText(typed) == KovraGainText(m_dGain)) {
        return;
    }
    // Unreadable or out-of-range text puts the last gain back in the edit.
    if (!ok || typed < m_Scale.m_dMin || typed > m_Scale.m_dMax) {
        ShowGain(m_dGain);
        emit GainRefused(m_Scale.m_dMin, m_Scale.m_dMax);
        return;
    }
    ShowGain(typed);
    emit GainChosen(m_dGain);
}

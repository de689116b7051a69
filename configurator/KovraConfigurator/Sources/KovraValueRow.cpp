/*
 * Builds a group box that edits one integer: an optional enable checkbox, a slider, an edit, a
 * value text, min and max labels, and an optional spin button. A KovraRowScale maps values to
 * slider positions and back; SetRange installs the scale together with the limits and the text
 * formatter. Show places a value in every control without emitting signals. User actions leave the
 * row only as ValueChosen, ValueRefused with the limits, or EnableClicked. Dragging the slider
 * updates only the texts until release, and typed values are checked against the limits.
 */
#include "KovraValueRow.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>

#include "KovraSliderScale.h"
#include "KvSpinButton.h"
#include "KvUiIds.h"

namespace {

// The spin buttons' own range is an int's.
int SpinValue(int64_t value) {
    // For example, 5 000 000 000 becomes 2147483647.
    return static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

// The position is the value itself, narrowed to int, with the page step given by the caller.
KovraRowScale KovraLinearRowScale(int64_t minValue, int64_t maxValue, int pageStep) {
    return {[](int64_t value) { return static_cast<int>(value); },
            [](int position) { return static_cast<int64_t>(position); }, static_cast<int>(minValue),
            static_cast<int>(maxValue), pageStep};
}

// A position is 100 times log10 of the value, so 1000 sits at 300; a page step of 10 multiplies
// the value by about 1.26.
KovraRowScale KovraLogRowScale(int64_t minValue, int64_t maxValue) {
    return {KovraLogScale::Position,
            [=](int position) { return KovraLogScale::Value(position, minValue, maxValue); },
            KovraLogScale::Minimum(minValue), KovraLogScale::Maximum(maxValue), 10};
}

// For limits 1 to 10000, the range runs from position 10 to position 410.
KovraRowScale KovraDecadeRowScale(int64_t minValue, int64_t maxValue) {
    return {KovraDecadeScale::Position,
            [=](int position) { return KovraDecadeScale::Value(position, minValue, maxValue); },
            KovraDecadeScale::Position(minValue), KovraDecadeScale::Position(maxValue), 10};
}

KovraValueRow::KovraValueRow(QWidget* parent, int baseId, const QString& title,
                             const QString& enableText)
    : QObject(parent), m_nBaseId(baseId) {
    m_pGroup = new QGroupBox(title, parent);
    auto* grid = new QGridLayout(m_pGroup);
    if (!enableText.isEmpty()) {
        // The checkbox is created only when enableText is not empty.
        m_pCheck = KvSetControlId(new QCheckBox(enableText, m_pGroup), baseId + CHECK);
        grid->addWidget(m_pCheck, 0, 0);
        connect(m_pCheck, &QCheckBox::clicked, this, &KovraValueRow::EnableClicked);
    }
    m_pSlider = KvSetControlId(new QSlider(Qt::Horizontal, m_pGroup), baseId + SLIDER);
    m_pEdit = KvSetControlId(new QLineEdit(m_pGroup), baseId + EDIT);
    m_pText = KvSetControlId(new QLabel(m_pGroup), baseId + TEXT);
    m_pMinLabel = KvSetControlId(new QLabel(m_pGroup), baseId + MIN_LABEL);
    m_pMaxLabel = KvSetControlId(new QLabel(m_pGroup), baseId + MAX_LABEL);
    grid->addWidget(m_pEdit, 0, 1);
    grid->addWidget(m_pText, 0, 2);
    grid->addWidget(m_pMinLabel, 1, 0);
    grid->addWidget(m_pSlider, 1, 1);
    grid->addWidget(m_pMaxLabel, 1, 2);
    connect(m_pSlider, &QSlider::sliderMoved, this, &KovraValueRow::OnSliderMoved);
    // Releasing the thumb emits the value at its final position; this is the only write a drag
    // causes.
    connect(m_pSlider, &QSlider::sliderReleased, this,
            [this] { emit ValueChosen(m_Scale.m_Value(m_pSlider->value())); });
    // valueChanged also fires during a drag; OnSliderValue ignores it while the thumb is held
    // down.
    connect(m_pSlider, &QSlider::valueChanged, this, &KovraValueRow::OnSliderValue);
    connect(m_pEdit, &QLineEdit::editingFinished, this, &KovraValueRow::OnEditFinished);
}

void KovraValueRow::AddSpin() {
    // Starts with the current limits clamped to int; SetRange updates them later. This relies on
    // the constructor having given the group a QGridLayout.
    m_pSpin =
        KvSetControlId(new KvSpinButton(m_pEdit, SpinValue(m_nMin), SpinValue(m_nMax), m_pGroup),
                       m_nBaseId + SPIN);
    auto* grid = static_cast<QGridLayout*>(m_pGroup->layout());
    grid->addWidget(m_pSpin, 0, 3);
    // A step is a choice like a value typed and left.
    connect(m_pSpin, &KvSpinButton::Stepped, this, [this](int value) {
        // Show runs before the emit, so the controls already hold the value when listeners react.
        Show(value);
        emit ValueChosen(value);
    });
}

void KovraValueRow::SetRange(int64_t minValue, int64_t maxValue, const KovraRowScale& scale,
                             std::function<QString(int64_t)> valueText, const QString& minLabel,
                             const QString& maxLabel) {
    m_nMin = minValue;
    m_nMax = maxValue;
    m_Scale = scale;
    m_ValueText = std::move(valueText);
    // setRange can move and clamp the slider; blocking its signals keeps that move from emitting
    // ValueChosen.
    const QSignalBlocker block(m_pSlider);
    m_pSlider->setRange(scale.m_nMinPosition, scale.m_nMaxPosition);
    m_pSlider->setPageStep(scale.m_nPageStep);
    m_pMinLabel->setText(minLabel);
    m_pMaxLabel->setText(maxLabel);
    if (m_pSpin) {
        m_pSpin->SetRange(SpinValue(minValue), SpinValue(maxValue));
    }
}

void KovraValueRow::Show(int64_t value) {
    // Kept so OnEditFinished can restore it and can skip a value that did not change.
    m_nValue = value;
    {
        const QSignalBlocker block(m_pSlider);
        // Without a scale, the slider sits at 0.
        m_pSlider->setValue(m_Scale.m_Position ? m_Scale.m_Position(value) : 0);
    }
    m_pEdit->setText(QString::number(value));
    m_pText->setText(m_ValueText ? m_ValueText(value) : QString::number(value));
}

void KovraValueRow::SetChecked(bool checked) {
    if (m_pCheck) {
        const QSignalBlocker block(m_pCheck);
        m_pCheck->setChecked(checked);
    }
}

void KovraValueRow::SetValueEnabled(bool enabled) {
    // The spin button may not exist; null widgets are skipped.
    for (QWidget* widget : {static_cast<QWidget*>(m_pSlider), static_cast<QWidget*>(m_pEdit),
                            static_cast<QWidget*>(m_pText), static_cast<QWidget*>(m_pSpin)}) {
        if (widget) {
            widget->setEnabled(enabled);
        }
    }
}

void KovraValueRow::OnSliderMoved(int position) {
    // While the thumb is dragged only the texts follow; the value is written
    // when it is let go.
    const int64_t value = m_Scale.m_Value(position);
    m_pEdit->setText(QString::number(value));
    m_pText->setText(m_ValueText ? m_ValueText(value) : QString::number(value));
}

void KovraValueRow::OnSliderValue(int position) {
    if (m_pSlider->isSliderDown()) {
        return;
    }
    // Keys and page clicks move the slider without a drag: the move is the
    // choice.
    OnSliderMoved(position);
    emit ValueChosen(m_Scale.m_Value(position));
}

void KovraValueRow::OnEditFinished() {
    bool ok = false;
    const qlonglong typed = m_pEdit->text().trimmed().toLongLong(&ok);
    // Leaving the edit unchanged writes nothing.
    if (ok && typed == m_nValue) {
        return;
    }
    // A non-number or an out-of-range value restores the last shown value and emits the limits.
    // For example, with limits 1..100, typing "250" brings back the old value and emits
    // ValueRefused(1, 100).
    if (!ok || typed < m_nMin || typed > m_nMax) {
        Show(m_nValue);
        emit ValueRefused(m_nMin, m_nMax);
        return;
    }
    Show(typed);
    emit ValueChosen(typed);
}

/*
 * Two stacked, auto-repeating arrow buttons step the integer in a buddy line edit up or down by
 * one, keep it within a range and emit Stepped with the new value. The buttons take no focus, so
 * the edit keeps it.
 */
#include "KvSpinButton.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

KvSpinButton::KvSpinButton(QLineEdit* buddy, int minimum, int maximum, QWidget* parent)
    : QWidget(parent), m_pBuddy(buddy), m_nMinimum(minimum), m_nMaximum(maximum) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const auto& [arrow, steps] : {std::pair{Qt::UpArrow, 1}, std::pair{Qt::DownArrow, -1}}) {
        auto* button = new QToolButton(this);
        button->setArrowType(arrow);
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(16, 11);
        column->addWidget(button);
        // The init-capture copies the structured binding, which C++17 lambdas cannot capture
        // directly.
        connect(button, &QToolButton::clicked, this, [this, steps = steps] { Step(steps); });
    }
}

// The edit's current text is not re-clamped; the new range applies from the next step.
void KvSpinButton::SetRange(int minimum, int maximum) {
    m_nMinimum = minimum;
    m_nMaximum = maximum;
}

void KvSpinButton::Step(int steps) {
    bool number = false;
    const int value = m_pBuddy->text().toInt(&number);
    // Example: with range 0..100, "100" stepped up stays 100, while non-numeric text such as ""
    // restarts at the minimum.
    const int next = number ? std::clamp(value + steps, m_nMinimum, m_nMaximum) : m_nMinimum;
    m_pBuddy->setText(QString::number(next));
    emit Stepped(next);
}

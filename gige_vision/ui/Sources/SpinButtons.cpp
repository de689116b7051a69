/*
 * Puts an up and a down arrow button beside a line edit, and filters the edit's Up and Down keys.
 * Each click, repeat or key press emits Stepped with +1 or -1. The release of a button or key
 * emits PressEnded, so a listener can tell one continuous press from the next.
 */
#include "SpinButtons.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

SpinButtons::SpinButtons(QLineEdit* buddy, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_pUp = MakeButton(Qt::UpArrow, +1);
    m_pDown = MakeButton(Qt::DownArrow, -1);
    layout->addWidget(m_pUp);
    layout->addWidget(m_pDown);
    // Filtering the buddy routes its arrow keys through eventFilter before the edit sees them.
    buddy->installEventFilter(this);
}

QToolButton* SpinButtons::MakeButton(Qt::ArrowType arrow, int direction) {
    auto* button = new QToolButton(this);
    button->setArrowType(arrow);
    // Holding the button makes Qt emit clicked repeatedly, which gives one Stepped per repeat.
    button->setAutoRepeat(true);
    button->setFixedSize(18, 11);
    // Keeps keyboard focus in the edit, so clicking a button does not take the cursor from the
    // typed text.
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QToolButton::clicked, this, [this, button, direction] {
        emit Stepped(direction);
        // While the button is held its repeats arrive with it still down;
        // the click of the release ends the press.
        if (!button->isDown()) {
            emit PressEnded();
        }
    });
    return button;
}

bool SpinButtons::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            // When disabled, the keys are not consumed and reach the edit unchanged.
            if (!isEnabled()) {
                return false;
            }
            if (event->type() == QEvent::KeyPress) {
                emit Stepped(key->key() == Qt::Key_Up ? +1 : -1);
            } else if (!key->isAutoRepeat()) {
                emit PressEnded();
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

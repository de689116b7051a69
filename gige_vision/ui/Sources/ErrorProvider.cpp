#include "ErrorProvider.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "CTCImageList.h"

ErrorProvider::ErrorProvider(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setFixedSize(sizeHint());
}

QSize ErrorProvider::sizeHint() const {
    return {CTCImageList::SIZE + 4, CTCImageList::SIZE + 4};
}

void ErrorProvider::SetError(const QString& text) {
    if (text == m_sText) {
        return;
    }
    m_sText = text;
    // The tool tip of the widget is the text too, for readers of the
    // accessibility tree; the quick tip is ours.
    setToolTip(text);
    if (text.isEmpty()) {
        QToolTip::hideText();
    }
    update();
}

void ErrorProvider::paintEvent(QPaintEvent*) {
    if (m_sText.isEmpty()) {
        return;
    }
    QPainter p(this);
    const QPixmap mark = CTCImageList::ErrorMark();
    p.drawPixmap((width() - mark.width()) / 2, (height() - mark.height()) / 2, mark);
}

void ErrorProvider::ShowTip(const QPoint& globalPos) {
    if (!m_sText.isEmpty()) {
        QToolTip::showText(globalPos, m_sText, this, rect(), TOOL_TIP_MS);
    }
}

void ErrorProvider::enterEvent(QEnterEvent* event) {
    ShowTip(event->globalPosition().toPoint());
}

void ErrorProvider::mouseMoveEvent(QMouseEvent* event) {
    ShowTip(event->globalPosition().toPoint());
}

void ErrorProvider::leaveEvent(QEvent*) {
    QToolTip::hideText();
}

bool ErrorProvider::event(QEvent* event) {
    // Qt's own delayed tip would show the text again with the short timing.
    if (event->type() == QEvent::ToolTip) {
        return true;
    }
    return QWidget::event(event);
}

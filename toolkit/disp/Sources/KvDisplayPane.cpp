/*
 * Shows the latest frame of a bound channel, scaled to fit the widget and centred. TakeFrame pulls
 * a frame from the channel into m_Front and schedules a repaint. paintEvent draws that frame and
 * reports it to the channel as shown, once. A frame replaced before it was painted is reported
 * through CountSkipped instead. Mouse moves map the pointer back to an image pixel for the
 * readout, and a left click asks the window to make this pane current.
 */
#include "KvDisplayPane.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

#include "KvDisplayChannel.h"

KvDisplayPane::KvDisplayPane(uint32_t index, QWidget* parent) : QWidget(parent), m_nIndex(index) {
    setObjectName(QStringLiteral("displayPane%1").arg(index));
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(16, 16);
}

void KvDisplayPane::Bind(KvDisplayChannel* channel) {
    if (channel == m_pChannel) {
        return;
    }
    m_pChannel = channel;
    m_Front = KvDisplayFrame{};
    // Nothing is pending after a rebind, so the next frame taken counts no skip.
    m_bPainted = true;
    update();
}

void KvDisplayPane::TakeFrame() {
    if (!m_pChannel) {
        return;
    }
    // Read before the take, because the take overwrites m_Front, the frame this flag describes.
    const bool unpainted = !m_bPainted;
    if (!m_pChannel->TakeFrame(m_Front)) {
        return;
    }
    if (unpainted) {
        m_pChannel->CountSkipped();
    }
    // A frame without an image has nothing to paint, so it is marked painted and is counted
    // neither shown nor skipped.
    m_bPainted = m_Front.m_Image.isNull();
    update();
    emit frameTaken(this);
}

void KvDisplayPane::SetCurrent(bool current) {
    if (current != m_bCurrent) {
        m_bCurrent = current;
        update();
    }
}

QRect KvDisplayPane::ImageRect() const {
    const QSize image = m_Front.m_Image.size();
    if (image.isEmpty()) {
        return {};
    }
    // Example: a 640x480 image in a 400x400 pane fits as 400x300, placed at (0, 50).
    const QSize fitted = image.scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

void KvDisplayPane::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect image = ImageRect();
    // Only the bars beside the frame: the frame covers the rest.
    for (const QRect& bar : QRegion(rect()).subtracted(image)) {
        painter.fillRect(bar, Qt::black);
    }
    if (!m_Front.m_Image.isNull()) {
        // Scaled down without smoothing, a mosaic or any fine pattern shows
        // bands that are not in the frame.
        painter.setRenderHint(QPainter::SmoothPixmapTransform,
                              image.size() != m_Front.m_Image.size());
        painter.drawImage(image, m_Front.m_Image);
        // Counted once per frame: later repaints of the same frame find m_bPainted already set.
        if (!m_bPainted && m_pChannel) {
            m_bPainted = true;
            m_pChannel->CountShown(m_Front);
        }
    } else if (!m_Front.m_sError.isEmpty()) {
        painter.setPen(Qt::white);
        painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
                         tr("Cannot show the frame: %1").arg(m_Front.m_sError));
    }
    if (m_bCurrent) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawRect(rect().adjusted(1, 1, -1, -1));
    }
}

QString KvDisplayPane::ReadoutAt(const QPoint& point) const {
    const QRect area = ImageRect();
    if (!area.contains(point)) {
        return {};
    }
    const QImage& image = m_Front.m_Image;
    // Scales the offset inside the drawn area back to image pixels, in 64 bits so the product
    // cannot overflow. The min keeps the area's last column on the image's last pixel. Example: a
    // 640-wide image drawn 400 wide, with the point 200 pixels in, gives x = 200 * 640 / 400 =
    // 320.
    const int x = std::min(image.width() - 1, static_cast<int>(int64_t{point.x() - area.x()} *
                                                               image.width() / area.width()));
    const int y = std::min(image.height() - 1, static_cast<int>(int64_t{point.y() - area.y()} *
                                                                image.height() / area.height()));
    const QRgb pixel = image.pixel(x, y);
    const int red = m_Front.m_bSwapped ? qBlue(pixel) : qRed(pixel);
    const int blue = m_Front.m_bSwapped ? qRed(pixel) : qBlue(pixel);
    if (!m_Front.m_bColor) {
        return tr("x = %1, y = %2: %3").arg(x).arg(y).arg(qGreen(pixel));
    }
    return tr("x = %1, y = %2: R %3, G %4, B %5")
        .arg(x)
        .arg(y)
        .arg(red)
        .arg(qGreen(pixel))
        .arg(blue);
}

void KvDisplayPane::mouseMoveEvent(QMouseEvent* event) {
    emit readoutChanged(ReadoutAt(event->position().toPoint()));
}

void KvDisplayPane::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        emit clicked(this);
    }
}

void KvDisplayPane::leaveEvent(QEvent*) {
    emit readoutChanged({});
}

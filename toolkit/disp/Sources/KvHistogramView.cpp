/*
 * Keeps a copy of the last histogram it was given and draws it as curves across the widget over a
 * dark background. An invalid histogram leaves only the background.
 */
#include "KvHistogramView.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

KvHistogramView::KvHistogramView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("histogramView"));
    setMinimumHeight(80);
}

void KvHistogramView::SetHistogram(const KvDisplayHistogram& histogram) {
    m_Histogram = histogram;
    update();
}

void KvHistogramView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(24, 24, 24));
    if (!m_Histogram.m_bValid) {
        return;
    }
    const int curves = m_Histogram.m_bColor ? 3 : 1;
    // Starting at 1 keeps the division below defined when every count is zero. Only the channels
    // that are drawn set the scale.
    uint32_t highest = 1;
    for (int c = 0; c < curves; ++c) {
        const auto& counts = m_Histogram.m_nCounts[c];
        highest = std::max(highest, *std::max_element(counts.begin(), counts.end()));
    }
    static const QColor colours[] = {QColor(255, 70, 70), QColor(70, 220, 70),
                                     QColor(90, 140, 255)};
    painter.setRenderHint(QPainter::Antialiasing);
    const double dx = (width() - 1) / 255.0;
    const double bottom = height() - 1;
    for (int c = 0; c < curves; ++c) {
        QPainterPath path;
        const auto& counts = m_Histogram.m_nCounts[c];
        for (int value = 0; value < 256; ++value) {
            // Value 255 lands on the right edge and the highest count on the top line. Example: a
            // view 256 pixels wide gives dx = 255 / 255 = 1.
            const QPointF point(value * dx, bottom - bottom * counts[value] / highest);
            value == 0 ? path.moveTo(point) : path.lineTo(point);
        }
        painter.setPen(QPen(curves == 1 ? QColor(220, 220, 220) : colours[c], 1.5));
        painter.drawPath(path);
    }
}

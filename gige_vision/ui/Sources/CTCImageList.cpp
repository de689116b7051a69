/*
 * Paints the explorer's images at run time into transparent 16 by 16 pixmaps. Pixmap starts from a
 * blank pixmap and hands an antialiased painter to the folder or the feature painter, passing
 * whether the selected variant is wanted. CategoryIcon and FeatureIcon put the plain pixmap in an
 * icon's normal mode and the selected one under QIcon::Selected, so the view swaps them as items
 * are selected. ErrorMark paints its own pixmap the same way. Every call paints anew; nothing is
 * cached here.
 */
#include "CTCImageList.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Filled transparent, so every pixel no painter touches shows whatever lies behind the image.
QPixmap Blank() {
    QPixmap pixmap(CTCImageList::SIZE, CTCImageList::SIZE);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A folder; open, it shows its lighter inside under a tilted front.
void PaintFolder(QPainter& p, bool open) {
    // The coordinates sit on half pixels so that the 1-pixel outline falls on pixel centres and
    // stays sharp under antialiasing.
    const QColor outline(150, 105, 20);
    p.setPen(QPen(outline, 1));
    p.setBrush(QColor(230, 180, 70));
    QPainterPath back;
    back.moveTo(1.5, 3.5);
    back.lineTo(6.5, 3.5);
    // The tab's top runs from x 1.5 to 6.5, then slopes down one pixel across and two down to the
    // body's top at y 5.5.
    back.lineTo(7.5, 5.5);
    back.lineTo(14.5, 5.5);
    back.lineTo(14.5, 13.5);
    back.lineTo(1.5, 13.5);
    back.closeSubpath();
    p.drawPath(back);
    // Open, a front quadrilateral is drawn over the back: its top edge (3.5 to 15.5) sits two
    // pixels right of its bottom (1.5 to 13.5), which tilts it. Closed, one line at y 6.5 marks
    // the front's top edge.
    if (open) {
        p.setBrush(QColor(250, 215, 120));
        QPainterPath front;
        front.moveTo(3.5, 7.5);
        front.lineTo(15.5, 7.5);
        front.lineTo(13.5, 13.5);
        front.lineTo(1.5, 13.5);
        front.closeSubpath();
        p.drawPath(front);
    } else {
        p.drawLine(QPointF(1.5, 6.5), QPointF(14.5, 6.5));
    }
}

// A feature: a rounded value tag with two lines of text.
void PaintFeature(QPainter& p, bool selected) {
    // Selected, it is drawn bright, so that it stands out on the selection's
    // own colour.
    const QColor fill = selected ? QColor(255, 255, 255) : QColor(225, 232, 240);
    const QColor ink = selected ? QColor(30, 90, 200) : QColor(70, 90, 120);
    p.setPen(QPen(selected ? QColor(20, 60, 130) : QColor(110, 125, 150), 1));
    p.setBrush(fill);
    // An 11 by 11 square from 2.5 to 13.5 with corners of radius 2.
    p.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 2, 2);
    p.setPen(QPen(ink, 1));
    // The second line is 4 pixels long against the first's 6, so the two read as lines of text.
    p.drawLine(QPointF(5, 6.5), QPointF(11, 6.5));
    p.drawLine(QPointF(5, 9.5), QPointF(9, 9.5));
}

}  // namespace

QPixmap CTCImageList::Pixmap(Image image) {
    QPixmap pixmap = Blank();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Each of the four enumerators has a case; any other value leaves the blank pixmap.
    switch (image) {
        case CATEGORY:
        case CATEGORY_SELECTED:
            PaintFolder(p, image == CATEGORY_SELECTED);
            break;
        case FEATURE:
        case FEATURE_SELECTED:
            PaintFeature(p, image == FEATURE_SELECTED);
            break;
    }
    return pixmap;
}

QIcon CTCImageList::CategoryIcon() {
    QIcon icon(Pixmap(CATEGORY));
    icon.addPixmap(Pixmap(CATEGORY_SELECTED), QIcon::Selected);
    return icon;
}

QIcon CTCImageList::FeatureIcon() {
    QIcon icon(Pixmap(FEATURE));
    icon.addPixmap(Pixmap(FEATURE_SELECTED), QIcon::Selected);
    return icon;
}

QPixmap CTCImageList::ErrorMark() {
    QPixmap pixmap = Blank();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(150, 20, 20), 1));
    p.setBrush(QColor(220, 40, 40));
    // A 15-pixel disc inside the 16-pixel square; the bar and the dot below it are drawn without a
    // pen, so they have no outline.
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(6.8, 3, 2.4, 6.5), 1, 1);
    p.drawEllipse(QRectF(6.8, 10.8, 2.4, 2.4));
    return pixmap;
}

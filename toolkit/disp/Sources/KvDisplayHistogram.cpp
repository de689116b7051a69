/*
 * Counts how often each 8-bit value occurs in each channel, across every pixel of a 32-bit image,
 * row by row.
 */
#include "KvDisplayHistogram.h"

#include <QImage>

KvDisplayHistogram KvDisplayHistogram::Of(const QImage& image, bool color, bool swapped) {
    KvDisplayHistogram histogram;
    histogram.m_bColor = color;
    histogram.m_bValid = !image.isNull();
    // When swapped, Qt's red byte holds blue, so it goes into the blue counts.
    auto& red = histogram.m_nCounts[swapped ? BLUE : RED];
    auto& green = histogram.m_nCounts[GREEN];
    auto& blue = histogram.m_nCounts[swapped ? RED : BLUE];
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            ++red[qRed(row[x])];
            ++green[qGreen(row[x])];
            ++blue[qBlue(row[x])];
        }
    }
    return histogram;
}

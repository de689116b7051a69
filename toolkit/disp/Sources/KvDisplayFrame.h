#pragma once
// A frame converted for a pane: Qt's 32-bit RGB image of the frame's size,
// or the reason it could not be converted.

#include <QImage>
#include <QString>
#include <cstdint>

#include "KvDisplayHistogram.h"

struct KvDisplayFrame {
    QImage m_Image;  // Format_RGB32; null for a frame that could not be converted
    QString m_sError;
    uint32_t m_nImageID = 0;
    uint64_t m_nTimestamp = 0;
    bool m_bColor = false;           // false: a grey frame (red, green and blue equal)
    bool m_bSwapped = false;         // red and blue swapped (the BGR colour order)
    KvDisplayHistogram m_Histogram;  // valid only when the histogram was asked for
};

#pragma once
// The live histogram of the display window: one curve per colour channel
// (one grey curve for a grey frame), each value's count against the largest.

#include <QWidget>

#include "KvDisplayHistogram.h"

class KvHistogramView : public QWidget {
public:
    explicit KvHistogramView(QWidget* parent);

    void SetHistogram(const KvDisplayHistogram& histogram);
    const KvDisplayHistogram& Histogram() const { return m_Histogram; }

    QSize sizeHint() const override { return {256, 120}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    KvDisplayHistogram m_Histogram;
};

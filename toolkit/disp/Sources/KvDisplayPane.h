#pragma once
// One pane of the display window: the frame of its channel scaled to fit,
// with the bars left black, and the value of the pixel under the mouse.

#include <QString>
#include <QWidget>
#include <cstdint>

#include "KvDisplayFrame.h"

class KvDisplayChannel;

class KvDisplayPane : public QWidget {
    Q_OBJECT
public:
    KvDisplayPane(uint32_t index, QWidget* parent);

    uint32_t Index() const { return m_nIndex; }
    // The channel whose frames the pane takes (null: none); the pane forgets
    // the frame it showed when the channel changes.
    void Bind(KvDisplayChannel* channel);
    KvDisplayChannel* Channel() const { return m_pChannel; }
    const KvDisplayFrame& Frame() const { return m_Front; }

    // Takes the frame the channel left, if any, and repaints. A frame taken
    // before its predecessor was painted counts that one as skipped.
    void TakeFrame();
    void SetCurrent(bool current);
    // "x = 12, y = 34: R 255, G 0, B 0" (a grey frame: one value) for a
    // point of the pane; empty outside the frame.
    QString ReadoutAt(const QPoint& point) const;

signals:
    void frameTaken(KvDisplayPane* pane);
    void readoutChanged(const QString& text);
    void clicked(KvDisplayPane* pane);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // Where the frame lands: as large as fits, centred, its shape kept.
    QRect ImageRect() const;

    uint32_t m_nIndex;
    KvDisplayChannel* m_pChannel = nullptr;
    KvDisplayFrame m_Front;
    bool m_bPainted = true;  // m_Front was painted (or is nothing to count)
    bool m_bCurrent = false;
};

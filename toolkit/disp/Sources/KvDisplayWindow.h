#pragma once
// The display's top-level window: a grid of panes, a tool bar with the
// histogram toggle, the histogram below the panes, and the pixel readout in
// the status bar. Closing it (its close box, or Escape in full screen) tells
// the owner through closing().

#include <QMainWindow>
#include <cstdint>
#include <vector>

class KvDisplayPane;
class KvHistogramView;
class QAction;
class QLabel;
class QToolBar;

class KvDisplayWindow : public QMainWindow {
    Q_OBJECT
public:
    KvDisplayWindow(uint32_t columns, uint32_t rows);

    uint32_t PaneCount() const { return static_cast<uint32_t>(m_Panes.size()); }
    KvDisplayPane* Pane(uint32_t index) const { return m_Panes[index]; }
    // The pane that is framed and whose histogram shows.
    void SetCurrentPane(uint32_t index);
    bool IsHistogramShown() const;
    // What the window adds to the panes' area: its tool bar and status bar.
    QSize ChromeSize() const;

signals:
    void closing();
    void histogramToggled(bool shown);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnFrameTaken(KvDisplayPane* pane);
    void OnHistogramToggled(bool shown);
    void ShowHistogramOf(const KvDisplayPane& pane);

    std::vector<KvDisplayPane*> m_Panes;
    uint32_t m_nCurrent = 0;
    QWidget* m_pGrid;
    QToolBar* m_pToolBar;
    KvHistogramView* m_pHistogram;
    QAction* m_pHistogramAction;
    QLabel* m_pReadout;
};

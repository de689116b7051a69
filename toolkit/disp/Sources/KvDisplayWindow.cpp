/*
 * Panes are created row by row, so a pane's index is row * columns + column and matches its place
 * in m_Panes. The histogram follows the current pane. It is redrawn when the toggle turns on, when
 * the current pane changes while it shows, and when that pane takes a frame; frames of other panes
 * leave it alone. Every pane's readout goes straight to the one status-bar label, so the pane
 * under the mouse writes it and leaving a pane clears it.
 */
#include "KvDisplayWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "KvDisplayHistogram.h"
#include "KvDisplayPane.h"
#include "KvHistogramView.h"

KvDisplayWindow::KvDisplayWindow(uint32_t columns, uint32_t rows) {
    setObjectName(QStringLiteral("displayWindow"));
    // Closing this window does not by itself end the application.
    setAttribute(Qt::WA_QuitOnClose, false);

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_pGrid = new QWidget(central);
    m_pGrid->setAutoFillBackground(true);
    QPalette dark = m_pGrid->palette();
    dark.setColor(QPalette::Window, QColor(40, 40, 40));
    m_pGrid->setPalette(dark);
    auto* grid = new QGridLayout(m_pGrid);
    grid->setContentsMargins(0, 0, 0, 0);
    // Two-pixel gaps show the dark grid background between panes, and only when there is more than
    // one pane.
    grid->setSpacing(columns * rows > 1 ? 2 : 0);
    for (uint32_t row = 0; row < rows; ++row) {
        for (uint32_t col = 0; col < columns; ++col) {
            auto* pane = new KvDisplayPane(static_cast<uint32_t>(m_Panes.size()), m_pGrid);
            grid->addWidget(pane, static_cast<int>(row), static_cast<int>(col));
            connect(pane, &KvDisplayPane::frameTaken, this, &KvDisplayWindow::OnFrameTaken);
            connect(pane, &KvDisplayPane::clicked, this,
                    [this](KvDisplayPane* clicked) { SetCurrentPane(clicked->Index()); });
            m_Panes.push_back(pane);
        }
    }
    column->addWidget(m_pGrid, 1);
    m_pHistogram = new KvHistogramView(central);
    m_pHistogram->hide();
    column->addWidget(m_pHistogram);
    setCentralWidget(central);

    m_pToolBar = addToolBar(tr("Display"));
    m_pToolBar->setObjectName(QStringLiteral("displayToolBar"));
    m_pToolBar->setMovable(false);
    m_pHistogramAction = m_pToolBar->addAction(tr("&Histogram"));
    m_pHistogramAction->setObjectName(QStringLiteral("histogramAction"));
    m_pHistogramAction->setCheckable(true);
    m_pHistogramAction->setShortcut(QKeySequence(Qt::Key_H));
    m_pHistogramAction->setToolTip(tr("Show the histogram of the current pane (H)"));
    connect(m_pHistogramAction, &QAction::toggled, this, &KvDisplayWindow::OnHistogramToggled);

    m_pReadout = new QLabel(this);
    m_pReadout->setObjectName(QStringLiteral("pixelReadout"));
    statusBar()->addWidget(m_pReadout, 1);
    for (KvDisplayPane* pane : m_Panes) {
        connect(pane, &KvDisplayPane::readoutChanged, m_pReadout, &QLabel::setText);
    }
    // Runs last because SetCurrentPane asks whether the histogram action is checked, and that
    // action only exists from here on.
    SetCurrentPane(0);
}

void KvDisplayWindow::SetCurrentPane(uint32_t index) {
    if (index >= m_Panes.size()) {
        return;
    }
    m_nCurrent = index;
    for (KvDisplayPane* pane : m_Panes) {
        // With a single pane no pane gets the current frame, so the whole pane stays image.
        pane->SetCurrent(m_Panes.size() > 1 && pane->Index() == index);
    }
    if (IsHistogramShown()) {
        ShowHistogramOf(*m_Panes[index]);
    }
}

bool KvDisplayWindow::IsHistogramShown() const {
    return m_pHistogramAction->isChecked();
}

// Width zero: the tool bar and status bar add height only.
QSize KvDisplayWindow::ChromeSize() const {
    return {0, m_pToolBar->sizeHint().height() + statusBar()->sizeHint().height()};
}

void KvDisplayWindow::OnFrameTaken(KvDisplayPane* pane) {
    if (IsHistogramShown() && pane->Index() == m_nCurrent) {
        ShowHistogramOf(*pane);
    }
}

// A frame taken before the histogram was asked for has none: it is counted
// here once, so a still frame shows its histogram too.
void KvDisplayWindow::ShowHistogramOf(const KvDisplayPane& pane) {
    const KvDisplayFrame& frame = pane.Frame();
    // A frame with no image hands on its own histogram rather than counting an empty image.
    m_pHistogram->SetHistogram(
        frame.m_Histogram.m_bValid || frame.m_Image.isNull()
            ? frame.m_Histogram
            : KvDisplayHistogram::Of(frame.m_Image, frame.m_bColor, frame.m_bSwapped));
}

void KvDisplayWindow::OnHistogramToggled(bool shown) {
    m_pHistogram->setVisible(shown);
    if (shown) {
        // Refreshes at once so the view does not keep an earlier frame's or pane's histogram until
        // the next frame arrives.
        ShowHistogramOf(*m_Panes[m_nCurrent]);
    }
    emit histogramToggled(shown);
}

void KvDisplayWindow::closeEvent(QCloseEvent* event) {
    emit closing();
    event->accept();
}

void KvDisplayWindow::keyPressEvent(QKeyEvent* event) {
    // Escape in full screen closes the window, which goes through closeEvent and emits closing().
    // Any other key, and Escape in a normal window, goes on to QMainWindow.
    if (event->key() == Qt::Key_Escape && isFullScreen()) {
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

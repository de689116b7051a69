/*
 * Implements the display's operations on the thread that runs the Qt event loop. It owns one
 * KvDisplayWindow and a map of KvDisplayChannel objects, which MakeChannel creates on first use
 * and PaneFor binds to a pane of the window. OpenChannel starts a channel's thread, whose notice
 * queues KvDisplayPane::TakeFrame on the pane. ShowImage and ShowBuffer instead convert on this
 * thread and have the pane take the frame at once. Both ways of removing the window stop every
 * channel first, because the channels' notices point at its panes.
 */
#include "KvDisplayEx.h"

#include <QApplication>
#include <QScreen>
#include <cmath>

#include "KvDisplayChannel.h"
#include "KvDisplayPane.h"
#include "KvDisplayWindow.h"
#include "KvImageBuffer.h"

KvDisplayEx::KvDisplayEx() = default;

KvDisplayEx::~KvDisplayEx() {
    CloseDisplayWindow();
}

// ---- the system's displays --------------------------------------------------------

uint32_t KvDisplayEx::GetSystemDisplayCount() {
    // Without a Qt application there are no screens to ask, so the count is 0 and every display
    // index is rejected.
    if (QGuiApplication::instance() == nullptr) {
        return 0;
    }
    return static_cast<uint32_t>(QGuiApplication::screens().size());
}

KvResult KvDisplayEx::SetCurrentSystemDisplay(uint32_t index) {
    const uint32_t count = GetSystemDisplayCount();
    if (index >= count) {
        return KV_ERROR(
            KvString::Format("There is no display %u (the system has %u)", index, count),
            KvCode::INVALID_ARGUMENT);
    }
    m_nDisplay = index;
    return KvCode::OK;
}

void KvDisplayEx::GetSystemDisplaySize(uint32_t& width, uint32_t& height) const {
    width = height = 0;
    // m_nDisplay may be at or above the count when screens were removed after it was chosen; the
    // size is then 0 x 0.
    if (m_nDisplay < GetSystemDisplayCount()) {
        const QSize size = QGuiApplication::screens()[static_cast<int>(m_nDisplay)]->size();
        width = static_cast<uint32_t>(size.width());
        height = static_cast<uint32_t>(size.height());
    }
}

// ---- the window ---------------------------------------------------------------------

uint32_t KvDisplayEx::GetColumnCount(uint32_t channels) {
    // For 5 channels, sqrt is about 2.24 and the ceiling gives 3 columns. For 0 channels the
    // result 0 is raised to 1.
    return std::max(1u, static_cast<uint32_t>(std::ceil(std::sqrt(double(channels)))));
}

uint32_t KvDisplayEx::GetRowCount(uint32_t channels) {
    const uint32_t columns = GetColumnCount(channels);
    // This is ceiling division; 5 channels in 3 columns give (5 + 2) / 3 = 2 rows.
    return std::max(1u, (channels + columns - 1) / columns);
}

KvResult KvDisplayEx::CreateDisplayWindow(const KvString& title, int x, int y, int width,
                                          int height, uint32_t columns, uint32_t rows,
                                          bool fullScreen, bool maximized) {
    // qobject_cast checks for a QApplication, not just a QGuiApplication, because the window is a
    // widget.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return KV_ERROR("The display needs a running Qt application", KvCode::WRONG_STATE);
    }
    if (m_pWindow) {
        return KV_ERROR("The display window is open already", KvCode::WRONG_STATE);
    }
    // The product is taken in 64 bits, so huge column and row counts cannot wrap around to a value
    // below MAX_PANES.
    if (columns == 0 || rows == 0 || uint64_t{columns} * rows > MAX_PANES) {
        return KV_ERROR(KvString::Format("A display window holds 1 to %u panes, not %u x %u",
                                         MAX_PANES, columns, rows),
                        KvCode::INVALID_ARGUMENT);
    }
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty()) {
        return KV_ERROR("The window system has no display", KvCode::NOT_SUPPORTED);
    }
    // A display index past the current screen count falls back to the first screen.
    QScreen* screen = screens[m_nDisplay < screens.size() ? static_cast<int>(m_nDisplay) : 0];

    auto* window = new KvDisplayWindow(columns, rows);
    window->setWindowTitle(QString::fromStdString(title.str()));
    window->setScreen(screen);
    const QSize area(width > 0 ? width : DEFAULT_WIDTH, height > 0 ? height : DEFAULT_HEIGHT);
    // The requested size is the panes' area; the window's ChromeSize is added to it to size the
    // whole window.
    window->resize(area + window->ChromeSize());
    // Both coordinates must be given, and they count from the chosen screen's top-left corner.
    // Otherwise the window is centred in the screen's available area.
    if (x != DEFAULT_POSITION && y != DEFAULT_POSITION) {
        window->move(screen->geometry().topLeft() + QPoint(x, y));
    } else {
        QRect placed(QPoint(), window->size());
        placed.moveCenter(screen->availableGeometry().center());
        window->move(placed.topLeft());
    }
    // Using window as the connections' context cuts them when the window is deleted, so the
    // lambdas never run after the window is gone.
    QObject::connect(window, &KvDisplayWindow::closing, window, [this] { OnWindowClosing(); });
    QObject::connect(window, &KvDisplayWindow::histogramToggled, window, [this](bool shown) {
        // The toggle is kept in m_bHistogram so that channels made later start with it too.
        m_bHistogram = shown;
        for (auto& [id, channel] : m_Channels) {
            channel->SetHistogram(shown);
        }
    });
    m_pWindow = window;
    if (fullScreen) {
        window->setGeometry(screen->geometry());
        window->showFullScreen();
    } else if (maximized) {
        window->showMaximized();
    } else {
        window->show();
    }
    return KvCode::OK;
}

void KvDisplayEx::StopChannels() {
    for (auto& [id, channel] : m_Channels) {
        channel->Stop();
    }
}

void KvDisplayEx::CloseDisplayWindow() {
    if (!m_pWindow) {
        return;
    }
    // Channels stop before the delete because their threads post to the window's panes.
    StopChannels();
    KvDisplayWindow* window = m_pWindow;
    m_pWindow = nullptr;
    delete window;
}

// The user closed the window: it goes once its close has been handled.
void KvDisplayEx::OnWindowClosing() {
    if (!m_pWindow) {
        return;
    }
    StopChannels();
    // deleteLater is used because this runs inside the window's own close handling, whose signal
    // is still being emitted. Clearing m_pWindow makes IsDisplayWindowOpen false at once.
    m_pWindow->deleteLater();
    m_pWindow = nullptr;
}

bool KvDisplayEx::IsDisplayWindowOpen() const {
    return m_pWindow != nullptr;
}

uint32_t KvDisplayEx::GetPaneCount() const {
    return m_pWindow ? m_pWindow->PaneCount() : 0;
}

KvResult KvDisplayEx::SetVisiblePane(uint32_t channel) {
    KvDisplayPane* pane = PaneFor(channel);
    if (!pane) {
        return GetErrorInfo();
    }
    m_pWindow->SetCurrentPane(pane->Index());
    return KvCode::OK;
}

void KvDisplayEx::BringToFront() {
    if (m_pWindow) {
        // A minimised window is restored first, so raising and activating it make it visible.
        if (m_pWindow->isMinimized()) {
            m_pWindow->showNormal();
        }
        m_pWindow->raise();
        m_pWindow->activateWindow();
    }
}

QWidget* KvDisplayEx::GetWindow() const {
    return m_pWindow;
}

// ---- channels and panes -----------------------------------------------------------------

KvDisplayChannel* KvDisplayEx::Channel(uint32_t channel) const {
    const auto found = m_Channels.find(channel);
    return found != m_Channels.end() ? found->second.get() : nullptr;
}

KvDisplayChannel* KvDisplayEx::MakeChannel(uint32_t channel) {
    // Channels are made only below MAX_PANES, which bounds the map at 64 entries.
    if (channel >= MAX_PANES) {
        KV_ERROR(
            KvString::Format("The display shows channels 0 to %u, not %u", MAX_PANES - 1, channel),
            KvCode::INVALID_ARGUMENT);
        return nullptr;
    }
    // operator[] inserts an empty slot for a new channel number. It is filled with the window-wide
    // colour order and histogram state, so a new channel matches the others.
    auto& slot = m_Channels[channel];
    if (!slot) {
        slot = std::make_unique<KvDisplayChannel>();
        slot->SetRGBOrder(m_bRGB);
        slot->SetHistogram(m_bHistogram);
    }
    return slot.get();
}

// Channel n shows in pane n; a window of one pane shows whichever channel
// uses it, one at a time.
KvDisplayPane* KvDisplayEx::PaneFor(uint32_t channel) {
    if (!m_pWindow) {
        KV_ERROR("The display window is not open", KvCode::WRONG_STATE);
        return nullptr;
    }
    KvDisplayChannel* shown = MakeChannel(channel);
    if (!shown) {
        return nullptr;
    }
    const uint32_t panes = m_pWindow->PaneCount();
    // With one pane every channel maps to pane 0; with more panes, channel n needs pane n. A 2 x 2
    // window therefore rejects channel 4.
    if (panes > 1 && channel >= panes) {
        KV_ERROR(KvString::Format("The display window has no pane for channel %u", channel),
                 KvCode::INVALID_ARGUMENT);
        return nullptr;
    }
    KvDisplayPane* pane = m_pWindow->Pane(panes > 1 ? channel : 0);
    KvDisplayChannel* bound = pane->Channel();
    // A pane bound to a stopped channel may be rebound; only a running channel keeps its pane. So
    // a one-pane window can switch channels between runs.
    if (bound && bound != shown && bound->IsRunning()) {
        KV_ERROR("The display's pane shows another channel", KvCode::WRONG_STATE);
        return nullptr;
    }
    pane->Bind(shown);
    return pane;
}

KvResult KvDisplayEx::OpenChannel(uint32_t channel, KvImageBuffer* queue,
                                  uint32_t conversionFlags) {
    if (!queue) {
        return KV_ERROR("The display needs a buffer queue", KvCode::INVALID_ARGUMENT);
    }
    KvDisplayPane* pane = PaneFor(channel);
    if (!pane) {
        return GetErrorInfo();
    }
    // PaneFor succeeded, so MakeChannel has made this channel and the lookup finds it.
    KvDisplayChannel* shown = Channel(channel);
    shown->SetConversionFlags(conversionFlags);
    // The pane outlives the thread: channels stop before the window goes.
    const KvResult result = shown->Start(*queue, [pane] {
        // The notice runs on the channel's thread. The queued invocation makes the pane take the
        // frame on the event loop's thread instead.
        QMetaObject::invokeMethod(pane, &KvDisplayPane::TakeFrame, Qt::QueuedConnection);
    });
    return result == KvCode::OK ? KvCode::OK : SetErrorInfo(*shown);
}

KvResult KvDisplayEx::CloseChannel(uint32_t channel) {
    KvDisplayChannel* shown = Channel(channel);
    // A channel that has settings but no running thread counts as not shown.
    if (!shown || !shown->IsRunning()) {
        return KV_ERROR(KvString::Format("The display does not show channel %u", channel),
                        KvCode::WRONG_STATE);
    }
    shown->Stop();
    return KvCode::OK;
}

KvResult KvDisplayEx::PauseChannel(uint32_t channel, bool pause) {
    KvDisplayChannel* shown = Channel(channel);
    if (!shown || !shown->IsRunning()) {
        return KV_ERROR(KvString::Format("The display does not show channel %u", channel),
                        KvCode::WRONG_STATE);
    }
    shown->Pause(pause);
    return KvCode::OK;
}

bool KvDisplayEx::IsChannelOpen(uint32_t channel) const {
    const KvDisplayChannel* shown = Channel(channel);
    return shown && shown->IsRunning();
}

bool KvDisplayEx::IsAnyChannelOpen() const {
    for (const auto& [id, channel] : m_Channels) {
        if (channel->IsRunning()) {
            return true;
        }
    }
    return false;
}

KvResult KvDisplayEx::ShowBuffer(uint32_t channel, KvImageBuffer* queue, uint32_t conversionFlags) {
    if (!queue) {
        return KV_ERROR("The display needs a buffer queue", KvCode::INVALID_ARGUMENT);
    }
    if (!PaneFor(channel)) {
        return GetErrorInfo();
    }
    KvReadSlot slot;
    // NEWEST with NO_WAIT takes the latest filled buffer without blocking the event loop. An empty
    // queue fails here, and the queue's own error is recorded.
    if (queue->GetFilledBuffer(KvBufferQueue::FLAG_NEWEST | KvBufferQueue::FLAG_NO_WAIT, 0, slot) !=
        KvCode::OK) {
        return SetErrorInfo(*queue);
    }
    const KvResult result = ShowImage(channel, KvDisplayImageOf(*queue, slot), conversionFlags);
    // The buffer is released only after ShowImage, because the conversion reads its bytes in
    // place; the pane keeps the converted copy.
    queue->ReleaseBuffer(slot.m_nSlot);
    return result;
}

KvResult KvDisplayEx::ShowImage(uint32_t channel, const KvDisplayImage& image,
                                uint32_t conversionFlags) {
    KvDisplayPane* pane = PaneFor(channel);
    if (!pane) {
        return GetErrorInfo();
    }
    KvDisplayChannel* shown = Channel(channel);
    // The flags stay stored on the channel, so they also apply to frames its thread converts
    // later.
    shown->SetConversionFlags(conversionFlags);
    // Present converts on this thread and leaves the frame waiting; the direct TakeFrame call
    // below shows it without a pass through the event loop.
    const KvResult result = shown->Present(image);
    pane->TakeFrame();  // a frame that failed shows its error text
    return result == KvCode::OK ? KvCode::OK : SetErrorInfo(*shown);
}

// ---- conversion ----------------------------------------------------------------------------

KvResult KvDisplayEx::SetRGBFilter(uint32_t channel, const KvRGBFilter* filter) {
    // MakeChannel lets a filter or flags be set before a window opens or before the channel is
    // shown.
    KvDisplayChannel* shown = MakeChannel(channel);
    if (!shown) {
        return GetErrorInfo();
    }
    shown->SetRGBFilter(filter);
    return KvCode::OK;
}

KvResult KvDisplayEx::SetConversionFlags(uint32_t channel, uint32_t conversionFlags) {
    KvDisplayChannel* shown = MakeChannel(channel);
    if (!shown) {
        return GetErrorInfo();
    }
    shown->SetConversionFlags(conversionFlags);
    return KvCode::OK;
}

void KvDisplayEx::SetConversionFlags(uint32_t conversionFlags) {
    // Only channels already made get these flags; a channel made later starts with the default
    // flags.
    for (auto& [id, channel] : m_Channels) {
        channel->SetConversionFlags(conversionFlags);
    }
}

void KvDisplayEx::SetRGBMode(bool rgb) {
    m_bRGB = rgb;
    for (auto& [id, channel] : m_Channels) {
        channel->SetRGBOrder(rgb);
    }
}

// ---- what was shown --------------------------------------------------------------------------

KvPerfMonitor* KvDisplayEx::GetPerformanceMonitor(uint32_t channel) {
    // The channel is created if needed. Channels are never removed from the map, so the returned
    // address stays valid while this object lives.
    KvDisplayChannel* shown = MakeChannel(channel);
    return shown ? &shown->Monitor() : nullptr;
}

uint32_t KvDisplayEx::GetLastImageID(uint32_t channel) const {
    const KvDisplayChannel* shown = Channel(channel);
    return shown ? shown->GetLastImageID() : 0;
}

uint64_t KvDisplayEx::GetLastTimestamp(uint32_t channel) const {
    const KvDisplayChannel* shown = Channel(channel);
    return shown ? shown->GetLastTimestamp() : 0;
}

uint64_t KvDisplayEx::GetSkippedCount(uint32_t channel) const {
    const KvDisplayChannel* shown = Channel(channel);
    return shown ? shown->GetSkippedCount() : 0;
}

bool KvDisplayEx::GetShownImage(uint32_t channel, QImage& image, uint32_t* imageId) const {
    const KvDisplayChannel* shown = Channel(channel);
    if (!m_pWindow || !shown) {
        return false;
    }
    // The panes are searched because a one-pane window shows channel n in pane 0, not in pane n.
    for (uint32_t i = 0; i < m_pWindow->PaneCount(); ++i) {
        const KvDisplayPane* pane = m_pWindow->Pane(i);
        // A pane whose last frame failed to convert holds a null image and reports nothing.
        if (pane->Channel() == shown && !pane->Frame().m_Image.isNull()) {
            image = pane->Frame().m_Image;
            if (imageId) {
                *imageId = pane->Frame().m_nImageID;
            }
            return true;
        }
    }
    return false;
}

#pragma once
// The display window: the frames of data channels, each channel in a pane of
// a grid, converted to colour with the program's conversion flags (Bayer
// interpolation among them) and scaled to fit the pane.
//
// A channel is shown from a buffer queue or one frame at a time. From a
// queue, a thread of the channel's own takes every frame that arrives, keeps
// the newest and converts it only when the pane has taken the previous one;
// the frames it passes over are counted as skipped, never queued. So a busy
// or slow window never holds a buffer the receiver needs: the grab goes on
// at the camera's pace whatever the window does. A pane counts the frames it
// paints in a performance monitor and keeps the id and timestamp of the last.
//
// The window has a live histogram (per colour channel, of the pane last
// clicked) that the user toggles, and shows the value of the pixel under the
// mouse in its status bar. The user may close it; the display then stops
// showing every channel, and IsDisplayWindowOpen tells the program.
//
// Threads: call every operation from the thread that runs the Qt event loop.
// The channels' threads never touch a widget; they post to the window.

#include <climits>
#include <cstdint>
#include <map>
#include <memory>

#include "KvDisplayImage.h"
#include "KvErrorInterface.h"
#include "KvString.h"

class KvDisplayChannel;
class KvDisplayPane;
class KvDisplayWindow;
class KvImageBuffer;
class KvPerfMonitor;
class KvRGBFilter;
class QImage;
class QWidget;

class KvDisplayEx : public KvErrorInterface {
public:
    // A position the window system chooses.
    static constexpr int DEFAULT_POSITION = INT_MIN;
    // The size of the panes' area when the caller gives none (0 or less).
    static constexpr int DEFAULT_WIDTH = 640;
    static constexpr int DEFAULT_HEIGHT = 480;
    // Channels 0 .. MAX_PANES - 1 can be shown, each in the pane of its number.
    static constexpr uint32_t MAX_PANES = 64;
    // Memory types; frames are drawn through Qt's backing store either way.
    static constexpr uint32_t MEMORY_VIDEO = 0;
    static constexpr uint32_t MEMORY_SYSTEM = 1;

    KvDisplayEx();
    // Closes the window (which stops every channel).
    ~KvDisplayEx() override;
    KvDisplayEx(const KvDisplayEx&) = delete;
    KvDisplayEx& operator=(const KvDisplayEx&) = delete;

    // ---- the system's displays (the screens of the window system) ----------
    static uint32_t GetSystemDisplayCount();
    // The display the next window opens on. 18 for an index at or above the
    // count; the choice stays then.
    KvResult SetCurrentSystemDisplay(uint32_t index);
    uint32_t GetCurrentSystemDisplay() const { return m_nDisplay; }
    // Pixels of the current display; 0 x 0 when there is none.
    void GetSystemDisplaySize(uint32_t& width, uint32_t& height) const;

    // ---- the window -----------------------------------------------------------
    // The grid for a number of channels: as square as it gets, rows filled
    // first (1 column x 1 row for 0 or 1 channel, 2 x 1 for 2, 2 x 2 for 3 or 4,
    // 3 x 2 for 5 or 6).
    static uint32_t GetColumnCount(uint32_t channels);
    static uint32_t GetRowCount(uint32_t channels);

    // Opens the window on the current display: the panes' area width x height
    // (0 or less: the default size) at x, y of that display (DEFAULT_POSITION:
    // where the window system puts it), columns x rows panes, full screen or
    // maximised when asked. 28 when a window is open already or no Qt
    // application runs, 18 for no panes or more than MAX_PANES, 26 when the
    // window system has no display.
    KvResult CreateDisplayWindow(const KvString& title, int x, int y, int width, int height,
                                 uint32_t columns = 1, uint32_t rows = 1, bool fullScreen = false,
                                 bool maximized = false);
    // Stops every channel and closes the window; nothing happens without one.
    void CloseDisplayWindow();
    // False once the user closed the window.
    bool IsDisplayWindowOpen() const;
    uint32_t GetPaneCount() const;
    // Makes the channel's pane the current one (framed, and the one whose
    // histogram shows). 28 without a window, 18 for a channel without a pane.
    KvResult SetVisiblePane(uint32_t channel);
    void BringToFront();
    // The window, for screenshots and tests; null while none is open.
    QWidget* GetWindow() const;

    // ---- showing channels -------------------------------------------------------
    // Shows the frames that arrive in the queue until CloseChannel; the queue
    // must live until then. 28 without a window, or while the channel is shown
    // already or its pane shows another; 18 for a null queue or a channel
    // without a pane; 27 when the channel's thread does not start.
    KvResult OpenChannel(uint32_t channel, KvImageBuffer* queue, uint32_t conversionFlags);
    // Stops showing the channel's queue; the last frame stays in the pane.
    KvResult CloseChannel(uint32_t channel);
    // While paused, a channel shown from a queue takes no frames (it gives
    // back the one it holds before this returns), so another taker of the
    // queue, an analysis of the newest frame, gets them. 28 for a channel
    // not shown from a queue.
    KvResult PauseChannel(uint32_t channel, bool pause);
    // The channel is shown from a queue.
    bool IsChannelOpen(uint32_t channel) const;
    bool IsAnyChannelOpen() const;
    // Shows the newest frame of the queue once (taken without waiting and
    // given back). 30 when the queue holds none; otherwise as ShowImage.
    KvResult ShowBuffer(uint32_t channel, KvImageBuffer* queue, uint32_t conversionFlags);
    // Shows one frame, converted on the calling thread. 28 without a window,
    // 18 for a channel without a pane or an empty frame, 25 for a pixel type
    // the toolkit does not know, 26 when it has no conversion to colour, 4
    // when the bytes are fewer than the frame needs.
    KvResult ShowImage(uint32_t channel, const KvDisplayImage& image, uint32_t conversionFlags);

    // ---- conversion -----------------------------------------------------------------
    // The filter is copied (null: none); 18 for a channel past MAX_PANES.
    KvResult SetRGBFilter(uint32_t channel, const KvRGBFilter* filter);
    KvResult SetConversionFlags(uint32_t channel, uint32_t conversionFlags);
    // The same flags for every channel.
    void SetConversionFlags(uint32_t conversionFlags);
    // The colour order the display writes: RGB shows the frames' colours as
    // they are, BGR swaps red and blue (for a source whose order is reversed).
    void SetRGBMode(bool rgb);
    bool GetRGBMode() const { return m_bRGB; }
    void SetMemoryType(uint32_t type) { m_nMemoryType = type; }
    uint32_t GetMemoryType() const { return m_nMemoryType; }

    // ---- what was shown ---------------------------------------------------------------
    // The frames the channel's pane painted (the rate is the display rate);
    // null for a channel past MAX_PANES. It lives as long as this object.
    KvPerfMonitor* GetPerformanceMonitor(uint32_t channel);
    uint32_t GetLastImageID(uint32_t channel) const;
    uint64_t GetLastTimestamp(uint32_t channel) const;
    // Frames the channel passed over because its pane was not ready for them.
    uint64_t GetSkippedCount(uint32_t channel) const;
    // The frame the channel's pane shows, in the frame's own size, and its
    // id; false when it shows none.
    bool GetShownImage(uint32_t channel, QImage& image, uint32_t* imageId = nullptr) const;

private:
    KvDisplayChannel* Channel(uint32_t channel) const;
    KvDisplayChannel* MakeChannel(uint32_t channel);
    // The pane that shows the channel, or null (and the error recorded).
    KvDisplayPane* PaneFor(uint32_t channel);
    void OnWindowClosing();
    void StopChannels();

    uint32_t m_nDisplay = 0;
    bool m_bRGB = true;
    uint32_t m_nMemoryType = MEMORY_VIDEO;
    bool m_bHistogram = false;
    KvDisplayWindow* m_pWindow = nullptr;
    std::map<uint32_t, std::unique_ptr<KvDisplayChannel>> m_Channels;
};

#pragma once
// One channel of the display: its conversion settings, the thread that takes
// its frames from a buffer queue, the frame waiting for its pane, and what
// was shown and skipped.
//
// The thread takes every frame as it arrives and gives back at once the ones
// a newer frame supersedes, so it holds at most one buffer of the queue. It
// converts that newest frame only when the pane has taken the previous one
// and then hands it over (TakeFrame) with a notice to the pane's thread. A
// pane that is slow or held up therefore costs skipped frames, counted
// here, and never a buffer the receiver waits for.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "KvDisplayConverter.h"
#include "KvDisplayFrame.h"
#include "KvDisplayImage.h"
#include "KvErrorInterface.h"
#include "KvPerfMonitor.h"

class KvImageBuffer;
class KvRGBFilter;

class KvDisplayChannel : public KvErrorInterface {
public:
    // Called on the channel's thread each time a frame waits to be taken; it
    // must only post to the pane's thread.
    using Notify = std::function<void()>;

    KvDisplayChannel() = default;
    ~KvDisplayChannel() override;
    KvDisplayChannel(const KvDisplayChannel&) = delete;
    KvDisplayChannel& operator=(const KvDisplayChannel&) = delete;

    // Starts showing the queue's frames: the monitor starts a run. 28 while
    // running, 27 when the thread does not start.
    KvResult Start(KvImageBuffer& queue, Notify notify);
    // Ends the thread (it gives back the buffer it holds); the notice is not
    // called any more once this returns.
    void Stop();
    bool IsRunning() const { return m_Thread.joinable(); }
    // While paused the thread takes no frame; pausing returns once it gives
    // back the one it holds, so another taker of the queue gets the next.
    void Pause(bool pause);

    // Converts one frame on the calling thread and leaves it to be taken.
    KvResult Present(const KvDisplayImage& image);

    void SetConversionFlags(uint32_t flags);
    void SetRGBFilter(const KvRGBFilter* filter);
    void SetRGBOrder(bool rgb);
    void SetHistogram(bool on);

    // The pane's side: swaps the waiting frame into front and keeps front's
    // old image for the next conversion. False when no frame waits.
    bool TakeFrame(KvDisplayFrame& front);
    // A frame painted for the first time.
    void CountShown(const KvDisplayFrame& frame);
    void CountSkipped() { ++m_nSkipped; }

    KvPerfMonitor& Monitor() { return m_Monitor; }
    uint32_t GetLastImageID() const { return m_nLastImageID; }
    uint64_t GetLastTimestamp() const { return m_nLastTimestamp; }
    uint64_t GetSkippedCount() const { return m_nSkipped; }

private:
    void Run(KvImageBuffer& queue);
    bool PaneIsReady() const;
    // Converts and leaves the frame to be taken; a frame that cannot be
    // converted is left as its error text.
    KvResult Convert(const KvDisplayImage& image, KvDisplayConverter& converter);

    mutable std::mutex m_mLock;  // guards the members up to m_Thread
    KvDisplaySettings m_Settings;
    KvDisplayFrame m_Waiting;
    bool m_bWaiting = false;  // m_Waiting is for the pane to take
    QImage m_Spare;           // the image the pane gave back, for reuse

    std::thread m_Thread;
    Notify m_Notify;  // set only while the thread is stopped
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bPause{false};
    // The thread holds no frame because of a pause; guarded by m_mLock.
    bool m_bPaused = false;
    std::condition_variable m_cvPaused;
    KvDisplayConverter m_Converter;  // the calling thread's (Present)
    KvPerfMonitor m_Monitor;
    std::atomic<uint32_t> m_nLastImageID{0};
    std::atomic<uint64_t> m_nLastTimestamp{0};
    std::atomic<uint64_t> m_nSkipped{0};
};

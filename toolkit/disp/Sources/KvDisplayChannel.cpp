/*
 * Runs one display channel's thread, which drains a buffer queue, and hands converted frames to
 * the channel's pane. Run keeps only the newest filled buffer and gives back each older one,
 * counting it as skipped. It converts that buffer only once the pane has taken the previous frame.
 * Convert leaves the result in m_Waiting under m_mLock, and TakeFrame swaps it out and returns the
 * old image as m_Spare for reuse. Stop and Pause work through atomic flags that the thread polls.
 * Pause also waits on m_cvPaused until the thread reports that it holds no buffer.
 */
#include "KvDisplayChannel.h"

#include <chrono>
#include <optional>
#include <system_error>

#include "KvImageBuffer.h"

namespace {
// How long the thread waits for a frame before it looks whether it is to
// stop, and how often it looks whether the pane took the last frame while it
// holds a newer one.
constexpr uint32_t IDLE_WAIT_MS = 50;
// While a frame is held, the thread polls every READY_POLL_MS, so a pane that becomes ready is
// served within about 2 ms and newer frames keep replacing the held one meanwhile.
constexpr uint32_t READY_POLL_MS = 2;
}  // namespace

KvDisplayChannel::~KvDisplayChannel() {
    Stop();
}

KvResult KvDisplayChannel::Start(KvImageBuffer& queue, Notify notify) {
    if (IsRunning()) {
        return KV_ERROR("The channel is shown already", KvCode::WRONG_STATE);
    }
    {
        // A frame left for a pane that went away is nobody's to take.
        std::lock_guard lock(m_mLock);
        // Clearing this lets the first frame of the new run be converted at once; a frame left
        // waiting would keep PaneIsReady false until some pane took it.
        m_Waiting = KvDisplayFrame{};
        m_bWaiting = false;
    }
    m_Notify = std::move(notify);
    m_bStop = false;
    m_bPause = false;
    m_Monitor.Reset();
    m_Monitor.SetContinuousMode(true);
    try {
        // The thread keeps a reference to queue, so the queue must outlive Stop. The notice and
        // the flags are set before the thread exists, so it never sees them half set.
        m_Thread = std::thread([this, &queue] { Run(queue); });
    } catch (const std::system_error& e) {
        // On failure the channel stays not running, with the monitor's run ended and no notice
        // kept.
        m_Monitor.SetContinuousMode(false);
        m_Notify = nullptr;
        return KV_ERROR(KvString::Format("The display thread did not start: %s", e.what()),
                        KvCode::THREAD);
    }
    return KvCode::OK;
}

void KvDisplayChannel::Stop() {
    if (!IsRunning()) {
        return;
    }
    // The thread reads the flag at least once per wait of at most IDLE_WAIT_MS, so join returns
    // after that plus any conversion in progress. The notice is cleared only after join, so the
    // thread never calls an empty function.
    m_bStop = true;
    m_Thread.join();
    m_Notify = nullptr;
    m_Monitor.SetContinuousMode(false);
}

void KvDisplayChannel::Run(KvImageBuffer& queue) {
    KvDisplayConverter converter;
    std::optional<KvReadSlot> held;
    while (!m_bStop) {
        // The held buffer goes back to the queue before m_bPaused is set and signalled, and that
        // signal is what ends Pause's wait.
        if (m_bPause) {
            if (held) {
                queue.ReleaseBuffer(held->m_nSlot);
                held.reset();
            }
            {
                std::lock_guard lock(m_mLock);
                m_bPaused = true;
            }
            m_cvPaused.notify_all();
            std::this_thread::sleep_for(std::chrono::milliseconds(READY_POLL_MS));
            continue;
        }
        KvReadSlot slot;
        // Only the first take blocks; the inner loop then drains every frame already filled
        // without waiting and keeps the last. With three frames filled, two are released and
        // counted as skipped, and the third is held.
        KvResult taken = queue.GetFilledBuffer(0, held ? READY_POLL_MS : IDLE_WAIT_MS, slot);
        while (taken == KvCode::OK) {
            if (held) {
                queue.ReleaseBuffer(held->m_nSlot);
                CountSkipped();
            }
            held = slot;
            taken = queue.GetFilledBuffer(KvBufferQueue::FLAG_NO_WAIT, 0, slot);
        }
        // Only one converted frame waits for the pane at a time. While one waits, the held buffer
        // stays and is superseded by newer ones.
        if (held && PaneIsReady()) {
            const bool converted = Convert(KvDisplayImageOf(queue, *held), converter) == KvCode::OK;
            queue.ReleaseBuffer(held->m_nSlot);
            held.reset();
            // A failed conversion still notifies the pane, so it shows the error text that Convert
            // left, but the frame is counted as skipped.
            if (!converted) {
                CountSkipped();
            }
            m_Notify();
        }
    }
    // On stop the last held buffer is given back, so the queue loses none.
    if (held) {
        queue.ReleaseBuffer(held->m_nSlot);
    }
}

void KvDisplayChannel::Pause(bool pause) {
    std::unique_lock lock(m_mLock);
    // m_bPaused is reset first, so the wait below ends only on a report the thread makes after
    // this call.
    m_bPaused = false;
    m_bPause = pause;
    // The thread looks at least every IDLE_WAIT_MS; a thread that never
    // answers must not hold the window's thread for good.
    if (pause && IsRunning()) {
        // The predicate covers spurious wakeups. After one second the call returns even if the
        // thread has not yet given its buffer back.
        m_cvPaused.wait_for(lock, std::chrono::seconds(1), [this] { return m_bPaused; });
    }
}

bool KvDisplayChannel::PaneIsReady() const {
    std::lock_guard lock(m_mLock);
    return !m_bWaiting;
}

KvResult KvDisplayChannel::Convert(const KvDisplayImage& image, KvDisplayConverter& converter) {
    KvDisplayFrame frame;
    KvDisplaySettings settings;
    {
        std::lock_guard lock(m_mLock);
        // The image the pane returned is reused, so the converter writes into it instead of
        // allocating. The settings are copied, so setters called from the window's thread do not
        // change them during the conversion.
        frame.m_Image = std::move(m_Spare);
        settings = m_Settings;
    }
    const KvResult result = converter.Convert(image, settings, frame);
    // A failed frame carries no image, only the error text and the frame's id and timestamp, so
    // the pane can still tell what arrived.
    if (result != KvCode::OK) {
        SetErrorInfo(converter);
        frame.m_Image = QImage();
        frame.m_sError = QString::fromStdString(converter.GetInfoString().str());
        frame.m_nImageID = image.m_nImageID;
        frame.m_nTimestamp = image.m_nTimestamp;
    }
    std::lock_guard lock(m_mLock);
    m_Waiting = std::move(frame);
    m_bWaiting = true;
    return result;
}

KvResult KvDisplayChannel::Present(const KvDisplayImage& image) {
    // m_Converter belongs to the calling thread and is separate from Run's local converter, so
    // ShowImage and the queue thread never share converter state.
    const KvResult result = Convert(image, m_Converter);
    return result == KvCode::OK ? KvCode::OK : SetErrorInfo(m_Converter);
}

bool KvDisplayChannel::TakeFrame(KvDisplayFrame& front) {
    std::lock_guard lock(m_mLock);
    if (!m_bWaiting) {
        return false;
    }
    // After the swap, m_Waiting holds front's old frame. Its image becomes m_Spare and the rest is
    // reset, so at most one image is recycled.
    std::swap(front, m_Waiting);
    m_Spare = std::move(m_Waiting.m_Image);
    m_Waiting = KvDisplayFrame{};
    m_bWaiting = false;
    return true;
}

void KvDisplayChannel::CountShown(const KvDisplayFrame& frame) {
    m_nLastImageID = frame.m_nImageID;
    m_nLastTimestamp = frame.m_nTimestamp;
    m_Monitor.AddImage(true);
}

void KvDisplayChannel::SetConversionFlags(uint32_t flags) {
    std::lock_guard lock(m_mLock);
    m_Settings.m_nFlags = flags;
}

void KvDisplayChannel::SetRGBFilter(const KvRGBFilter* filter) {
    std::lock_guard lock(m_mLock);
    if (filter) {
        m_Settings.m_Filter = *filter;
    } else {
        m_Settings.m_Filter.reset();
    }
}

void KvDisplayChannel::SetRGBOrder(bool rgb) {
    std::lock_guard lock(m_mLock);
    m_Settings.m_bRGB = rgb;
}

void KvDisplayChannel::SetHistogram(bool on) {
    std::lock_guard lock(m_mLock);
    m_Settings.m_bHistogram = on;
}

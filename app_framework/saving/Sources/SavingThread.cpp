// The saving worker.

#include "SavingThread.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <new>
#include <system_error>
#include <vector>

#include "KvBufferQueue.h"
#include "KvFrameWriter.h"

namespace {
// How long one wait for a frame lasts; a stop ends it at once anyway. The
// worker sleeps in the queue's wait instead of polling it.
constexpr uint32_t FRAME_WAIT_MS = 200;

// Frame files are written by this many writers at once, so that the disk
// has the next frame's write while a writer copies or names its own.
constexpr int FILE_WRITERS = 2;

// A filled buffer the worker holds: given back to the queue once, at the
// latest when the worker is done with the frame (an exception included).
class BufferReturn {
public:
    BufferReturn(KvBufferQueue& queue, uint32_t slot) : m_Queue(queue), m_nSlot(slot) {}
    ~BufferReturn() { GiveBack(); }
    BufferReturn(const BufferReturn&) = delete;
    BufferReturn& operator=(const BufferReturn&) = delete;

    void GiveBack() {
        if (!m_bGivenBack) {
            m_bGivenBack = true;
            m_Queue.ReleaseBuffer(m_nSlot);
        }
    }

private:
    KvBufferQueue& m_Queue;
    uint32_t m_nSlot;
    bool m_bGivenBack = false;
};
// The order frame files take their names in: the order their frames were
// taken from the queue. A frame waits for every frame taken before it to be
// named or to fail; after a failure no later frame is named, so a run that
// fails keeps the frames before the failing one and none after it, whichever
// writer finished first.
class NamingOrder {
public:
    // Waits for the turn of the frame taken as number `taken` (from 0);
    // false when a frame before it failed.
    bool WaitForTurn(uint64_t taken) {
        std::unique_lock lock(m_mTurn);
        m_Turn.wait(lock, [&] { return m_nNext == taken; });
        return !m_bFailed;
    }
    // Ends the turn of the frame whose turn it is.
    void EndTurn(bool named) {
        {
            std::lock_guard lock(m_mTurn);
            ++m_nNext;
            m_bFailed = m_bFailed || !named;
        }
        m_Turn.notify_all();
    }
    bool Failed() const {
        std::lock_guard lock(m_mTurn);
        return m_bFailed;
    }

private:
    mutable std::mutex m_mTurn;
    std::condition_variable m_Turn;
    uint64_t m_nNext = 0;
    bool m_bFailed = false;
};

}  // namespace

SavingThread::SavingThread(KvBufferQueue& queue, const KvFrameFormat& frames,
                           const KvSavingRun& run, KvVideoCompressor* movie,
                           std::function<void(uint32_t)> progress, std::function<void()> finished)
    : m_Queue(queue),
      m_Frames(frames),
      m_Run(run),
      m_pMovie(movie),
      m_Progress(std::move(progress)),
      m_Finished(std::move(finished)),
      m_Thread([this] { Run(); }) {}

SavingThread::~SavingThread() {
    StopThread();
    Wait();
}

void SavingThread::StopThread() {
    m_bStop = true;
    m_Queue.WakeUp();
}

void SavingThread::Wait() {
    if (m_Thread.joinable()) {
        m_Thread.join();
    }
}

KvSavingResult SavingThread::GetResult() const {
    std::lock_guard lock(m_mResult);
    return m_Result;
}

// What the writers of one run share.
struct SavingThread::Shared {
    NamingOrder m_Order;
    std::mutex m_mTaking;  // frames are taken and numbered one at a time
    uint64_t m_nTaken = 0;
    std::mutex m_mResult;  // the result below
    KvSavingResult m_Result;
};

void SavingThread::Run() {
    const uint64_t droppedBefore = m_Queue.GetDroppedCount();
    const bool files = m_Run.m_eFormat == KvSavingFormat::Raw ||
                       m_Run.m_eFormat == KvSavingFormat::Bmp ||
                       m_Run.m_eFormat == KvSavingFormat::Tiff;
    Shared run;
    std::vector<std::thread> others;
    try {
        for (int writer = 1; files && writer < FILE_WRITERS; ++writer) {
            others.emplace_back([this, &run] { WriteFrames(run); });
        }
    } catch (const std::system_error&) {
        // No thread to spare: the writers already started do the run.
    }
    WriteFrames(run);
    for (std::thread& other : others) {
        other.join();
    }
    KvSavingResult& result = run.m_Result;
    result.m_nDropped = m_Queue.GetDroppedCount() - droppedBefore;
    {
        std::lock_guard lock(m_mResult);
        m_Result = std::move(result);
    }
    m_bRunning = false;
    if (m_Finished) {
        m_Finished();
    }
}

void SavingThread::WriteFrames(Shared& run) {
    KvFrameWriter writer(m_Run.m_eFormat, m_Run.m_sLocation, m_Frames, m_Run.m_bRightPad, m_pMovie,
                         m_Run.m_pIdList);
    writer.m_OnLibraryMessage = [&run](const std::string& text) {
        std::lock_guard lock(run.m_mResult);
        run.m_Result.m_Warnings.push_back(text);
    };
    std::string error;
    const KvResult prepared = writer.Prepare(error);
    if (prepared != KvCode::OK) {
        std::lock_guard lock(run.m_mResult);
        run.m_Result.m_nCode = prepared;
        run.m_Result.m_sError = error;
        return;
    }
    while (!m_bStop && !run.m_Order.Failed()) {
        KvReadSlot slot;
        uint64_t number = 0;
        {
            std::lock_guard lock(run.m_mTaking);
            if (m_bStop || (m_Run.m_bFixed && run.m_nTaken >= m_Run.m_nCount)) {
                break;
            }
            if (m_Queue.GetFilledBuffer(0, FRAME_WAIT_MS, slot) != KvCode::OK) {
                continue;  // none yet, or woken to look at the stop request
            }
            number = run.m_nTaken++;
        }
        const auto started = std::chrono::steady_clock::now();
        // The writer gives the buffer back as soon as it has what it needs
        // of the frame (a copy, the bitmap's rows, the encoded file), so the
        // grabber fills it while the disk takes the frame: a run then loses
        // no frame that arrives during a write.
        BufferReturn buffer(m_Queue, slot.m_nSlot);
        bool inTurn = false;
        bool earlierNamed = true;
        const auto mayName = [&] {
            inTurn = true;
            earlierNamed = run.m_Order.WaitForTurn(number);
            return earlierNamed;
        };
        KvResult written = KvCode::OK;
        error.clear();
        try {
            written = writer.Write(
                slot.m_pData, slot.m_Info.GetImageSize(), slot.m_Info.GetImageID(),
                slot.m_Info.GetTimestamp(), error, [&buffer] { buffer.GiveBack(); }, mayName);
        } catch (const std::exception& e) {
            written = KvCode::EXCEPTION;
            error = std::string("Unexpected exception! ") + e.what();
        }
        buffer.GiveBack();
        if (!inTurn) {
            mayName();
        }
        // The frames taken before this one are settled: it is counted, or
        // it is the failure that ends the run, or it follows one.
        const bool named = written == KvCode::OK;
        uint32_t saved = 0;
        {
            std::lock_guard lock(run.m_mResult);
            KvSavingResult& result = run.m_Result;
            result.m_dLongestWriteMs =
                std::max(result.m_dLongestWriteMs, std::chrono::duration<double, std::milli>(
                                                       std::chrono::steady_clock::now() - started)
                                                       .count());
            if (named) {
                saved = ++result.m_nSaved;
            } else if (earlierNamed) {
                result.m_nCode = written;
                result.m_sError = error;
            }
        }
        if (named && m_Run.m_bFixed && m_Progress) {
            m_Progress(saved);
        }
        run.m_Order.EndTurn(named);
    }
    std::lock_guard lock(run.m_mResult);
    run.m_Result.m_nBytes += writer.GetBytesWritten();
}

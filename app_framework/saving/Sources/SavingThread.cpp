// The saving worker.

#include "SavingThread.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <new>
#include <vector>

#include "KvBufferQueue.h"
#include "KvFrameWriter.h"

namespace {
// How long one wait for a frame lasts; a stop ends it at once anyway. The
// worker sleeps in the queue's wait instead of polling it.
constexpr uint32_t FRAME_WAIT_MS = 200;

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

void SavingThread::Run() {
    KvSavingResult result;
    const uint64_t droppedBefore = m_Queue.GetDroppedCount();
    KvFrameWriter writer(m_Run.m_eFormat, m_Run.m_sLocation, m_Frames, m_Run.m_bRightPad, m_pMovie,
                         m_Run.m_pIdList);
    writer.m_OnLibraryMessage = [&result](const std::string& text) {
        result.m_Warnings.push_back(text);
    };
    try {
        result.m_nCode = writer.Prepare(result.m_sError);
        while (result.m_nCode == KvCode::OK && !m_bStop &&
               (!m_Run.m_bFixed || result.m_nSaved < m_Run.m_nCount)) {
            KvReadSlot slot;
            if (m_Queue.GetFilledBuffer(0, FRAME_WAIT_MS, slot) != KvCode::OK) {
                continue;  // none yet, or woken to look at the stop request
            }
            std::string error;
            const auto started = std::chrono::steady_clock::now();
            // The writer gives the buffer back as soon as it has what it
            // needs of the frame (a copy, the bitmap's rows, the encoded
            // file), so the grabber fills it while the disk takes the frame:
            // a run then loses no frame that arrives during a write.
            BufferReturn buffer(m_Queue, slot.m_nSlot);
            const KvResult written =
                writer.Write(slot.m_pData, slot.m_Info.GetImageSize(), slot.m_Info.GetImageID(),
                             slot.m_Info.GetTimestamp(), error, [&buffer] { buffer.GiveBack(); });
            buffer.GiveBack();
            result.m_dLongestWriteMs =
                std::max(result.m_dLongestWriteMs, std::chrono::duration<double, std::milli>(
                                                       std::chrono::steady_clock::now() - started)
                                                       .count());
            if (written != KvCode::OK) {
                result.m_nCode = written;
                result.m_sError = error;
                break;
            }
            ++result.m_nSaved;
            if (m_Run.m_bFixed && m_Progress) {
                m_Progress(result.m_nSaved);
            }
        }
    } catch (const std::exception& e) {
        result.m_nCode = KvCode::EXCEPTION;
        result.m_sError = std::string("Unexpected exception! ") + e.what();
    }
    result.m_nBytes = writer.GetBytesWritten();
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

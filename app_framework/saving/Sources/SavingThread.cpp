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
    // Each frame is copied out of the queue before it is written, so the
    // grabber has the buffer back at once and fills it while the disk takes
    // the copy: a run then loses no frame that arrives during a write.
    std::vector<uint8_t> frame;
    try {
        frame.reserve(m_Queue.GetBufferSize());
    } catch (const std::bad_alloc&) {
        result.m_nCode = KvCode::NO_MEMORY;
        result.m_sError = "Not enough memory for a frame";
    }
    try {
        if (result.m_nCode == KvCode::OK) {
            result.m_nCode = writer.Prepare(result.m_sError);
        }
        while (result.m_nCode == KvCode::OK && !m_bStop &&
               (!m_Run.m_bFixed || result.m_nSaved < m_Run.m_nCount)) {
            KvReadSlot slot;
            if (m_Queue.GetFilledBuffer(0, FRAME_WAIT_MS, slot) != KvCode::OK) {
                continue;  // none yet, or woken to look at the stop request
            }
            std::string error;
            const auto started = std::chrono::steady_clock::now();
            const auto* bytes = static_cast<const uint8_t*>(slot.m_pData);
            frame.assign(bytes, bytes + slot.m_Info.GetImageSize());
            const uint32_t imageID = slot.m_Info.GetImageID();
            const uint64_t timestamp = slot.m_Info.GetTimestamp();
            m_Queue.ReleaseBuffer(slot.m_nSlot);
            const KvResult written =
                writer.Write(frame.data(), frame.size(), imageID, timestamp, error);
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

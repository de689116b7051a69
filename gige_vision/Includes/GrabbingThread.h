#pragma once
// The worker that grabs a channel continuously into a buffer queue for a
// device object (KvGigEVisionDevice), between its StartGrabbing and
// StopGrabbing.
//
// Three manual-reset events are the whole hand-over with the application:
//   running  set by StartGrabbing, reset by StopGrabbing (or by the thread
//            when its first grab fails);
//   idle     set by the thread whenever it stops grabbing;
//   started  set by the thread once the first grab of a run returned, whose
//            result GetFirstResult then holds.
// The first grab of a run waits for nothing and flushes; after a good grab
// the next one neither waits nor flushes (the queue's buffers are armed back
// to back); after a failed one the next flushes and restarts the camera.

#include <atomic>
#include <cstdint>
#include <thread>

#include "KvBufferQueue.h"
#include "KvChannel.h"
#include "KvErrorInterface.h"
#include "KvEvent.h"
#include "KvObject.h"
#include "KvThread.h"

namespace KvGrabFlag {
// Do not wait for the image; its result event reports completion.
inline constexpr uint32_t NO_WAIT = 0x10000;
// Do not flush the channel (raw grab) nor reset the queue (queue grab).
inline constexpr uint32_t NO_FLUSH = 0x20000;
// Read out a recording: the Readout acquisition modes are used.
inline constexpr uint32_t READOUT = 0x80000;
// A queue status of 30 or 39 does not abort the pending receive.
inline constexpr uint32_t KEEP_RECEIVE = 0x100000;
// StartGrabbing only: grabs only receive and never start the camera.
inline constexpr uint32_t PASSIVE = 0x200000;
}  // namespace KvGrabFlag

template <class Device>
class KvGrabbingThread : public KvThread, public KvErrorInterface, public KvObject {
public:
    KvGrabbingThread(const KvChannel& channel, Device& device, std::atomic<uint32_t>* grabFlags,
                     std::atomic<bool>* acquiring)
        : KvThread(KvThreadPriority::NORMAL),
          m_Channel(channel),
          m_Device(device),
          m_pGrabFlags(grabFlags),
          m_pAcquiring(acquiring) {}

    ~KvGrabbingThread() override {
        RequestStop();
        Stop();
    }

    // Starts a run into queue with the flags of its first grab and waits
    // until that grab returned; its result is the answer.
    KvResult Begin(KvBufferQueue& queue, uint32_t firstFlags) {
        m_pQueue = &queue;
        m_nNextFlags = firstFlags;
        m_bFirstGrabPending = true;
        m_nFirstResult = KvCode::OK;
        m_evIdle.Reset();
        m_evStarted.Reset();
        m_evRunning.Signal();
        m_evStarted.WaitUntilSignaled();
        return m_nFirstResult;
    }
    // StopGrabbing's side: the thread finishes the grab it is in and goes idle.
    void EndRun() { m_evRunning.Reset(); }
    KvResult WaitForIdle(uint32_t timeoutMs) { return m_evIdle.WaitUntilSignaled(timeoutMs); }
    void DropQueue() { m_pQueue = nullptr; }
    KvBufferQueue* GetQueue() const { return m_pQueue; }

    bool IsGrabbing() const { return m_evRunning.IsSignaled(); }
    // True on the thread's own grabs (they may grab while it runs).
    bool IsCurrentThread() const { return m_ThreadId.load() == std::this_thread::get_id(); }

protected:
    KvResult Body() override {
        m_ThreadId = std::this_thread::get_id();
        // A higher priority needs privileges; without them the thread runs on.
        SetPriority(KvThreadPriority::TIME_CRITICAL);
        while (!IsStopping()) {
            m_evRunning.WaitUntilSignaled();
            while (m_evRunning.IsSignaled() && !IsStopping()) {
                GrabOnce();
            }
            m_evIdle.Signal();
        }
        return KvCode::OK;
    }

    void OnStop() override { m_evRunning.Signal(); }

private:
    void GrabOnce() {
        KvResult result = KvCode::OK;
        try {
            result = m_Device.Grab(m_Channel, *m_pQueue, m_nNextFlags);
        } catch (const KvErrorInfo& error) {
            result = m_Device.SetErrorInfo(error);
            if (result == KvCode::OK) {
                result = KvCode::EXCEPTION;
            }
        } catch (...) {
            result = m_Device.SetErrorInfo("Unexpected exception", KvCode::EXCEPTION,
                                           "GrabbingThread", __LINE__);
        }
        const bool readout = (m_pGrabFlags->load() & KvGrabFlag::READOUT) != 0;
        if (m_bFirstGrabPending) {
            m_bFirstGrabPending = false;
            m_nFirstResult = result;
            if (result != KvCode::OK) {
                m_evRunning.Reset();  // idle until the next StartGrabbing
            }
            m_evStarted.Signal();
            if (result != KvCode::OK) {
                return;
            }
        }
        if (result != KvCode::OK) {
            m_pAcquiring->store(false);
            m_nNextFlags = KvGrabFlag::NO_WAIT | (readout ? KvGrabFlag::READOUT : 0);
            KvThread::Sleep(10);
        } else {
            m_nNextFlags =
                KvGrabFlag::NO_WAIT | KvGrabFlag::NO_FLUSH | (readout ? KvGrabFlag::READOUT : 0);
        }
    }

    KvChannel m_Channel;
    std::atomic<KvBufferQueue*> m_pQueue{nullptr};
    Device& m_Device;
    std::atomic<uint32_t>* m_pGrabFlags;
    std::atomic<bool>* m_pAcquiring;
    uint32_t m_nNextFlags = 0;
    bool m_bFirstGrabPending = false;
    KvResult m_nFirstResult = KvCode::OK;
    KvEvent m_evRunning{true, false};
    KvEvent m_evIdle{true, true};
    KvEvent m_evStarted{true, false};
    std::atomic<std::thread::id> m_ThreadId{};
};

#pragma once
// What the device object keeps per data channel: its continuous, acquiring
// and recording states, its frame statistics and its grabbing thread.

#include <atomic>
#include <memory>

#include "GrabbingThread.h"
#include "KvChannel.h"
#include "KvPerfMonitor.h"

class KvGigEVisionDevice;

struct KvGigEVisionChannelState {
    KvGigEVisionChannelState(uint32_t id, KvGigEVisionDevice& device)
        : m_Channel(id), m_Device(device) {}

    bool IsGrabbing() const { return m_pThread && m_pThread->IsGrabbing(); }
    // Another thread than the channel's worker wants to grab while it runs.
    bool IsBlockedByWorker() const { return IsGrabbing() && !m_pThread->IsCurrentThread(); }

    KvChannel m_Channel;
    KvGigEVisionDevice& m_Device;
    // The camera runs a continuous acquisition for this channel.
    std::atomic<bool> m_bAcquiring{false};
    // Between StartContinuous and StopContinuous.
    std::atomic<bool> m_bContinuous{false};
    bool m_bRecording = false;
    KvPerfMonitor m_Monitor;
    std::unique_ptr<KvGrabbingThread<KvGigEVisionDevice>> m_pThread;
    // The flags of the last StartGrabbing.
    std::atomic<uint32_t> m_nGrabFlags{0};
};

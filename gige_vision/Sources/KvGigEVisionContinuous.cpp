// Continuous grabbing by a channel's worker thread, continuous mode, software
// triggered acquisitions, in-camera recording and the channels' statistics.
#include <cerrno>

#include "KvGigEVisionDeviceImpl.h"
#include "KvImageBuffer.h"

using namespace GenApi;

namespace {

constexpr const char* NOT_CONNECTED_TO_DEVICE = "Device is not connected to device";
constexpr const char* NOT_CONNECTED = "Device is not connected";
constexpr const char* NO_RECORDING_SLAVE =
    "A slave application cannot trigger the device for recording";
// How often StopGrabbing cancels the worker's pending receive while waiting.
constexpr uint32_t STOP_POLL_MS = 10;

// The state of a channel of the connected device; null, with the failure's
// code, without a connection (recorded with the caller's text) or without
// such a channel.
KvGigEVisionChannelState* ConnectedChannel(KvGigEVisionDeviceImpl& d, const KvChannel& channel,
                                           const char* notConnected, KvResult& result) {
    // A missing channel gives INVALID_ARGUMENT without recording a message; only a lost connection
    // is recorded.
    if (!d.m_Device.IsConnected()) {
        result = d.Fail(notConnected, KvCode::NOT_CONNECTED, __LINE__);
        return nullptr;
    }
    KvGigEVisionChannelState* state = d.Channel(channel);
    result = state ? KvCode::OK : KvCode::INVALID_ARGUMENT;
    return state;
}

// Puts a channel of the connected device into or out of continuous mode.
KvGigEVisionChannelState* SwitchContinuous(KvGigEVisionDeviceImpl& d, const KvChannel& channel,
                                           bool continuous, KvResult& result) {
    // The flag and the monitor change before any camera work, so StartContinuous has already
    // marked the channel when it starts the camera.
    KvGigEVisionChannelState* state = ConnectedChannel(d, channel, NOT_CONNECTED, result);
    if (state) {
        state->m_bContinuous = continuous;
        state->m_Monitor.SetContinuousMode(continuous);
    }
    return state;
}

}  // namespace

// The grabbing channels are collected under the lock and stopped after it is released, since a
// stop can poll for many rounds.
void KvGigEVisionDeviceImpl::StopAllGrabbing() {
    std::vector<KvGigEVisionChannelState*> grabbing;
    {
        std::lock_guard lock(m_mChannels);
        for (const auto& [id, state] : m_Channels) {
            if (state->IsGrabbing()) {
                grabbing.push_back(state.get());
            }
        }
    }
    for (KvGigEVisionChannelState* state : grabbing) {
        // The normal stop is tried first. A lost device or a failed stop falls through to the bare
        // shutdown below.
        if (m_Device.IsConnected() && m_Owner.StopGrabbing(state->m_Channel) == KvCode::OK) {
            continue;
        }
        // A lost device: end the worker's run without touching the camera.
        KvGrabbingThread<KvGigEVisionDevice>& thread = *state->m_pThread;
        thread.EndRun();
        // Each 10 ms timeout cancels the worker's pending receive once more, until the worker
        // reports idle.
        while (thread.WaitForIdle(STOP_POLL_MS) == KvCode::TIMEOUT) {
            m_Device.AbortReceiveData(state->m_Channel);
        }
        thread.DropQueue();
    }
}

// Order: the channel must exist on a connected device and be idle. Its worker is made once and
// kept between runs, and the flags are stored where the worker reads them. The channel is then put
// into continuous mode without starting the camera, and the run begins without waiting.
KvResult KvGigEVisionDevice::StartGrabbing(const KvChannel& channel, KvBufferQueue& queue,
                                           unsigned long flags) {
    KvGigEVisionDeviceImpl& d = *m_pImpl;
    try {
        KvResult result = KvCode::OK;
        KvGigEVisionChannelState* state =
            ConnectedChannel(d, channel, NOT_CONNECTED_TO_DEVICE, result);
        if (!state) {
            return result;
        }
        ClearErrorInfo();
        if (state->IsGrabbing()) {
            return d.Fail("The acquisition is running", KvCode::WRONG_STATE, __LINE__);
        }
        // The thread shares the channel's flags and acquiring state through pointers. If it cannot
        // start it is dropped, so the next call tries again.
        if (!state->m_pThread) {
            state->m_pThread = std::make_unique<KvGrabbingThread<KvGigEVisionDevice>>(
                state->m_Channel, *this, &state->m_nGrabFlags, &state->m_bAcquiring);
            if (const KvResult r = state->m_pThread->Start(); r != KvCode::OK) {
                state->m_pThread.reset();
                return d.Fail("The grabbing thread could not be started", r, __LINE__);
            }
        }
        const auto grabFlags = static_cast<uint32_t>(flags);
        state->m_nGrabFlags = grabFlags;
        // Passive mode is device-wide: Trigger reads it and StopGrabbing clears it.
        if (grabFlags & KvGrabFlag::PASSIVE) {
            d.m_bPassive = true;
        }
        // startCamera is false here, so this only marks the channel continuous; it does not start
        // the camera.
        if (const KvResult r = StartContinuous(channel, false, 0); r != KvCode::OK) {
            return r;
        }
        if (state->m_pThread->Begin(queue, grabFlags | KvGrabFlag::NO_WAIT) != KvCode::OK) {
            // The first grab recorded why it failed.
            const KvResult recorded = GetErrorInfo();
            return recorded != KvCode::OK ? recorded : KvCode::GENERIC;
        }
        // An image buffer is remembered for the device together with the flags, and StopGrabbing
        // clears both.
        if (auto* images = dynamic_cast<KvImageBuffer*>(&queue)) {
            d.m_pImageBuffer = images;
            d.m_nGrabFlags = grabFlags;
        }
        return KvCode::OK;
    } catch (...) {
        return d.Fail("Unexpected exception", KvCode::EXCEPTION, __LINE__);
    }
}

// Clears the device-wide passive, buffer and flag state first. Then it ends the worker's run,
// waits for it to go idle, stops continuous mode and hands the queue back empty.
KvResult KvGigEVisionDevice::StopGrabbing(const KvChannel& channel) {
    KvGigEVisionDeviceImpl& d = *m_pImpl;
    try {
        KvResult result = KvCode::OK;
        KvGigEVisionChannelState* state =
            ConnectedChannel(d, channel, NOT_CONNECTED_TO_DEVICE, result);
        if (!state) {
            return result;
        }
        if (!state->IsGrabbing()) {
            return d.Fail("The acquisition is already stopped", KvCode::WRONG_STATE, __LINE__);
        }
        d.m_pImageBuffer = nullptr;
        d.m_nGrabFlags = 0;
        d.m_bPassive = false;
        KvGrabbingThread<KvGigEVisionDevice>& thread = *state->m_pThread;
        thread.EndRun();
        // The receives still armed are the stop's to cancel, not bad images:
        // the reset lets them come back without counting (and ends a wait of
        // the worker for a free buffer).
        if (KvBufferQueue* queue = thread.GetQueue()) {
            queue->Reset();
        }
        // The worker may sit in a grab waiting for its image: cancel that
        // receive until the worker reports idle.
        while (thread.WaitForIdle(STOP_POLL_MS) == KvCode::TIMEOUT) {
            AbortGrab(channel);
        }
        // With the worker idle, continuous mode is stopped on the camera, and one more abort
        // cancels any receive still pending.
        StopContinuous(channel);
        AbortGrab(channel);
        if (KvBufferQueue* queue = thread.GetQueue()) {
            queue->Reset();
            // Takes the cancelled buffer back now (reading the status moves a
            // completed buffer on), so the queue can be resized at once.
            queue->GetAndClearStatus();
        }
        thread.DropQueue();
        return KvCode::OK;
    } catch (...) {
        return d.Fail("Unexpected exception", KvCode::EXCEPTION, __LINE__);
    }
}

// Records an error but still answers false when the device is not connected. An unknown channel
// answers false without a message.
bool KvGigEVisionDevice::IsGrabbing(const KvChannel& channel) const {
    KvGigEVisionDeviceImpl& d = *m_pImpl;
    if (!d.m_Device.IsConnected()) {
        d.Fail("Device is not connected!", KvCode::WRONG_STATE, __LINE__);
        return false;
    }
    const KvGigEVisionChannelState* state = d.Channel(channel);
    return state && state->IsGrabbing();
}

// The channel is marked continuous even when startCamera is false or the camera part fails; a
// failure only takes the monitor out of continuous mode. The trailing argument is ignored.
KvResult KvGigEVisionDevice::StartContinuous(const KvChannel& channel, bool startCamera, uint32_t) {
    KvGigEVisionDeviceImpl& d = *m_pImpl;
    KvResult result = KvCode::OK;
    KvGigEVisionChannelState* state = SwitchContinuous(d, channel, true, result);
    if (!state || !startCamera) {
        return result;
    }
    const KvResult started = d.Guarded(
        [&] {
            // TLParamsLocked is optional: it is set to 1 only when the device has that node, and
            // the start command is sent only with control of the device.
            if (d.m_ptrTLParamsLocked.IsValid()) {
                d.m_ptrTLParamsLocked->SetValue(1, true);
            }
            if (d.HasControl()) {
                d.ExecuteAcquisitionStart(true);
            }
            return KvCode::OK;
        },
        KV_TRIGGER_FAILED_TEXT);
    if (started != KvCode::OK) {
        state->m_Monitor.SetContinuousMode(false);
    }
    return started;
}

// The result of stopping the camera is not checked. Once the channel exists, the acquiring flag is
// cleared and OK returned.
KvResult KvGigEVisionDevice::StopContinuous(const KvChannel& channel) {
    KvGigEVisionDeviceImpl& d = *m_pImpl;
    KvResult result = KvCode::OK;
    KvGigEVisionChannelState* state = SwitchContinuous(d, channel, false, result);
    if (!state) {
        return result;
    }
    d.SetDriverContinuous(channel, false);
    d.StopDeviceAcquisition();  // recorded; the channel leaves continuous mode anyway
    state->m_bAcquiring = false;
    return KvCode::OK;
}

// Picks the AcquisitionMode from the flags and channel state, sets the frame count for multi-frame
// modes, then starts the acquisition. Examples: READOUT on a non-continuous channel with quantity
// 3 picks MultiFrameReadout with frame count 3. Without READOUT, a continuous channel not yet
// acquiring picks Continuous, and one already acquiring picks an empty mode name.
KvResult KvGigEVisionDevice::Trigger(const KvChannel& channel, unsigned long flags,
                                     unsigned char quantity) {
    KvGigEVisionDeviceImpl& d = *m_pImpl;
    if (!d.m_Device.IsConnected()) {
        return d.Fail(NOT_CONNECTED_TO_DEVICE, KvCode::NOT_CONNECTED, __LINE__);
    }
    if (!d.HasControl()) {
        return d.Fail("Cannot trigger in multicast slave mode", KvCode::WRONG_STATE, __LINE__);
    }
    KvGigEVisionChannelState* state = d.Channel(channel);
    if (!state) {
        return KvCode::INVALID_ARGUMENT;
    }
    // quantity is an unsigned char, so only zero falls outside 1 to 255.
    if (quantity == 0) {
        return d.Fail("Trigger quantity must be between 1 and 255.", KvCode::INVALID_ARGUMENT,
                      __LINE__);
    }
    // In passive mode a trigger is allowed while the worker runs. Otherwise a call from a thread
    // other than the worker is refused, with errno attached.
    if (!d.m_bPassive && state->IsBlockedByWorker()) {
        return SetErrorInfo("Cannot call Grab while worker thread is running",
                            KvCode::WORKER_RUNNING, KV_GEV_SOURCE, __LINE__,
                            static_cast<uint32_t>(errno));
    }
    const bool continuous = state->m_bContinuous;
    const bool acquiring = state->m_bAcquiring;
    const char* mode = "";
    if (flags & KvGrabFlag::READOUT) {
        if (continuous) {
            mode = acquiring ? "" : "ContinuousReadout";
        } else {
            mode = quantity == 1 ? "SingleFrameReadout" : "MultiFrameReadout";
        }
    } else if (continuous && !d.m_bPassive) {
        mode = acquiring ? "" : "Continuous";
    } else {
        // Reached in passive mode whatever the continuous state, and for non-continuous channels:
        // one frame gives SingleFrame, more give MultiFrame.
        mode = quantity == 1 ? "SingleFrame" : "MultiFrame";
    }
    return d.Guarded(
        [&] {
            const std::string name = mode;
            if (name == "MultiFrame" || name == "MultiFrameReadout") {
                if (!d.m_ptrAcquisitionFrameCount.IsValid()) {
                    return d.Fail("The device does not support multi-frame acquisition mode!",
                                  KvCode::WRONG_STATE, __LINE__);
                }
                d.m_ptrAcquisitionFrameCount->SetValue(quantity, true);
            }
            if (const KvResult r = d.SetMode(mode); r != KvCode::OK) {
                return r;
            }
            d.ExecuteAcquisitionStart(continuous);
            return KvCode::OK;
        },
        KV_TRIGGER_FAILED_TEXT);
}

// Checks run in order: connection, channel, no grab running, not already recording, control of the
// device. The recording flag is set only after the mode, the lock and the start command all
// succeed. The trailing argument is ignored.
KvResult KvGigEVisionDevice::StartRecording(const KvChannel& channel, uint32_t) {
    KvGigEVisionDeviceImpl& d = *m_pImpl;
    if (!d.m_Device.IsConnected()) {
        return d.Fail("Device is not connected!", KvCode::WRONG_STATE, __LINE__);
    }
    KvGigEVisionChannelState* state = d.Channel(channel);
    if (!state) {
        return KvCode::INVALID_ARGUMENT;
    }
    if (state->IsGrabbing()) {
        return d.Fail("Cannot record while an acquisition is running!", KvCode::WRONG_STATE,
                      __LINE__);
    }
    if (state->m_bRecording) {
        return d.Fail("Recording is already started!", KvCode::WRONG_STATE, __LINE__);
    }
    if (!d.HasControl()) {
        return d.Fail(NO_RECORDING_SLAVE, KvCode::WRONG_STATE, __LINE__);
    }
    return d.Guarded(
        [&] {
            if (const KvResult r = d.SetMode("ContinuousRecording"); r != KvCode::OK) {
                return r;
            }
            if (d.m_ptrTLParamsLocked.IsValid()) {
                d.m_ptrTLParamsLocked->SetValue(1, true);
            }
            // The start node is executed directly here rather than through
            // ExecuteAcquisitionStart.
            d.m_ptrAcquisitionStart->Execute(true);
            state->m_bRecording = true;
            return KvCode::OK;
        },
        KV_TRIGGER_FAILED_TEXT);
}

// Refuses while a grab runs or without control of the device, and the recording flag stays set in
// those cases.
KvResult KvGigEVisionDevice::StopRecording(const KvChannel& channel) {
    KvGigEVisionDeviceImpl& d = *m_pImpl;
    if (!d.m_Device.IsConnected()) {
        return d.Fail("Device is not connected!", KvCode::WRONG_STATE, __LINE__);
    }
    KvGigEVisionChannelState* state = d.Channel(channel);
    if (!state) {
        return KvCode::INVALID_ARGUMENT;
    }
    if (!state->m_bRecording) {
        return d.Fail("Recording is not started!", KvCode::WRONG_STATE, __LINE__);
    }
    if (state->IsGrabbing()) {
        return d.Fail("Cannot use recording while an acquisition is running!", KvCode::WRONG_STATE,
                      __LINE__);
    }
    if (!d.HasControl()) {
        return d.Fail(NO_RECORDING_SLAVE, KvCode::WRONG_STATE, __LINE__);
    }
    d.StopDeviceAcquisition();  // recorded; the recording ends anyway
    state->m_bRecording = false;
    return KvCode::OK;
}

// No connection check: the flag is read from whatever channel state exists.
bool KvGigEVisionDevice::IsRecording(const KvChannel& channel) const {
    const KvGigEVisionChannelState* state = m_pImpl->Channel(channel);
    return state && state->m_bRecording;
}

// An unknown channel gets one spare monitor shared by all such calls. It is made on first use
// under its own lock and kept with the record.
KvPerfMonitor& KvGigEVisionDevice::GetPerformanceMonitor(const KvChannel& channel) const {
    KvGigEVisionDeviceImpl& d = *m_pImpl;
    if (KvGigEVisionChannelState* state = d.Channel(channel)) {
        return state->m_Monitor;
    }
    std::lock_guard lock(d.m_mSpare);
    if (!d.m_pSpareMonitor) {
        d.m_pSpareMonitor = std::make_unique<KvPerfMonitor>();
    }
    return *d.m_pSpareMonitor;
}

// Single grabs: into a caller's memory, a user buffer or a buffer queue's next
// buffer. A grab on a channel whose camera is not already running starts the
// camera for it, with the receive armed before the camera sends.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "KvBufferQueue.h"
#include "KvGigEVisionDeviceImpl.h"
#include "KvUserBuffer.h"

using namespace GenApi;
namespace P = KvGigEVisionParam;

namespace {

// A GVCP read of the control channel privilege register (0x0A00), sent from
// the stream channel's own socket without asking for an acknowledge: the
// camera answers nothing, but stateful firewalls on the way now let the
// camera's stream packets through to that socket.
constexpr uint8_t OPENING_PACKET[12] = {0x42, 0x00, 0x00, 0x80, 0x00, 0x04,
                                        0x40, 0x00, 0x00, 0x00, 0x0A, 0x00};

constexpr const char* WORKER_RUNNING_TEXT = "Cannot call Grab while worker thread is running";

uint32_t LastSystemError() {
    return static_cast<uint32_t>(errno);
}

}  // namespace

KvGigEVisionChannelState* KvGigEVisionDeviceImpl::Channel(const KvChannel& channel) {
    int64_t count = 0;
    m_Device.GetParameter(KvDeviceParam::DATA_CHANNELS, count);
    if (channel.GetId() >= count) {
        Fail("Invalid channel", KvCode::INVALID_ARGUMENT, __LINE__);
        return nullptr;
    }
    std::lock_guard lock(m_mChannels);
    std::unique_ptr<KvGigEVisionChannelState>& state = m_Channels[channel.GetId()];
    if (!state) {
        state = std::make_unique<KvGigEVisionChannelState>(channel.GetId(), m_Owner);
    }
    return state.get();
}

bool KvGigEVisionDeviceImpl::HasControl() const {
    int64_t control = 0;
    m_Device.GetParameter(KvDeviceParam::CONTROL, control);
    return control != 0;
}

uint32_t KvGigEVisionDeviceImpl::ReceiveFlags() const {
    uint32_t flags = 0;
    if (GetInt(P::BAD_IMAGE_PASSTHROUGH) != 0) {
        flags |= KvDevice::RECEIVE_PASS_BAD_IMAGES;
    }
    if (GetInt(P::IGNORE_MISSING_PACKETS) != 0) {
        flags |= KvDevice::RECEIVE_IGNORE_MISSING_PACKETS;
    }
    return flags;
}

DataReceiverSetting KvGigEVisionDeviceImpl::DefaultReceiverSetting() const {
    DataReceiverSetting setting;
    uint32_t word = 0x4 | 0x10 | 0x20;
    if (GetInt(P::BAD_IMAGE_PASSTHROUGH) != 0) {
        word |= 0x1;
    }
    if (GetInt(P::IGNORE_MISSING_PACKETS) == 0) {
        word |= 0x8;  // ask for lost packets again
    }
    setting.m_nWords[0] = word;
    setting.m_nWords[1] = 0;
    setting.m_nWords[2] = static_cast<uint32_t>(GetInt(P::MAX_PENDING_REQUESTS));
    setting.m_nWords[3] = 0;
    return setting;
}

void KvGigEVisionDeviceImpl::SendOpeningPacket(const KvChannel& channel) {
    m_Device.SendData(channel, OPENING_PACKET, sizeof OPENING_PACKET);
}

void KvGigEVisionDeviceImpl::SetDriverContinuous(const KvChannel& channel, bool enable) {
    uint8_t input[16] = {};
    const uint32_t id = channel.GetId();
    std::memcpy(input, &id, sizeof id);
    input[4] = enable ? 1 : 0;
    m_Device.DeviceIoControl(KvDevice::IOCTL_CONTINUOUS_MODE, input, sizeof input, nullptr, 0);
}

void KvGigEVisionDeviceImpl::ExecuteAcquisitionStart(bool continuous) {
    // Nothing may touch the node map between arming and executing: the flag
    // belongs to the very next access, the one that starts the camera.
    m_pPort->SetContinuousStart(continuous);
    m_ptrAcquisitionStart->Execute(true);
}

KvResult KvGigEVisionDeviceImpl::SetMode(const char* mode) {
    int64_t value = 0;
    if (const KvResult r = m_Owner.GetAcquisitionModeValue(mode, value); r != KvCode::OK) {
        return r;
    }
    m_ptrAcquisitionMode->SetIntValue(value, true);
    return KvCode::OK;
}

KvResult KvGigEVisionDeviceImpl::StopDeviceAcquisition() {
    return Guarded(
        [&] {
            if (HasControl()) {
                m_ptrAcquisitionStop->Execute(true);
            }
            if (m_ptrTLParamsLocked.IsValid()) {
                m_ptrTLParamsLocked->SetValue(0, true);
            }
            return KvCode::OK;
        },
        KV_TRIGGER_FAILED_TEXT);
}

KvResult KvGigEVisionDeviceImpl::StartCameraForGrab(KvGigEVisionChannelState& state, void* buffer,
                                                    uint32_t size, KvResultEvent* event,
                                                    DriverSharedMemory* info, uint32_t flags,
                                                    uint32_t receiveFlags,
                                                    const DataReceiverSetting* setting) {
    const KvChannel& channel = state.m_Channel;
    const bool continuous = state.m_bContinuous.load();
    SendOpeningPacket(channel);
    const char* mode = (flags & KvGrabFlag::READOUT)
                           ? (continuous ? "ContinuousReadout" : "SingleFrameReadout")
                           : (continuous ? "Continuous" : "SingleFrame");
    int64_t modeValue = 0;
    if (const KvResult r = m_Owner.GetAcquisitionModeValue(mode, modeValue); r != KvCode::OK) {
        return r;
    }
    if ((flags & KvGrabFlag::NO_FLUSH) == 0 && m_Device.FlushData(channel) != KvCode::OK) {
        return m_Owner.SetErrorInfo(m_Device);
    }
    if (continuous) {
        SetDriverContinuous(channel, true);
    }
    if (m_Device.ReceiveData(channel, buffer, size, event, info, nullptr, receiveFlags, setting) !=
        KvCode::OK) {
        return m_Owner.SetErrorInfo(m_Device);
    }
    // From here on a receive into the caller's buffer is armed: the callers
    // abort it when the camera cannot be started.
    if (m_ptrTLParamsLocked.IsValid() && m_ptrTLParamsLocked->GetValue() != 0) {
        m_ptrTLParamsLocked->SetValue(0, true);
    }
    const bool control = HasControl();
    if (control) {
        m_ptrAcquisitionMode->SetIntValue(modeValue, true);
    }
    if (continuous && m_ptrTLParamsLocked.IsValid()) {
        m_ptrTLParamsLocked->SetValue(1, true);
    }
    if (control) {
        ExecuteAcquisitionStart(continuous);
    }
    if (continuous) {
        state.m_bAcquiring = true;
    }
    return KvCode::OK;
}

KvResult KvGigEVisionDeviceImpl::RawGrab(const KvChannel& channel, void* buffer, uint32_t size,
                                         KvResultEvent* event, DriverSharedMemory* info,
                                         uint32_t flags, const DataReceiverSetting* setting,
                                         bool countBad) {
    if (!m_Device.IsConnected()) {
        return Fail(KV_NOT_CONNECTED_TEXT, KvCode::WRONG_STATE, __LINE__);
    }
    // Without an event of the caller's the grab must wait: nobody else could
    // learn the result, and the local event dies with this call.
    KvResultEvent local{true, false};
    if (!event) {
        event = &local;
        flags &= ~KvGrabFlag::NO_WAIT;
    }
    event->Reset();
    KvGigEVisionChannelState* state = Channel(channel);
    if (!state) {
        return KvCode::INVALID_ARGUMENT;
    }
    if (!buffer) {
        return Fail("Buffer cannot be NULL!", KvCode::INVALID_ARGUMENT, __LINE__);
    }
    if (size == 0) {
        return Fail("Buffer must be larger that 0 bytes!", KvCode::INVALID_ARGUMENT, __LINE__);
    }
    if (state->IsBlockedByWorker()) {
        return m_Owner.SetErrorInfo(WORKER_RUNNING_TEXT, KvCode::WORKER_RUNNING, KV_GEV_SOURCE,
                                    __LINE__, LastSystemError());
    }
    KvPerfMonitor& monitor = state->m_Monitor;
    const uint64_t badBefore = monitor.GetBadImageCount();
    auto countBadImage = [&] {
        if (countBad && monitor.GetBadImageCount() == badBefore) {
            monitor.AddImage(false);
        }
    };
    const uint32_t receiveFlags = ReceiveFlags();
    DataReceiverSetting own;
    if (!setting) {
        own = DefaultReceiverSetting();
        setting = &own;
    }
    try {
        if (state->m_bAcquiring.load() || m_bPassive.load()) {
            if (m_Device.ReceiveData(channel, buffer, size, event, info, nullptr, receiveFlags,
                                     setting) != KvCode::OK) {
                return m_Owner.SetErrorInfo(m_Device);
            }
        } else if (const KvResult r = StartCameraForGrab(*state, buffer, size, event, info, flags,
                                                         receiveFlags, setting);
                   r != KvCode::OK) {
            return r;
        }
    } catch (const GenICam::GenericException&) {
        m_Device.AbortReceiveData(channel);
        try {
            if (m_ptrTLParamsLocked.IsValid() && m_ptrTLParamsLocked->GetValue() != 0) {
                m_ptrTLParamsLocked->SetValue(0, true);
            }
        } catch (...) {
            // The camera already refused; the first failure is the one to report.
        }
        return RecordException(KV_TRIGGER_FAILED_TEXT);
    } catch (...) {
        m_Device.AbortReceiveData(channel);
        countBadImage();
        return RecordException();
    }
    if ((flags & KvGrabFlag::NO_WAIT) == 0) {
        if (const KvResult r = event->WaitForResult(KV_INFINITE); r != KvCode::OK) {
            countBadImage();
            return m_Owner.SetErrorInfo("Error while grabbing image", r, KV_GEV_SOURCE, __LINE__,
                                        LastSystemError());
        }
    }
    return KvCode::OK;
}

// ---- the grab operations of the device object ------------------------------

KvResult KvGigEVisionDevice::Grab(const KvChannel& channel, void* buffer, uint32_t size,
                                  KvResultEvent* event, DriverSharedMemory* info,
                                  unsigned long flags, DataReceiverSetting* setting) {
    return m_pImpl->RawGrab(channel, buffer, size, event, info, static_cast<uint32_t>(flags),
                            setting, true);
}

KvResult KvGigEVisionDevice::Grab(const KvChannel& channel, KvUserBuffer& buffer,
                                  unsigned long flags) {
    return Grab(channel, buffer.GetData(), static_cast<uint32_t>(buffer.GetSize()),
                &buffer.GetResultEvent(), buffer.GetImageInfo().GetSharedMemory(), flags, nullptr);
}

KvResult KvGigEVisionDevice::Grab(const KvChannel& channel, KvBufferQueue& queue,
                                  unsigned long flags) {
    KvGigEVisionDeviceImpl& d = *m_pImpl;
    auto grabFlags = static_cast<uint32_t>(flags);
    if (!d.m_Device.IsConnected()) {
        return d.Fail(KV_NOT_CONNECTED_TEXT, KvCode::WRONG_STATE, __LINE__);
    }
    KvGigEVisionChannelState* state = d.Channel(channel);
    if (!state) {
        return KvCode::INVALID_ARGUMENT;
    }
    if (state->IsBlockedByWorker()) {
        return SetErrorInfo(WORKER_RUNNING_TEXT, KvCode::WORKER_RUNNING, KV_GEV_SOURCE, __LINE__,
                            LastSystemError());
    }
    // The worker, while the camera runs, arms several buffers back to back,
    // so an image arriving while it is busy still finds a receive; a fresh
    // start of the worker's run first cancels what is left armed from before.
    const bool worker = state->IsGrabbing();
    const bool flush = (grabFlags & KvGrabFlag::NO_FLUSH) == 0;
    if (worker && flush && (grabFlags & KvGrabFlag::KEEP_RECEIVE) == 0) {
        d.m_Device.AbortReceiveData(channel);
    }
    if (flush) {
        queue.Reset();
    }
    const uint32_t maxPending = worker && !flush ? queue.GetPendingAhead() : 1;
    KvWriteSlot slot;
    if (queue.GetNextFreeBuffer(grabFlags & KvBufferQueue::FLAG_MASK, &state->m_Monitor, slot,
                                maxPending) != KvCode::OK) {
        return SetErrorInfo(queue);
    }
    const KvResult status = queue.GetAndClearStatus();
    if (status != KvBufferQueue::STATUS_OK && status != KvBufferQueue::STATUS_DROPPED) {
        SetErrorInfo("", status, KV_GEV_SOURCE, __LINE__);
    }
    // A receive that timed out or was cancelled leaves the camera in doubt:
    // stop it, and let this grab start it afresh with a flush.
    if ((status == KvCode::TIMEOUT || status == KvCode::CANCELLED) && state->m_bContinuous &&
        !d.m_bPassive) {
        const KvResult stopped = d.StopDeviceAcquisition();
        if ((grabFlags & KvGrabFlag::KEEP_RECEIVE) == 0) {
            d.m_Device.AbortReceiveData(channel);
            // The other receives armed ahead came back cancelled by this
            // abort, not by a fault: that is no reason to restart again.
            queue.GetAndClearStatus();
        }
        state->m_bAcquiring = false;
        grabFlags &= ~KvGrabFlag::NO_FLUSH;
        if (stopped != KvCode::OK) {
            slot.m_pEvent->Signal(stopped);
            return stopped;
        }
    }
    const KvResult result = d.RawGrab(channel, slot.m_pData, static_cast<uint32_t>(slot.m_nSize),
                                      slot.m_pEvent, slot.m_pInfo, grabFlags, nullptr, false);
    if (result != KvCode::OK) {
        slot.m_pEvent->Signal(result);
    }
    return result;
}

KvResult KvGigEVisionDevice::AbortGrab(const KvChannel& channel) {
    if (!m_pImpl->m_Device.IsConnected()) {
        return m_pImpl->Fail(KV_NOT_CONNECTED_TEXT, KvCode::WRONG_STATE, __LINE__);
    }
    if (!m_pImpl->Channel(channel)) {
        return KvCode::INVALID_ARGUMENT;
    }
    if (m_pImpl->m_Device.AbortReceiveData(channel) != KvCode::OK) {
        return SetErrorInfo(m_pImpl->m_Device);
    }
    return KvCode::OK;
}

/*
 * Grabs images per data channel from the camera grabber's device, into a buffer queue or a user
 * buffer, and starts and stops the device's acquisition through its acquisition registers. Find
 * creates channel records on first use, and they live until destruction; each one holds
 * continuous, acquiring and recording flags and its own worker thread. A queued grab passes
 * through QueueTarget, then QueueGrab, which takes a write slot from the queue, then RawGrab,
 * which arms a receive, starts the camera if the channel is not acquiring, and waits unless
 * FLAG_NO_WAIT is set. StartGrabbing runs the worker, which repeats QueueGrab until StopWorker
 * clears m_bRunning and aborts its pending receives.
 */
#include "KvCameraGrabbing.h"

#include <atomic>
#include <chrono>
#include <cstring>

#include "KvCameraInterface.h"
#include "KvChannel.h"
#include "KvDevice.h"
#include "KvDeviceRegisters.h"
#include "KvGrabber.h"
#include "KvImageBuffer.h"
#include "KvOurProtocol.h"
#include "KvPerfMonitor.h"
#include "KvPixelType.h"
#include "KvUserBuffer.h"

namespace {

// The worker and StopWorker wait at most this long before they look at the flags again; StopWorker
// aborts the receive again at this rate until the thread is idle.
constexpr auto WORKER_POLL = std::chrono::milliseconds(10);
// Caps channel ids whatever DATA_CHANNELS reports: with a count of 100, only ids 0 to 63 are
// accepted.
constexpr uint32_t MAX_CHANNELS = 64;
constexpr const char* NOT_CONNECTED = "Device is not connected!";
constexpr const char* NOT_CONNECTED_TO_DEVICE = "Device is not connected to device";
constexpr const char* WORKER_RUNNING = "Cannot call Grab while worker thread is running";
constexpr const char* NOT_TRIGGERED = "Could not trigger the device!";

}  // namespace

// The grabbing thread of a channel. Guarded by m_mLock; the thread and the
// caller of StartGrabbing/StopGrabbing meet only through these flags.
struct KvCameraGrabbing::Worker {
    std::thread m_Thread;
    // Set by the thread itself at the start of RunWorker, under m_mLock.
    std::thread::id m_Id;
    std::mutex m_mLock;
    std::condition_variable m_cvChanged;
    // Set by StartGrabbing; cleared by StopWorker, or by the worker itself when its first grab
    // fails.
    bool m_bRunning = false;
    // False only while RunWorker is inside its grab loop; StopWorker keeps aborting receives until
    // this is true again.
    bool m_bIdle = true;
    // Set only by the destructor; RunWorker returns when it sees it.
    bool m_bQuit = false;
    // Handshake: StartGrabbing sets this and blocks; the worker clears it and stores its first
    // QueueGrab result in m_nFirstResult.
    bool m_bFirstPending = false;
    KvResult m_nFirstResult = KvCode::OK;
    // Not owned; StartGrabbing sets it, and StopGrabbing resets the queue and clears it.
    KvImageBuffer* m_pQueue = nullptr;
    uint32_t m_nFlags = 0;  // the flags StartGrabbing was given

    // A grab or trigger from any thread but the worker's own would race the
    // images the worker is taking.
    bool RunsForAnotherThread() {
        std::lock_guard lock(m_mLock);
        return m_bRunning && m_Id != std::this_thread::get_id();
    }
    // True only on the worker thread while its loop runs; QueueGrab uses this to arm several
    // receives ahead.
    bool IsCurrentThread() {
        std::lock_guard lock(m_mLock);
        return m_bRunning && m_Id == std::this_thread::get_id();
    }
};

struct KvCameraGrabbing::Channel {
    uint32_t m_nId = 0;
    // Changed only through SwitchContinuous, which also tells the monitor.
    std::atomic<bool> m_bContinuous{false};
    // Set once a continuous start succeeds; cleared on stop, on restart after a timeout, or on a
    // worker error, so that the next grab starts the camera again.
    std::atomic<bool> m_bAcquiring{false};  // the camera runs for this channel
    std::atomic<bool> m_bRecording{false};
    // Not owned: channel 0 shares the camera's monitor, and other channels point at m_pOwnMonitor.
    KvPerfMonitor* m_pMonitor = nullptr;
    std::unique_ptr<KvPerfMonitor> m_pOwnMonitor;  // channels past 0
    Worker m_Worker;
};

KvCameraGrabbing::KvCameraGrabbing(KvCameraInterface& camera) : m_Camera(camera) {}

KvCameraGrabbing::~KvCameraGrabbing() {
    // Channels are collected under m_mChannels and the lock is released before stopping, because
    // StopGrabbing calls Find, which locks the same non-recursive mutex.
    std::vector<Channel*> channels;
    {
        std::lock_guard lock(m_mChannels);
        for (auto& channel : m_Channels) {
            if (channel) {
                channels.push_back(channel.get());
            }
        }
    }
    for (Channel* channel : channels) {
        Worker& worker = channel->m_Worker;
        // No worker thread was ever started for this channel.
        if (!worker.m_Thread.joinable()) {
            continue;
        }
        // Stopped even when the device went away meanwhile, so that no
        // thread is left waiting for an image.
        bool running = false;
        {
            std::lock_guard lock(worker.m_mLock);
            running = worker.m_bRunning;
        }
        // StopGrabbing needs a connected device; without one, StopWorker alone ends the grab loop.
        if (running && ConnectedDevice()) {
            StopGrabbing(channel->m_nId);
        } else if (running) {
            StopWorker(*channel);
        }
        {
            std::lock_guard lock(worker.m_mLock);
            // m_bQuit wakes the idle wait in RunWorker's outer loop, and join then waits for the
            // thread to return.
            worker.m_bQuit = true;
        }
        worker.m_cvChanged.notify_all();
        worker.m_Thread.join();
    }
}

KvCameraGrabbing::Channel* KvCameraGrabbing::Find(uint32_t id) const {
    // Starts at 1, so if GetParameter leaves it unchanged, only channel 0 is valid.
    int64_t count = 1;
    m_Camera.GetParameter(KvCameraParam::DATA_CHANNELS, count);
    if (id >= std::min<int64_t>(count, MAX_CHANNELS)) {
        KV_SET_ERROR(m_Camera, "Invalid channel", KvCode::INVALID_ARGUMENT);
        return nullptr;
    }
    std::lock_guard lock(m_mChannels);
    // The vector grows to id+1 on demand, and slots stay null until asked for: Find(3) on an empty
    // vector makes 4 slots and fills only slot 3. Channels are held by unique_ptr, so a resize
    // does not move them, and the raw pointers kept by callers and worker threads stay valid.
    if (m_Channels.size() <= id) {
        m_Channels.resize(id + 1);
    }
    if (!m_Channels[id]) {
        auto channel = std::make_unique<Channel>();
        channel->m_nId = id;
        if (id == 0) {
            channel->m_pMonitor = m_Camera.GetPerformanceMonitor();
        } else {
            channel->m_pOwnMonitor = std::make_unique<KvPerfMonitor>();
            channel->m_pMonitor = channel->m_pOwnMonitor.get();
        }
        m_Channels[id] = std::move(channel);
    }
    return m_Channels[id].get();
}

// Null when there is no grabber, no device, or a disconnected device; callers treat all three the
// same way, as not connected.
KvDevice* KvCameraGrabbing::ConnectedDevice() const {
    KvGrabber* grabber = m_Camera.GetGrabber();
    KvDevice* device = grabber ? grabber->GetDevice() : nullptr;
    return device && device->IsConnected() ? device : nullptr;
}

bool KvCameraGrabbing::HasControl(KvDevice& device) const {
    // Starts at 1, so a device whose CONTROL value is left unset counts as controlling; 0 is the
    // slave case that Trigger and recording refuse.
    int64_t control = 1;
    device.GetParameter(KvDeviceParam::CONTROL, control);
    return control != 0;
}

// Maps the committed grabber format onto ReceiveData flags: keeping partial images passes bad
// images on, and no-resend ignores missing packets.
uint32_t KvCameraGrabbing::ReceiveFlags() const {
    const KvGrabberFormat format = m_Camera.GetGrabber()->GetCommittedFormat();
    uint32_t flags = 0;
    if (format.m_bKeepPartialImages) {
        flags |= KvDevice::RECEIVE_PASS_BAD_IMAGES;
    }
    if (format.m_bNoResend) {
        flags |= KvDevice::RECEIVE_IGNORE_MISSING_PACKETS;
    }
    return flags;
}

// Falls back to the camera's own monitor for an invalid id, so a reference is returned even then.
KvPerfMonitor& KvCameraGrabbing::Monitor(uint32_t id) {
    Channel* channel = Find(id);
    return channel ? *channel->m_pMonitor : *m_Camera.GetPerformanceMonitor();
}

// ---- the device's acquisition ----------------------------------------------

KvResult KvCameraGrabbing::SelectSampleLayout(KvDevice& device) {
    if (!KvSpeaksOurProtocol(device, KvDeviceReg::MINOR_VIDEO_SAMPLES)) {
        return KvCode::OK;
    }
    const uint64_t type = m_Camera.GetGrabber()->GetCommittedFormat().m_nPixelType;
    // PACKED is tested before NORMALIZED, so a type with both bits selects the packed layout; a
    // type with neither bit selects low bits.
    const uint32_t layout = (type & KvPixelID::PACKED)       ? KvDeviceReg::VIDEO_SAMPLES_PACKED
                            : (type & KvPixelID::NORMALIZED) ? KvDeviceReg::VIDEO_SAMPLES_NORMALIZED
                                                             : KvDeviceReg::VIDEO_SAMPLES_LOW_BITS;
    return device.WriteRegister(KvDeviceReg::VIDEO_SAMPLES, layout);
}

// Steps run in this order: sample layout, unlock the transport-layer parameters if locked, write
// the mode, relock if lock is set, then start. The first failure skips the rest, and every failure
// is reported as the same REFUSED error.
KvResult KvCameraGrabbing::StartDevice(KvDevice& device, uint32_t mode, bool lock) {
    uint32_t locked = 0;
    KvResult result = SelectSampleLayout(device);
    if (result == KvCode::OK) {
        result = device.ReadRegister(KvAcquisitionReg::TL_PARAMS_LOCKED, &locked);
    }
    // The lock is cleared before MODE is written, and set again afterwards only when the caller
    // asks for it.
    if (result == KvCode::OK && locked != 0) {
        result = device.WriteRegister(KvAcquisitionReg::TL_PARAMS_LOCKED, 0);
    }
    if (result == KvCode::OK) {
        result = device.WriteRegister(KvAcquisitionReg::MODE, mode);
    }
    if (result == KvCode::OK && lock) {
        result = device.WriteRegister(KvAcquisitionReg::TL_PARAMS_LOCKED, 1);
    }
    if (result == KvCode::OK) {
        result = device.WriteRegister(KvAcquisitionReg::START, 1);
    }
    if (result != KvCode::OK) {
        return KV_SET_ERROR(m_Camera, NOT_TRIGGERED, KvCode::REFUSED);
    }
    return KvCode::OK;
}

KvResult KvCameraGrabbing::StopDevice(KvDevice& device) {
    // Without control the device is left alone, and the stop counts as success.
    if (!HasControl(device)) {
        return KvCode::OK;
    }
    // The || short-circuits: if STOP fails, the unlock is not attempted.
    if (device.WriteRegister(KvAcquisitionReg::STOP, 1) != KvCode::OK ||
        device.WriteRegister(KvAcquisitionReg::TL_PARAMS_LOCKED, 0) != KvCode::OK) {
        return KV_SET_ERROR(m_Camera, NOT_TRIGGERED, KvCode::REFUSED);
    }
    return KvCode::OK;
}

void KvCameraGrabbing::SetReceiverContinuous(KvDevice& device, uint32_t channel, bool enable) {
    // The input is the 4 bytes of the channel id in host order, followed by one enable byte; the
    // ioctl's result is not checked.
    uint8_t input[5];
    std::memcpy(input, &channel, sizeof channel);
    input[4] = enable ? 1 : 0;
    device.DeviceIoControl(KvDevice::IOCTL_CONTINUOUS_MODE, input, sizeof input, nullptr, 0);
}

// ---- grabs -------------------------------------------------------------------

KvResult KvCameraGrabbing::QueueTarget(uint32_t id, const KvImageBuffer* buffer,
                                       const char* notConnected, KvResult notConnectedCode,
                                       Channel*& channel) {
    // Checks run in order: connection first, with the caller's text and code, then the channel id,
    // then the buffer.
    if (!ConnectedDevice()) {
        return KV_SET_ERROR(m_Camera, notConnected, notConnectedCode);
    }
    channel = Find(id);
    if (!channel) {
        return KvCode::INVALID_ARGUMENT;
    }
    if (!buffer) {
        return KV_SET_ERROR(m_Camera, "Buffer cannot be NULL!", KvCode::INVALID_ARGUMENT);
    }
    return KvCode::OK;
}

KvResult KvCameraGrabbing::Grab(uint32_t id, KvImageBuffer* buffer, uint32_t flags) {
    Channel* channel = nullptr;
    if (const KvResult result =
            QueueTarget(id, buffer, NOT_CONNECTED, KvCode::WRONG_STATE, channel);
        result != KvCode::OK) {
        return result;
    }
    // While the worker loop runs, only the worker thread itself may grab on this channel.
    if (channel->m_Worker.RunsForAnotherThread()) {
        return KV_SET_ERROR(m_Camera, WORKER_RUNNING, KvCode::WORKER_RUNNING);
    }
    return QueueGrab(*channel, *buffer, flags);
}

KvResult KvCameraGrabbing::Grab(uint32_t id, KvUserBuffer& buffer, uint32_t flags) {
    if (!ConnectedDevice()) {
        return KV_SET_ERROR(m_Camera, NOT_CONNECTED, KvCode::WRONG_STATE);
    }
    Channel* channel = Find(id);
    if (!channel) {
        return KvCode::INVALID_ARGUMENT;
    }
    if (channel->m_Worker.RunsForAnotherThread()) {
        return KV_SET_ERROR(m_Camera, WORKER_RUNNING, KvCode::WORKER_RUNNING);
    }
    // A user buffer skips the queue: its own memory, event and shared info go straight to RawGrab.
    return RawGrab(*channel, buffer.GetData(), buffer.GetSize(), buffer.GetResultEvent(),
                   buffer.GetImageInfo().GetSharedMemory(), flags);
}

KvResult KvCameraGrabbing::QueueGrab(Channel& channel, KvImageBuffer& buffer, uint32_t flags) {
    // Without FLAG_NO_FLUSH the queue is reset before a slot is taken; the worker adds NO_FLUSH
    // after its first success so that received images are kept.
    if ((flags & KvGrabber::FLAG_NO_FLUSH) == 0) {
        buffer.Reset();
    }
    uint32_t queueFlags = flags & KvBufferQueue::FLAG_MASK;
    if (m_Camera.GetGrabber()->GetCommittedFormat().m_bKeepPartialImages) {
        queueFlags |= KvBufferQueue::FLAG_KEEP_BAD;
    }
    // The worker, once the camera runs, keeps several receives armed, so an
    // image that begins before it took the previous one back still finds one.
    const bool ahead = (flags & KvGrabber::FLAG_NO_FLUSH) && channel.m_bAcquiring &&
                       channel.m_Worker.IsCurrentThread();
    KvWriteSlot slot;
    // With ahead, GetPendingAhead slots are requested instead of 1.
    if (buffer.GetNextFreeBuffer(queueFlags, channel.m_pMonitor, slot,
                                 ahead ? buffer.GetPendingAhead() : 1) != KvCode::OK) {
        return m_Camera.SetErrorInfo(buffer);
    }
    // The status of earlier images is read and cleared on every grab; anything but OK or DROPPED
    // is recorded, but this grab still goes ahead.
    const KvResult status = buffer.GetAndClearStatus();
    if (status != KvBufferQueue::STATUS_OK && status != KvBufferQueue::STATUS_DROPPED) {
        KV_SET_ERROR(m_Camera, KvString::Format("An earlier image failed (code %d)", status),
                     status);
    }
    // A continuous channel whose last image timed out or was cancelled starts
    // the camera afresh.
    KvDevice* device = ConnectedDevice();
    // For example, the worker's previous image timed out: the camera is stopped, the receives are
    // aborted, m_bAcquiring is cleared and NO_FLUSH is dropped, so RawGrab below flushes and
    // starts the camera again.
    if ((status == KvCode::TIMEOUT || status == KvCode::CANCELLED) && channel.m_bContinuous &&
        channel.m_bAcquiring && device) {
        const KvResult stopped = StopDevice(*device);
        device->AbortReceiveData(KvChannel(channel.m_nId));
        // The other receives armed ahead came back cancelled by this abort,
        // not by a fault: that is no reason to restart again.
        buffer.GetAndClearStatus();
        channel.m_bAcquiring = false;
        flags &= ~KvGrabber::FLAG_NO_FLUSH;
        if (stopped != KvCode::OK) {
            // The slot's event gets the error, so a waiter on this slot is not left waiting.
            slot.m_pEvent->Signal(stopped);
            return stopped;
        }
    }
    const KvResult result =
        RawGrab(channel, slot.m_pData, slot.m_nSize, *slot.m_pEvent, slot.m_pInfo, flags);
    // Only an event that is not yet signalled gets the error, so a result already on the slot is
    // not overwritten.
    if (result != KvCode::OK && !slot.m_pEvent->IsSignaled()) {
        slot.m_pEvent->Signal(result);
    }
    return result;
}

KvResult KvCameraGrabbing::RawGrab(Channel& channel, void* data, size_t size, KvResultEvent& event,
                                   DriverSharedMemory* info, uint32_t flags) {
    KvDevice* device = ConnectedDevice();
    if (!device) {
        return KV_SET_ERROR(m_Camera, NOT_CONNECTED, KvCode::WRONG_STATE);
    }
    // The size must fit ReceiveData's uint32_t length: a 5 GiB buffer is rejected rather than
    // truncated.
    if (!data || size == 0 || size > UINT32_MAX) {
        return KV_SET_ERROR(m_Camera, "The buffer has no room for an image",
                            KvCode::INVALID_ARGUMENT);
    }
    event.Reset();
    const KvChannel id(channel.m_nId);
    // If the bad-image count has not moved by the time a wait fails, the failure is counted once
    // below, and an image the monitor already counted is not counted twice.
    const uint64_t badBefore = channel.m_pMonitor->GetBadImageCount();
    const uint32_t receiveFlags = ReceiveFlags();
    const auto receive = [&] {
        if (device->ReceiveData(id, data, static_cast<uint32_t>(size), &event, info, nullptr,
                                receiveFlags) != KvCode::OK) {
            return m_Camera.SetErrorInfo(*device);
        }
        return KvCode::OK;
    };

    // A continuous channel whose camera already runs only needs a receive armed.
    if (channel.m_bAcquiring) {
        if (const KvResult result = receive(); result != KvCode::OK) {
            return result;
        }
    } else {
        // The receive is armed before the camera starts, so the first image
        // finds it.
        const bool continuous = channel.m_bContinuous;
        // A recording grab reads frames out of the camera's memory instead of taking new ones, in
        // the same single or continuous form.
        uint32_t mode = continuous ? KvAcquisitionReg::CONTINUOUS : KvAcquisitionReg::SINGLE_FRAME;
        if (flags & KvGrabber::FLAG_GRAB_RECORDING) {
            mode = continuous ? KvAcquisitionReg::CONTINUOUS_READOUT
                              : KvAcquisitionReg::SINGLE_FRAME_READOUT;
        }
        if ((flags & KvGrabber::FLAG_NO_FLUSH) == 0) {
            device->FlushData(id);
        }
        // The receiver enters continuous mode before the receive is armed.
        if (continuous) {
            SetReceiverContinuous(*device, channel.m_nId, true);
        }
        if (const KvResult result = receive(); result != KvCode::OK) {
            return result;
        }
        // Without control the receive is armed but the camera is not started; images arrive only
        // if the controlling application starts it.
        if (HasControl(*device)) {
            if (const KvResult result = StartDevice(*device, mode, continuous);
                result != KvCode::OK) {
                // The armed receive is aborted, so it does not linger after a failed start.
                device->AbortReceiveData(id);
                return result;
            }
        }
        // A single-frame start leaves m_bAcquiring false, so each single grab starts the camera
        // again.
        if (continuous) {
            channel.m_bAcquiring = true;
        }
    }
    // With FLAG_NO_WAIT the call returns once armed, and the result arrives later on event; the
    // worker grabs this way.
    if (flags & KvGrabber::FLAG_NO_WAIT) {
        return KvCode::OK;
    }
    const KvResult result = event.WaitForResult();
    if (result != KvCode::OK) {
        if (channel.m_pMonitor->GetBadImageCount() == badBefore) {
            channel.m_pMonitor->AddImage(false);
        }
        return KV_SET_ERROR(m_Camera, "Error while grabbing image", result);
    }
    return KvCode::OK;
}

KvResult KvCameraGrabbing::AbortGrab(uint32_t id) {
    KvDevice* device = ConnectedDevice();
    if (!device) {
        return KV_SET_ERROR(m_Camera, NOT_CONNECTED, KvCode::WRONG_STATE);
    }
    if (!Find(id)) {
        return KvCode::INVALID_ARGUMENT;
    }
    if (device->AbortReceiveData(KvChannel(id)) != KvCode::OK) {
        return m_Camera.SetErrorInfo(*device);
    }
    return KvCode::OK;
}

// ---- continuous mode and triggers -----------------------------------------------

KvCameraGrabbing::Channel* KvCameraGrabbing::SwitchContinuous(uint32_t id, bool continuous,
                                                              KvResult& result) {
    if (!ConnectedDevice()) {
        result = KV_SET_ERROR(m_Camera, "Device is not connected", KvCode::NOT_CONNECTED);
        return nullptr;
    }
    Channel* channel = Find(id);
    if (!channel) {
        result = KvCode::INVALID_ARGUMENT;
        return nullptr;
    }
    // Only flags change here: StartContinuous starts nothing, and the next grab or Trigger starts
    // the camera.
    channel->m_bContinuous = continuous;
    channel->m_pMonitor->SetContinuousMode(continuous);
    result = KvCode::OK;
    return channel;
}

KvResult KvCameraGrabbing::StartContinuous(uint32_t id) {
    KvResult result = KvCode::OK;
    SwitchContinuous(id, true, result);
    return result;
}

KvResult KvCameraGrabbing::StopContinuous(uint32_t id) {
    KvResult result = KvCode::OK;
    Channel* channel = SwitchContinuous(id, false, result);
    if (!channel) {
        return result;
    }
    // Without a device only the flags are cleared.
    if (KvDevice* device = ConnectedDevice()) {
        SetReceiverContinuous(*device, id, false);
        StopDevice(*device);  // recorded; the channel leaves continuous mode anyway
    }
    channel->m_bAcquiring = false;
    return KvCode::OK;
}

KvResult KvCameraGrabbing::Trigger(uint32_t id) {
    KvDevice* device = ConnectedDevice();
    if (!device) {
        return KV_SET_ERROR(m_Camera, NOT_CONNECTED_TO_DEVICE, KvCode::NOT_CONNECTED);
    }
    if (!HasControl(*device)) {
        return KV_SET_ERROR(m_Camera, "Cannot trigger in multicast slave mode",
                            KvCode::WRONG_STATE);
    }
    Channel* channel = Find(id);
    if (!channel) {
        return KvCode::INVALID_ARGUMENT;
    }
    if (channel->m_Worker.RunsForAnotherThread()) {
        return KV_SET_ERROR(m_Camera, WORKER_RUNNING, KvCode::WORKER_RUNNING);
    }
    // A channel that is not continuous gets one single frame per trigger, with the parameters left
    // unlocked.
    if (!channel->m_bContinuous) {
        return StartDevice(*device, KvAcquisitionReg::SINGLE_FRAME, false);
    }
    if (channel->m_bAcquiring) {
        return KV_SET_ERROR(m_Camera, "The camera is already acquiring", KvCode::INVALID_ARGUMENT);
    }
    // A continuous trigger starts the camera and marks the channel acquiring, so later grabs only
    // arm receives.
    const KvResult result = StartDevice(*device, KvAcquisitionReg::CONTINUOUS, true);
    if (result == KvCode::OK) {
        channel->m_bAcquiring = true;
    }
    return result;
}

// ---- the grabbing thread ----------------------------------------------------------

KvResult KvCameraGrabbing::StartGrabbing(uint32_t id, KvImageBuffer* buffer, uint32_t flags) {
    Channel* channel = nullptr;
    if (const KvResult result =
            QueueTarget(id, buffer, NOT_CONNECTED_TO_DEVICE, KvCode::NOT_CONNECTED, channel);
        result != KvCode::OK) {
        return result;
    }
    m_Camera.ClearErrorInfo();
    if (IsGrabbing(id)) {
        return KV_SET_ERROR(m_Camera, "The acquisition is running", KvCode::WRONG_STATE);
    }
    Worker& worker = channel->m_Worker;
    // The thread is made once per channel and reused by later StartGrabbing calls; between runs it
    // sleeps until the destructor joins it.
    if (!worker.m_Thread.joinable()) {
        worker.m_Thread = std::thread([this, channel] { RunWorker(*channel); });
    }
    // Continuous mode is set before the worker runs, so its first grab starts the camera
    // continuously.
    if (const KvResult result = StartContinuous(id); result != KvCode::OK) {
        return result;
    }
    std::unique_lock lock(worker.m_mLock);
    worker.m_pQueue = buffer;
    worker.m_nFlags = flags;
    worker.m_bFirstPending = true;
    worker.m_bRunning = true;
    worker.m_cvChanged.notify_all();
    // Blocks until the worker's first QueueGrab returns, so a failure to start is reported to this
    // caller.
    worker.m_cvChanged.wait(lock, [&] { return !worker.m_bFirstPending; });
    const KvResult result = worker.m_nFirstResult;
    lock.unlock();
    if (result != KvCode::OK) {
        // The channel goes back to idle; the grab's error stays the record.
        KvErrorInfo error;
        // The grab's error is saved before StopContinuous, which can record its own error, and is
        // restored afterwards.
        m_Camera.GetErrorInfo(&error);
        StopContinuous(id);
        m_Camera.SetErrorInfo(error);
    }
    return result;
}

void KvCameraGrabbing::RunWorker(Channel& channel) {
    Worker& worker = channel.m_Worker;
    std::unique_lock lock(worker.m_mLock);
    // Recorded under the lock before the first wait.
    worker.m_Id = std::this_thread::get_id();
    for (;;) {
        worker.m_cvChanged.wait(lock, [&] { return worker.m_bQuit || worker.m_bRunning; });
        if (worker.m_bQuit) {
            return;
        }
        worker.m_bIdle = false;
        // Only the recording bit carries over to later grabs; the caller's other flags apply to
        // the first grab alone.
        const uint32_t readout = worker.m_nFlags & KvGrabber::FLAG_GRAB_RECORDING;
        // The first grab only arms; later grabs wait in the queue for the
        // previous image and keep what was received.
        uint32_t flags = worker.m_nFlags | KvGrabber::FLAG_NO_WAIT;
        while (worker.m_bRunning && !worker.m_bQuit) {
            KvImageBuffer* queue = worker.m_pQueue;
            // The lock is released during the grab, so StopWorker can clear m_bRunning and abort
            // the receive meanwhile.
            lock.unlock();
            const KvResult result = QueueGrab(channel, *queue, flags);
            lock.lock();
            if (worker.m_bFirstPending) {
                worker.m_bFirstPending = false;
                worker.m_nFirstResult = result;
                worker.m_cvChanged.notify_all();
                // A failed first grab ends the loop, and StartGrabbing then takes the channel out
                // of continuous mode.
                if (result != KvCode::OK) {
                    worker.m_bRunning = false;
                    break;
                }
            }
            if (result == KvCode::OK) {
                // After a success, NO_FLUSH keeps received images, and the next grab waits in the
                // queue for the previous image.
                flags = KvGrabber::FLAG_NO_WAIT | KvGrabber::FLAG_NO_FLUSH | readout;
            } else {
                // After a later failure the camera counts as stopped: the next grab flushes and
                // starts it again, after a WORKER_POLL pause unless the loop is stopped first.
                channel.m_bAcquiring = false;
                flags = KvGrabber::FLAG_NO_WAIT | readout;
                worker.m_cvChanged.wait_for(lock, WORKER_POLL,
                                            [&] { return !worker.m_bRunning || worker.m_bQuit; });
            }
        }
        worker.m_bIdle = true;
        // Wakes StopWorker, which waits for m_bIdle.
        worker.m_cvChanged.notify_all();
    }
}

void KvCameraGrabbing::StopWorker(Channel& channel) {
    Worker& worker = channel.m_Worker;
    std::unique_lock lock(worker.m_mLock);
    // The loop checks m_bRunning only between grabs, so a grab that is waiting must also be
    // aborted below.
    worker.m_bRunning = false;
    worker.m_cvChanged.notify_all();
    // The thread may wait for an image: abort the receive until it is idle.
    while (!worker.m_cvChanged.wait_for(lock, WORKER_POLL, [&] { return worker.m_bIdle; })) {
        KvImageBuffer* queue = worker.m_pQueue;
        // Unlocked while aborting, so the worker can relock after its QueueGrab and reach idle.
        lock.unlock();
        if (KvDevice* device = ConnectedDevice()) {
            device->AbortReceiveData(KvChannel(channel.m_nId));
        }
        if (queue) {
            queue->Reset();  // ends a wait for the previous image to complete
        }
        lock.lock();
    }
}

KvResult KvCameraGrabbing::StopGrabbing(uint32_t id) {
    if (!ConnectedDevice()) {
        return KV_SET_ERROR(m_Camera, NOT_CONNECTED_TO_DEVICE, KvCode::NOT_CONNECTED);
    }
    Channel* channel = Find(id);
    if (!channel) {
        return KvCode::INVALID_ARGUMENT;
    }
    if (!IsGrabbing(id)) {
        return KV_SET_ERROR(m_Camera, "The acquisition is already stopped", KvCode::WRONG_STATE);
    }
    // Order: the thread stops first so that it arms nothing new, then continuous mode ends and the
    // camera stops, then any receive left armed is aborted, and last the queue is reset and
    // forgotten.
    StopWorker(*channel);
    StopContinuous(id);
    AbortGrab(id);
    std::lock_guard lock(channel->m_Worker.m_mLock);
    if (channel->m_Worker.m_pQueue) {
        channel->m_Worker.m_pQueue->Reset();
        channel->m_Worker.m_pQueue = nullptr;
    }
    return KvCode::OK;
}

bool KvCameraGrabbing::IsGrabbing(uint32_t id) const {
    if (!ConnectedDevice()) {
        // Records an error, and a disconnected channel reads as not grabbing.
        KV_SET_ERROR(m_Camera, NOT_CONNECTED, KvCode::WRONG_STATE);
        return false;
    }
    Channel* channel = Find(id);
    if (!channel) {
        return false;
    }
    std::lock_guard lock(channel->m_Worker.m_mLock);
    return channel->m_Worker.m_bRunning;
}

// ---- recording in the camera's memory ---------------------------------------------

KvResult KvCameraGrabbing::StartRecording(uint32_t id) {
    KvDevice* device = ConnectedDevice();
    if (!device) {
        return KV_SET_ERROR(m_Camera, NOT_CONNECTED_TO_DEVICE, KvCode::NOT_CONNECTED);
    }
    Channel* channel = Find(id);
    if (!channel) {
        return KvCode::INVALID_ARGUMENT;
    }
    if (IsGrabbing(id)) {
        return KV_SET_ERROR(m_Camera, "Cannot record while an acquisition is running!",
                            KvCode::WRONG_STATE);
    }
    if (channel->m_bRecording) {
        return KV_SET_ERROR(m_Camera, "Recording is already started!", KvCode::WRONG_STATE);
    }
    if (!HasControl(*device)) {
        return KV_SET_ERROR(m_Camera, "A slave application cannot trigger the device for recording",
                            KvCode::WRONG_STATE);
    }
    // The parameters stay locked while recording; StopDevice unlocks them.
    if (const KvResult result = StartDevice(*device, KvAcquisitionReg::CONTINUOUS_RECORDING, true);
        result != KvCode::OK) {
        return result;
    }
    channel->m_bRecording = true;
    return KvCode::OK;
}

KvResult KvCameraGrabbing::StopRecording(uint32_t id) {
    KvDevice* device = ConnectedDevice();
    if (!device) {
        return KV_SET_ERROR(m_Camera, NOT_CONNECTED_TO_DEVICE, KvCode::NOT_CONNECTED);
    }
    Channel* channel = Find(id);
    if (!channel) {
        return KvCode::INVALID_ARGUMENT;
    }
    if (!channel->m_bRecording) {
        return KV_SET_ERROR(m_Camera, "Recording is not started!", KvCode::WRONG_STATE);
    }
    // The recording flag is checked before the grabbing state, so an unstarted recording is
    // reported first.
    if (IsGrabbing(id)) {
        return KV_SET_ERROR(m_Camera, "Cannot use recording while an acquisition is running!",
                            KvCode::WRONG_STATE);
    }
    if (!HasControl(*device)) {
        return KV_SET_ERROR(m_Camera, "A slave application cannot trigger the device for recording",
                            KvCode::WRONG_STATE);
    }
    StopDevice(*device);  // recorded; the recording ends anyway
    channel->m_bRecording = false;
    return KvCode::OK;
}

// Unlike IsGrabbing, the connection is not checked; an invalid id reads as false, with Find's
// error recorded.
bool KvCameraGrabbing::IsRecording(uint32_t id) const {
    Channel* channel = Find(id);
    return channel && channel->m_bRecording;
}

/*
 * Keeps a fixed pool of buffers queued for grabs on channel 0 of a device set from a worker
 * thread, and feeds each finished image into DiagnosticCounts and its identifier tracker. Start
 * builds the pool and resets the counts before launching the thread. Body starts continuous
 * acquisition and loops on a stop event, a token object and the oldest pending buffer's result
 * event until stop fires. Buffers move from m_Free to m_Pending when a grab is accepted and back
 * when accounted. The counts are shared with GetCounts under m_mLock.
 */
#include "DiagnosticThread.h"

#include "DeviceSet.h"
#include "KvCameraInterface.h"
#include "KvChannel.h"
#include "KvDevice.h"
#include "KvGrabber.h"
#include "KvUserBuffer.h"

namespace {

constexpr uint32_t CHANNEL = 0;
// Device parameter 4 (the device's protocol generation) below this makes a
// camera's grabber count several identifiers per image (grabber parameter 32).
constexpr uint32_t DEVICE_PROTOCOL = 4;
constexpr int64_t FIRST_SINGLE_ID_PROTOCOL = 2;
constexpr uint32_t GRABBER_ID_DIVISOR = 32;
// Streams of GigE Vision modes never number an image 0.
constexpr int64_t LAST_MODE_WITH_ID_ZERO = 4;

}  // namespace

// m_Memory is declared before m_User, so it exists when m_User takes its address. Each Buffer sits
// behind a unique_ptr, so the pointers held in m_Free and m_Pending survive growth of m_Buffers.
struct DiagnosticThread::Buffer {
    explicit Buffer(size_t size, uint32_t index)
        : m_Memory(size), m_User(m_Memory.data(), m_Memory.size(), index) {}
    std::vector<uint8_t> m_Memory;
    KvUserBuffer m_User;
};

DiagnosticThread::DiagnosticThread() : KvThread(KvThreadPriority::NORMAL) {}

DiagnosticThread::~DiagnosticThread() {
    Stop();
}

KvResult DiagnosticThread::Start(DeviceSet& set, size_t bufferSize, uint32_t queueSize) {
    if (IsRunning()) {
        return KvCode::WRONG_STATE;
    }
    m_pSet = &set;
    int64_t mode = 0;
    KvDevice* device = set.GetDevice();
    // Without a device, with a failed read, or with a mode at or below LAST_MODE_WITH_ID_ZERO,
    // identifier 0 can still be named missing.
    m_bSkipZero = device &&
                  device->GetParameter(KvDeviceParam::COMMUNICATION_MODE, mode) == KvCode::OK &&
                  mode > LAST_MODE_WITH_ID_ZERO;
    m_Buffers.clear();
    m_Free.clear();
    m_Pending.clear();
    for (uint32_t i = 0; i < queueSize + OUTSTANDING; ++i) {
        m_Buffers.push_back(std::make_unique<Buffer>(bufferSize, i));
        m_Free.push_back(m_Buffers.back().get());
    }
    {
        std::lock_guard lock(m_mLock);
        m_Counts = {};
    }
    m_evStop.Reset();
    SetPriority(KvThreadPriority::TIME_CRITICAL);
    return KvThread::Start();
}

DiagnosticCounts DiagnosticThread::GetCounts() const {
    std::lock_guard lock(m_mLock);
    return m_Counts;
}

KvResult DiagnosticThread::Body() {
    uint32_t divisor = 1;
    int64_t protocol = 0;
    KvDevice* device = m_pSet->GetDevice();
    // Only a camera set whose device reports a protocol below FIRST_SINGLE_ID_PROTOCOL divides
    // identifiers. A failed or non-positive grabber value keeps the divisor at 1.
    if (m_pSet->camera() && device &&
        device->GetParameter(DEVICE_PROTOCOL, protocol) == KvCode::OK &&
        protocol < FIRST_SINGLE_ID_PROTOCOL) {
        int64_t perImage = 1;
        if (m_pSet->GetGrabber()->GetParameter(GRABBER_ID_DIVISOR, perImage) == KvCode::OK &&
            perImage > 0) {
            divisor = static_cast<uint32_t>(perImage);
        }
    }
    {
        std::lock_guard lock(m_mLock);
        m_Ids.Restart(m_bSkipZero, divisor);
    }
    m_pSet->StartContinuous(CHANNEL);
    m_Monitor.SetContinuousMode(true);

    // The first submission goes without FLAG_NO_FLUSH. After a success the next ones add it, and a
    // failure drops it again.
    uint32_t flags = KvGrabber::FLAG_NO_WAIT;
    // A submission that fails gives its token back and is tried again.
    const auto submit = [&] {
        if (Submit(flags) != KvCode::OK) {
            m_Tokens.Release(1);
            flags = KvGrabber::FLAG_NO_WAIT;
        } else {
            flags = KvGrabber::FLAG_NO_FLUSH | KvGrabber::FLAG_NO_WAIT;
        }
    };
    for (;;) {
        std::vector<KvSynchro*> objects{&m_evStop, &m_Tokens};
        if (!m_Pending.empty()) {
            objects.push_back(&m_Pending.front()->m_User.GetResultEvent());
        }
        size_t fired = 0;
        // Index 0 is the stop event, 1 the tokens and 2 the oldest pending result; stop or a
        // failed wait ends the loop. Only the front buffer is watched, so images are accounted in
        // the order they were submitted.
        if (KvWaitForAny(objects, KV_INFINITE, &fired) != KvCode::OK || fired == 0) {
            break;
        }
        if (fired == 1) {
            submit();
            continue;
        }
        // A finished buffer is replaced by a new submission before it is accounted, and it returns
        // to m_Free only in Account, so the replacement comes from another free buffer.
        Buffer* done = m_Pending.front();
        m_Pending.pop_front();
        submit();
        Account(*done);
    }

    m_pSet->StopContinuous(CHANNEL);
    m_Monitor.SetContinuousMode(false);
    if (device) {
        device->AbortReceiveData(KvChannel(CHANNEL));
    }
    // Pending buffers are waited out and returned along with their tokens, but they are never
    // counted.
    while (!m_Pending.empty()) {
        Buffer* buffer = m_Pending.front();
        m_Pending.pop_front();
        buffer->m_User.GetResultEvent().WaitUntilSignaled();
        m_Free.push_back(buffer);
        m_Tokens.Release(1);
    }
    return KvCode::OK;
}

KvResult DiagnosticThread::Submit(uint32_t flags) {
    // An empty free list waits a millisecond and fails, so the caller gives its token back.
    if (m_Free.empty()) {
        Sleep(1);
        return KvCode::MISSING_FEATURE;
    }
    Buffer* buffer = m_Free.front();
    buffer->m_User.Reset();
    if (const KvResult result = m_pSet->Grab(CHANNEL, buffer->m_User, flags);
        result != KvCode::OK) {
        // A device that refuses at once is not asked again in a tight loop.
        Sleep(1);
        return result;
    }
    // A buffer leaves m_Free only after Grab accepts it; on failure it stays at the front for the
    // next try.
    m_Free.pop_front();
    m_Pending.push_back(buffer);
    return KvCode::OK;
}

void DiagnosticThread::Account(Buffer& buffer) {
    const KvResult result = buffer.m_User.GetResultEvent().GetResult();
    m_Monitor.AddImage(result == KvCode::OK);
    {
        std::lock_guard lock(m_mLock);
        m_Counts.AddImage(result, buffer.m_User.GetImageInfo());
        m_Ids.Next(buffer.m_User.GetImageInfo().GetImageID(), m_Counts.m_Missing);
    }
    m_Free.push_back(&buffer);
}

// Grabbing: a fresh image, or the one started ahead of time while it is young
// enough, and the callbacks that run it.
#include <chrono>
#include <cmath>
#include <limits>

#include "HFGCallbacks.h"
#include "HFGHostCall.h"
#include "HFGInstance.h"
#include "KvCameraInterface.h"
#include "KvImageBuffer.h"

namespace {

constexpr const char* GRAB_IMG_CALL = "GrabImg( aProcID, aFGInstance, aImage, aNumImage )";
constexpr const char* FG_GRAB_CALL = "FGGrab( aProcID, aFGInstance, aImage, aNumImage )";

struct StartTime {
    int64_t m_nSeconds;
    uint16_t m_nMilliseconds;
};

// Seconds and milliseconds of a clock no setting of the date can move.
StartTime Now() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
    return {ms / 1000, static_cast<uint16_t>(ms % 1000)};
}

HFGInstance* InstanceOf(FGInstance* request) {
    return request ? static_cast<HFGInstance*>(request->m_pPrivate) : nullptr;
}

HError GrabImages(HProc proc, FGInstance* request, Himage* images, int32_t* count,
                  const char* call) {
    HFGInstance* instance = InstanceOf(request);
    int32_t made = 0;
    const HError error = instance && images && count
                             ? instance->GrabFrame(proc, *request, images, made)
                             : H_ERR_FG_GRAB;
    // The flag tells about this call only: a failed asynchronous grab must
    // not turn the next synchronous one into an asynchronous one.
    if (request) {
        request->m_bAsyncGrab = false;
    }
    if (error != H_OK) {
        return HFGReportFailure(call, error, __LINE__, __FILE_NAME__);
    }
    *count = made;
    return H_OK;
}

}  // namespace

void HFGInstance::SetMaxDelay(double maxDelay) {
    const double rounded = std::trunc(maxDelay + 0.5);
    if (!(rounded > 0)) {
        m_nMaxDelay = 0;
    } else if (rounded >= std::numeric_limits<uint32_t>::max()) {
        m_nMaxDelay = std::numeric_limits<uint32_t>::max();
    } else {
        m_nMaxDelay = static_cast<uint32_t>(rounded);
    }
}

void HFGInstance::StartNextGrab(uint32_t flags) {
    // Its own result is not looked at: a grab that did not start leaves no
    // image, and taking it fails in its time.
    m_pCamera->Grab(0, m_ImageBuffers[m_nCurrentBuffer].get(), flags | KvGrabber::FLAG_NO_WAIT);
    const StartTime now = Now();
    m_nGrabStartSeconds = now.m_nSeconds;
    m_nGrabStartMilliseconds = now.m_nMilliseconds;
    m_bGrabPending = true;
}

void HFGInstance::StartGrab() {
    if (m_bGrabPending) {
        m_bGrabPending = false;
        EndPendingGrab();
    }
    StartNextGrab(0);
}

KvResult HFGInstance::TakeImage(KvReadSlot& slot) {
    // The newest image: one a dropped earlier grab left in the queue is older
    // than the one asked for. The device's receive ends only with an image,
    // so the wait is bounded here, by the device entry's request time-out.
    return m_ImageBuffers[m_nCurrentBuffer]->GetFilledBuffer(KvBufferQueue::FLAG_NEWEST,
                                                             m_nImageWaitMs, slot);
}

void HFGInstance::EndPendingGrab() {
    // A dropped grab still has a receive armed, and the next grab queues
    // behind it: it either brings its image, which is thrown away, or is
    // cancelled.
    KvReadSlot slot;
    if (TakeImage(slot) == KvCode::OK) {
        m_ImageBuffers[m_nCurrentBuffer]->ReleaseBuffer(slot.m_nSlot);
    } else {
        m_pCamera->AbortGrab(0);
    }
}

HError HFGInstance::GrabFrame(HProc proc, FGInstance& request, Himage* images, int32_t& count) {
    bool fresh = true;
    if (m_bGrabPending) {
        m_bGrabPending = false;
        if (request.m_bAsyncGrab) {
            const StartTime now = Now();
            const int64_t elapsed = (now.m_nSeconds - m_nGrabStartSeconds) * 1000 +
                                    (int64_t{now.m_nMilliseconds} - m_nGrabStartMilliseconds);
            // A delay of 0 counts every pending grab as too old.
            fresh = m_nMaxDelay == 0 || elapsed > int64_t{m_nMaxDelay};
        }
        if (fresh) {
            EndPendingGrab();
        }
    }
    KvImageBuffer& buffer = *m_ImageBuffers[m_nCurrentBuffer];
    if (fresh && m_pCamera->Grab(0, &buffer, KvGrabber::FLAG_NO_FLUSH | KvGrabber::FLAG_NO_WAIT) !=
                     KvCode::OK) {
        return H_ERR_FG_GRAB;
    }
    KvReadSlot slot;
    if (TakeImage(slot) != KvCode::OK) {
        m_pCamera->AbortGrab(0);
        return H_ERR_FG_GRAB;
    }
    m_nCurrentBuffer = static_cast<uint16_t>((m_nCurrentBuffer + 1) % m_nBufferCount);
    // The next grab starts once this image is held, so it cannot take its place.
    if (request.m_bAsyncGrab) {
        StartNextGrab(KvGrabber::FLAG_NO_FLUSH);
    }
    const KvResult converted = ConvertToImages(proc, request, buffer, slot, images, count);
    buffer.ReleaseBuffer(slot.m_nSlot);
    return converted == KvCode::OK ? H_OK : H_ERR_FG_GRAB;
}

HError GrabImg(HProc proc, FGInstance* request, Himage* images, int32_t* count) {
    return GrabImages(proc, request, images, count, GRAB_IMG_CALL);
}

HError FGGrabStart(HProc, FGInstance* request, double maxDelay) {
    HFGInstance* instance = InstanceOf(request);
    if (!instance) {
        return H_ERR_FG_GRAB;
    }
    instance->SetMaxDelay(maxDelay);
    instance->StartGrab();
    return H_OK;
}

HError FGGrab(HProc proc, FGInstance* request, double maxDelay, Himage* images, int32_t* count) {
    HFGInstance* instance = InstanceOf(request);
    if (!instance) {
        return HFGReportFailure(FG_GRAB_CALL, H_ERR_FG_GRAB, __LINE__, __FILE_NAME__);
    }
    instance->SetMaxDelay(maxDelay);
    request->m_bAsyncGrab = true;
    return GrabImages(proc, request, images, count, FG_GRAB_CALL);
}

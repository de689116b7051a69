/*
 * Writes settings to the connected camera through the device set's object, wrapping each write in
 * a stop, apply and restart of the acquisition channels. Each public setter hands Write a lambda.
 * Write checks the connection and whether the camera has the named setting, then clears the
 * object's error info and stops the channels. It runs the lambda, then ApplyAndStartAll pushes the
 * settings to the camera, commits the grabber, sets up each channel's image buffer again and
 * restarts the channels with the states saved when they stopped. A setter's failure takes
 * precedence over the apply's in the returned result.
 */
#include "CameraLinkGigE.h"

#include "KvCameraInterface.h"
#include "KvGrabber.h"
#include "KvPersistentRepository.h"
#include "VarkelKovra.h"
#include "VkrLogRecord.h"

namespace {

// Origin tag given to every VL_ERROR record this file writes.
const VLOrigin WRITER_LOG{"KovraGEV", "qta", "CameraLinkGigE"};

// What the camera cannot hold at all is refused before the channels stop.
bool CameraLacks(const DeviceSet& set, const KvString& name) {
    // Only a VarkelKovra camera is checked; any other camera, or none, is treated as having every
    // setting, so the write goes on.
    const auto* camera = dynamic_cast<const VarkelKovra*>(set.camera());
    if (!camera) {
        return false;
    }
    // Only these two rows depend on what the camera reports having; an empty name, as SetBaseInt
    // and Run pass, matches neither.
    return (name == KovraName(KovraRow::FRAME_TIME) && !camera->HasFrameTime()) ||
           (name == KovraName(KovraRow::FLAT_FIELD_CORRECTION) && !camera->HasFlatField());
}

}  // namespace

KvResult CameraLinkGigE::SetInt(const KvString& name, int64_t value) {
    // name and value are captured by reference; Write calls the lambda before it returns, so both
    // are still alive.
    return Write(name,
                 [&](KvPersistentRepository& object) { return object.SetParameter(name, value); });
}

KvResult CameraLinkGigE::SetReal(const KvString& name, double value) {
    return Write(name,
                 [&](KvPersistentRepository& object) { return object.SetParameter(name, value); });
}

KvResult CameraLinkGigE::SetBool(const KvString& name, bool value) {
    return Write(name, [&](KvPersistentRepository& object) {
        // A boolean is stored as an integer parameter, 1 or 0.
        return object.SetParameter(name, int64_t{value ? 1 : 0});
    });
}

KvResult CameraLinkGigE::SetBaseInt(uint32_t id, int64_t value) {
    // The parameter is addressed by numeric id, so an empty name is passed and CameraLacks never
    // refuses it.
    return Write(KvString(),
                 [&](KvPersistentRepository& object) { return object.SetParameter(id, value); });
}

KvResult CameraLinkGigE::Run(const std::function<KvResult()>& operation) {
    // Any operation runs inside the same stop, apply and restart sequence; it is not handed the
    // repository object.
    return Write(KvString(), [&](KvPersistentRepository&) { return operation(); });
}

namespace {

// The rows and base parameters of one window axis, plus the granule its size is rounded down to.
struct WindowRows {
    KovraRow m_eMode;
    KovraRow m_eFirst;
    KovraRow m_eLast;
    uint32_t m_nSizeId;
    uint32_t m_nOffsetId;
    int64_t m_nGranule;
};
// Horizontal sizes are rounded down to multiples of 4; vertical sizes are kept as given (granule
// 1).
constexpr WindowRows HORIZONTAL{KovraRow::HORIZONTAL_WINDOW_MODE, KovraRow::HORIZONTAL_LEFT,
                                KovraRow::HORIZONTAL_RIGHT,       KvCameraParam::WIDTH,
                                KvCameraParam::OFFSET_X,          4};
constexpr WindowRows VERTICAL{KovraRow::VERTICAL_WINDOW_MODE, KovraRow::VERTICAL_TOP,
                              KovraRow::VERTICAL_BOTTOM,      KvCameraParam::HEIGHT,
                              KvCameraParam::OFFSET_Y,        1};
// The mode value for which the offset and size base parameters are also written.
constexpr int64_t WINDOW_MODE = 1;

// The mode is written first; only in WINDOW_MODE are the offset zeroed and the size rounded down,
// e.g. width 1023 becomes 1020. Then last = start + size - 1 uses the size as passed, e.g. start
// 100 and size 1023 give 100 and 1122. A result that tests true ends the chain and is returned.
KvResult SetWindow(KvPersistentRepository& object, const WindowRows& rows, int64_t mode,
                   int64_t start, int64_t size) {
    KvResult r = object.SetParameter(KvString(KovraName(rows.m_eMode)), mode);
    if (r == KvCode::OK && mode == WINDOW_MODE) {
        r = object.SetParameter(rows.m_nOffsetId, int64_t{0});
        r = r ? r : object.SetParameter(rows.m_nSizeId, size - size % rows.m_nGranule);
    }
    r = r ? r : object.SetParameter(KvString(KovraName(rows.m_eFirst)), start);
    return r ? r : object.SetParameter(KvString(KovraName(rows.m_eLast)), start + size - 1);
}

}  // namespace

KvResult CameraLinkGigE::SetHorizontalWindow(int64_t mode, int64_t start, int64_t width) {
    return Write(KvString(KovraName(HORIZONTAL.m_eMode)), [&](KvPersistentRepository& object) {
        return SetWindow(object, HORIZONTAL, mode, start, width);
    });
}

KvResult CameraLinkGigE::SetVerticalWindow(int64_t mode, int64_t start, int64_t height) {
    return Write(KvString(KovraName(VERTICAL.m_eMode)), [&](KvPersistentRepository& object) {
        return SetWindow(object, VERTICAL, mode, start, height);
    });
}

// No device set returns NOT_CONNECTED before anything is stopped; a refused setting returns
// NOT_SUPPORTED, also before the stop.
KvResult CameraLinkGigE::Write(const KvString& name, const Setter& set) {
    DeviceSet* deviceSet = m_App.GetDeviceSet();
    if (!deviceSet) {
        return KvCode::NOT_CONNECTED;
    }
    if (CameraLacks(*deviceSet, name)) {
        return KV_SET_ERROR(deviceSet->Object(), "The camera does not have this setting",
                            KvCode::NOT_SUPPORTED);
    }
    // A refusal is reported with the camera's error text: it must be this
    // write's, not one a panel's earlier read left behind.
    deviceSet->Object().ClearErrorInfo();
    // The states are kept so that RestartChannels can put each channel back as it was.
    const std::vector<KvChannelState> states = m_App.StopChannels();
    const KvResult setResult = set(deviceSet->Object());
    // The apply and restart run even when the setter failed, so a failed write never leaves the
    // channels stopped.
    const KvResult applyResult = ApplyAndStartAll(states);
    return setResult != KvCode::OK ? setResult : applyResult;
}

KvResult CameraLinkGigE::ApplyAndStartAll(const std::vector<KvChannelState>& states) {
    DeviceSet* deviceSet = m_App.GetDeviceSet();
    if (!deviceSet) {
        return KvCode::NOT_CONNECTED;
    }
    // The update result is kept, but the grabber commit and the buffer setup still run when it
    // fails.
    const KvResult result = deviceSet->UpdateToCamera(false);
    if (KvGrabber* grabber = deviceSet->GetGrabber()) {
        grabber->Commit();
    }
    if (result != KvCode::OK) {
        VL_ERROR(WRITER_LOG,
                 "QTA: ERROR!!! CameraLinkGigE::ApplyAndStartAll: UpdateToCamera filed, res=%u",
                 result);
    }
    // Each channel's buffer is set up again because the written settings may change the frame it
    // receives; a channel without a buffer is skipped.
    const uint32_t channels = deviceSet->GetChannelCount();
    for (uint32_t channel = 0; channel < channels; ++channel) {
        KvImageBuffer* buffer = m_App.GetImageBuffer(channel);
        if (buffer && deviceSet->SetupBuffer(*buffer, channel) != KvCode::OK) {
            // The channel restarts with frames its queue was not sized for.
            VL_ERROR(WRITER_LOG,
                     "QTA: ERROR!!! CameraLinkGigE::ApplyAndStartAll: SetupBuffer failed, "
                     "channel=%u: %s",
                     channel, deviceSet->GetInfoString().c_str_ascii());
        }
    }
    // The returned result reflects only the update; a buffer setup failure is logged and nothing
    // more.
    m_App.RestartChannels(states);
    return result;
}

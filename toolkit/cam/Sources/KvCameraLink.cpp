/*
 * Specializes the camera interface for Camera Link: every instance starts with the serial port and
 * CC1 features present, and the family claims all 256 module numbers.
 */
#include "KvCameraLink.h"

KvCameraLink::KvCameraLink(KvGrabber* grabber, KvCameraLimits* limits)
    : KvCameraInterface(grabber, limits) {
    // Every Camera Link camera has the serial lines and the first control line.
    SetFeature(KvCameraLinkFeature::SERIAL_PORT, true);
    SetFeature(KvCameraLinkFeature::CC1, true);
}

KvResult KvCameraLink::GetSupportedModules(CameraIDList& ids) {
    // A uint32 counter is used because a uint8 one could never pass 0xFF and the loop would not
    // end.
    for (uint32_t index = 0; index <= 0xFF; ++index) {
        ids.Add(KvMakeCameraID(KV_MODULE_FAMILY_CAMERA_LINK, static_cast<uint8_t>(index)));
    }
    return KvCode::OK;
}

void KvCameraLink::SetFeature(KvCameraLinkFeature feature, bool present) {
    const auto i = static_cast<size_t>(feature);
    if (i < m_bFeatures.size()) {
        m_bFeatures[i] = present;
    }
}

bool KvCameraLink::HasFeature(KvCameraLinkFeature feature) const {
    const auto i = static_cast<size_t>(feature);
    return i < m_bFeatures.size() && m_bFeatures[i];
}

#pragma once
// The base of cameras attached to a device's Camera Link capture module: a
// camera interface with the row of Camera Link features the camera uses.

#include <array>

#include "KvCameraID.h"
#include "KvCameraInterface.h"

// First identification byte of a device whose camera is on its Camera Link
// port (the second byte is the model the device identified there).
inline constexpr uint8_t KV_MODULE_FAMILY_CAMERA_LINK = 0x01;

// The feature row.
enum class KvCameraLinkFeature : uint32_t {
    SERIAL_PORT = 0,  // the camera's console on the cable's serial lines
    CC1,              // camera-control lines driven by the device
    CC2,
    CC3,
    CC4,
    DUAL_TAP,       // the camera may send two pixels per clock
    MEDIUM_CONFIG,  // the camera needs two cables
    STROBE_OUTPUT,  // the camera drives a strobe line back to the device
    COUNT
};

class KvCameraLink : public KvCameraInterface {
public:
    KvCameraLink(KvGrabber* grabber, KvCameraLimits* limits);

    // The identifiers a Camera Link camera kind answers to: every identifier
    // of the Camera Link family, whichever model the device identified.
    static KvResult GetSupportedModules(CameraIDList& ids);

    void SetFeature(KvCameraLinkFeature feature, bool present);
    bool HasFeature(KvCameraLinkFeature feature) const;

private:
    std::array<bool, static_cast<size_t>(KvCameraLinkFeature::COUNT)> m_bFeatures{};
};

#pragma once
// The base of cameras attached to a device's Camera Link capture module: a
// camera interface with the row of Camera Link features the camera uses.

#include <array>

#include "KvCameraID.h"
#include "KvCameraInterface.h"

// Family byte of the Camera Link capture modules of our network
// video-interface device, and their indices.
inline constexpr uint8_t KV_MODULE_FAMILY_CAMERA_LINK = 0x01;
inline constexpr uint8_t KV_CAMERA_LINK_BASE = 0x00;    // one cable, up to 3 taps of 8 bits
inline constexpr uint8_t KV_CAMERA_LINK_MEDIUM = 0x01;  // two cables (two devices joined)
inline constexpr uint8_t KV_CAMERA_LINK_FULL = 0x02;    // two cables, up to 8 taps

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

    // The capture modules a Camera Link camera can be attached to.
    static KvResult GetSupportedModules(CameraIDList& ids);

    void SetFeature(KvCameraLinkFeature feature, bool present);
    bool HasFeature(KvCameraLinkFeature feature) const;

private:
    std::array<bool, static_cast<size_t>(KvCameraLinkFeature::COUNT)> m_bFeatures{};
};

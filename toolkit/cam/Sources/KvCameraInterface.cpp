/*
 * Provides the common base of a camera: at construction it registers a fixed table of parameters,
 * with ranges, defaults and read-only marks, under the repository name "Camera". Every grabbing,
 * triggering and recording call is passed unchanged to a KvCameraGrabbing helper made with this
 * camera. UpdateToCamera copies pixel type and taps to the grabber and commits them there,
 * SetupBuffer sizes an image buffer from the parameters, and the dialog entry points all go
 * through KvShowDialog.
 */
#include "KvCameraInterface.h"

#include <cstdint>

#include "KvCameraGrabbing.h"
#include "KvDialogHook.h"
#include "KvGrabber.h"
#include "KvImageBuffer.h"
#include "KvPixelType.h"

using namespace KvCameraParam;

namespace {

// One row of the parameter table; its index in BASE_PARAMETERS is the parameter identifier.
struct BaseParameter {
    const char* m_pName;
    // Decides in RegisterParameters whether range and default are set as doubles, as integers, or
    // not at all.
    uint32_t m_nType;
    double m_dMin;  // unused for texts and bools
    double m_dMax;
    double m_dDefault;
    bool m_bReadOnly;
};

// Integer limits held as doubles; both are exact in a double, so the int64 cast in
// RegisterParameters gives back 2147483647 and 4294967295 unchanged.
constexpr double I32 = 2147483647.0;
constexpr double U32 = 4294967295.0;

// In identifier order, from 0.
constexpr BaseParameter BASE_PARAMETERS[COUNT] = {
    {"Width", KvParameterType::INT64, 0, I32, 0, false},
    {"Height", KvParameterType::INT64, 0, I32, 0, false},
    {"Horizontal Offset", KvParameterType::INT64, 0, I32, 0, false},
    {"Vertical Offset", KvParameterType::INT64, 0, I32, 0, false},
    {"Horizontal Decimation", KvParameterType::INT64, 1, 65535, 1, false},
    {"Vertical Decimation", KvParameterType::INT64, 1, 65535, 1, false},
    {"Horizontal Increment", KvParameterType::INT64, 1, 65535, 1, false},
    {"Vertical Increment", KvParameterType::INT64, 1, 65535, 1, false},
    {"Horizontal Binning", KvParameterType::INT64, 1, 65535, 1, false},
    {"Vertical Binning", KvParameterType::INT64, 1, 65535, 1, false},
    {"Pixel Type", KvParameterType::INT64, 0, 9.2e18, double(KvPixelID::GRAY8), false},
    {"Taps", KvParameterType::INT64, 1, 8, 1, false},
    {"Data Channels", KvParameterType::INT64, 1, 64, 1, false},
    {"Camera Trigger Mode", KvParameterType::INT64, 0, 4, 0, false},
    {"Exposure Time", KvParameterType::INT64, 0, U32, 0, false},
    {"Frame Rate", KvParameterType::DOUBLE, 0, 1e6, 0, false},
    {"Digital Shift", KvParameterType::INT64, 0, 65535, 0, false},
    {"Camera Pattern", KvParameterType::INT64, 0, U32, 0, false},
    {"Image Flip", KvParameterType::INT64, 0, 3, 0, false},
    {"Black Level", KvParameterType::INT64, -I32, I32, 0, false},
    {"Vendor", KvParameterType::TEXT, 0, 0, 0, true},
    {"Camera Name", KvParameterType::TEXT, 0, 0, 0, true},
    {"Product Identifier", KvParameterType::TEXT, 0, 0, 0, true},
    {"Serial Number", KvParameterType::TEXT, 0, 0, 0, true},
    {"Firmware Version", KvParameterType::TEXT, 0, 0, 0, true},
    {"Serial Console", KvParameterType::BOOL, 0, 1, 0, false},
    {"Gain Channels", KvParameterType::INT64, 0, 32, 0, false},
    {"Offset Channels", KvParameterType::INT64, 0, 32, 0, false},
    {"Trigger Source", KvParameterType::INT64, 0, 65535, 0, false},
    {"Trigger Delay", KvParameterType::INT64, 0, U32, 0, false},
    {"Strobe Mode", KvParameterType::INT64, 0, 65535, 0, false},
    {"Strobe Delay", KvParameterType::INT64, 0, U32, 0, false},
    {"Bayer Pattern", KvParameterType::INT64, 0, 255, 0, false},
    {"Automatic Bayer Pattern", KvParameterType::BOOL, 0, 1, 1, false},
    {"Conversion Flags", KvParameterType::INT64, 0, U32, 0, true},
    {"Red Gain", KvParameterType::DOUBLE, KvRGBFilter::MIN_GAIN, KvRGBFilter::MAX_GAIN, 1, false},
    {"Green Gain", KvParameterType::DOUBLE, KvRGBFilter::MIN_GAIN, KvRGBFilter::MAX_GAIN, 1, false},
    {"Blue Gain", KvParameterType::DOUBLE, KvRGBFilter::MIN_GAIN, KvRGBFilter::MAX_GAIN, 1, false},
    {"Red Offset", KvParameterType::UINT32, 0, 65535, 0, false},
    {"Green Offset", KvParameterType::UINT32, 0, 65535, 0, false},
    {"Blue Offset", KvParameterType::UINT32, 0, 65535, 0, false},
};

}  // namespace

// Parameters are registered in the constructor, so every identifier from 0 to COUNT-1 exists
// before any Get or Set call on the camera.
KvCameraInterface::KvCameraInterface(KvGrabber* grabber, KvCameraLimits* limits)
    : m_pGrabber(grabber),
      m_pLimits(limits),
      m_pGrabbing(std::make_unique<KvCameraGrabbing>(*this)) {
    SetRepositoryName("Camera");
    RegisterParameters();
}

KvCameraInterface::~KvCameraInterface() = default;

// Walks the table once, giving each row its identifier, range, default and attributes in that
// order.
void KvCameraInterface::RegisterParameters() {
    for (uint32_t id = 0; id < COUNT; ++id) {
        const BaseParameter& p = BASE_PARAMETERS[id];
        AddParameter(p.m_pName, p.m_nType, id);
        switch (p.m_nType) {
            case KvParameterType::TEXT:
            case KvParameterType::BOOL:
                break;
            case KvParameterType::DOUBLE:
                SetParameterRange(id, p.m_dMin, p.m_dMax);
                break;
            default:
                // Integer types such as INT64 and UINT32 take the range truncated to int64; the
                // Pixel Type bound 9.2e18 stays below the int64 maximum of about 9.22e18, so the
                // cast is defined.
                SetParameterRange(id, static_cast<int64_t>(p.m_dMin),
                                  static_cast<int64_t>(p.m_dMax));
                break;
        }
        if (p.m_nType == KvParameterType::DOUBLE) {
            SetParameterDefault(id, p.m_dDefault);
        } else if (p.m_nType != KvParameterType::TEXT) {
            SetParameterDefault(id, static_cast<int64_t>(p.m_dDefault));
        }
        if (p.m_bReadOnly) {
            SetAttributes(id, KV_ATTRIBUTE_READ_ONLY);
        }
    }
    // Called once after every default is set, so that registration leaves no parameter marked as
    // changed.
    ClearAllChanged();
}

// Builds an error such as "ResetCamera is not supported by this camera" with the NOT_SUPPORTED
// code.
KvResult KvCameraInterface::NotSupported(const char* operation) {
    return KV_ERROR(KvString::Format("%s is not supported by this camera", operation),
                    KvCode::NOT_SUPPORTED);
}

// All grabbing calls below hand the channel straight to the helper; this class keeps no grabbing
// state of its own.
KvResult KvCameraInterface::Grab(uint32_t channel, KvImageBuffer* buffer, uint32_t flags) {
    return m_pGrabbing->Grab(channel, buffer, flags);
}
KvResult KvCameraInterface::Grab(uint32_t channel, KvUserBuffer& buffer, uint32_t flags) {
    return m_pGrabbing->Grab(channel, buffer, flags);
}
KvResult KvCameraInterface::StartGrabbing(uint32_t channel, KvImageBuffer* buffer, uint32_t flags) {
    return m_pGrabbing->StartGrabbing(channel, buffer, flags);
}
KvResult KvCameraInterface::StopGrabbing(uint32_t channel) {
    return m_pGrabbing->StopGrabbing(channel);
}
KvResult KvCameraInterface::AbortGrab(uint32_t channel) {
    return m_pGrabbing->AbortGrab(channel);
}
bool KvCameraInterface::IsGrabbing(uint32_t channel) const {
    return m_pGrabbing->IsGrabbing(channel);
}
// The monitor belongs to the helper, which the camera owns, so the pointer lives as long as the
// camera.
KvPerfMonitor* KvCameraInterface::GetPerformanceMonitor(uint32_t channel) {
    return &m_pGrabbing->Monitor(channel);
}

KvResult KvCameraInterface::StartContinuous(uint32_t channel) {
    return m_pGrabbing->StartContinuous(channel);
}
KvResult KvCameraInterface::StopContinuous(uint32_t channel) {
    return m_pGrabbing->StopContinuous(channel);
}
KvResult KvCameraInterface::Trigger(uint32_t channel) {
    return m_pGrabbing->Trigger(channel);
}
// The file name argument is dropped; only the channel reaches the helper.
KvResult KvCameraInterface::StartRecording(uint32_t channel, const KvString&) {
    return m_pGrabbing->StartRecording(channel);
}
KvResult KvCameraInterface::StopRecording(uint32_t channel) {
    return m_pGrabbing->StopRecording(channel);
}
bool KvCameraInterface::IsRecording(uint32_t channel) const {
    return m_pGrabbing->IsRecording(channel);
}

// The base camera cannot reset, so this always fails with NOT_SUPPORTED.
KvResult KvCameraInterface::ResetCamera() {
    return NotSupported("ResetCamera");
}

// A null buffer fails with INVALID_ARGUMENT; a failing SetCapacity returns the buffer's own error
// information.
KvResult KvCameraInterface::SetupBuffer(KvImageBuffer* buffer) {
    if (!buffer) {
        return KV_ERROR("KvCameraInterface::SetupBuffer: no buffer", KvCode::INVALID_ARGUMENT);
    }
    int64_t width = 0, height = 0, pixelType = 0;
    GetParameter(WIDTH, width);
    GetParameter(HEIGHT, height);
    GetParameter(PIXEL_TYPE, pixelType);
    const KvResult result =
        buffer->SetCapacity(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                            static_cast<uint64_t>(pixelType));
    if (result != KvCode::OK) {
        return SetErrorInfo(*buffer);
    }
    return KvCode::OK;
}

KvResult KvCameraInterface::UpdateToCamera(bool flag) {
    return InternalUpdate(flag);
}

// The base camera has nothing to apply locally and always succeeds.
KvResult KvCameraInterface::LocalUpdate(bool) {
    return KvCode::OK;
}

// Pushes Pixel Type, then Taps, then Commit, stopping at the first failing step and returning the
// grabber's error information; Commit rejects unknown pixel types, so a bad camera pixel type
// surfaces here.
KvResult KvCameraInterface::InternalUpdate(bool) {
    if (!m_pGrabber) {
        return KV_ERROR("KvCameraInterface::InternalUpdate: the camera has no grabber",
                        KvCode::WRONG_STATE);
    }
    int64_t pixelType = 0, taps = 1;
    GetParameter(PIXEL_TYPE, pixelType);
    GetParameter(TAPS, taps);
    KvResult result = m_pGrabber->SetParameter(KvGrabberParam::PIXEL_TYPE, pixelType);
    if (result == KvCode::OK) {
        result = m_pGrabber->SetParameter(KvGrabberParam::TAPS, taps);
    }
    if (result == KvCode::OK) {
        result = m_pGrabber->Commit();
    }
    if (result != KvCode::OK) {
        return SetErrorInfo(*m_pGrabber);
    }
    return KvCode::OK;
}

// Sends the dialog request with this camera and the parent window; a hook that reports
// NOT_SUPPORTED becomes an error carrying KV_NO_INTERFACE_TEXT, and every other result passes
// through.
KvResult KvCameraInterface::AskInterface(const char* dialog, void* parent) {
    const KvResult result = KvShowDialog({dialog, {}, this, parent});
    if (result == KvCode::NOT_SUPPORTED) {
        return KV_ERROR(KV_NO_INTERFACE_TEXT, KvCode::NOT_SUPPORTED);
    }
    return result;
}

KvResult KvCameraInterface::AddPropertyPage(void* sheet) {
    return AskInterface(KV_DIALOG_CAMERA_PAGES, sheet);
}

KvResult KvCameraInterface::OnApply(void* page) {
    return AskInterface(KV_DIALOG_CAMERA_APPLY, page);
}

KvResult KvCameraInterface::ShowDialog(void* parent) {
    return AskInterface(KV_DIALOG_CAMERA_SHEET, parent);
}

KvDevice* KvCameraInterface::GetDevice() const {
    return m_pGrabber ? m_pGrabber->GetDevice() : nullptr;
}

// Reads the three gains and offsets before taking the lock, so only the filter update is
// serialized; the pointer returned is to the member filter, which a later call overwrites.
KvRGBFilter* KvCameraInterface::GetRGBFilter() {
    double gains[3] = {1.0, 1.0, 1.0};
    uint32_t offsets[3] = {0, 0, 0};
    for (uint32_t c = 0; c < 3; ++c) {
        // RED_GAIN + c and RED_OFFSET + c reach the green and blue entries because they follow red
        // directly in the table, which is in identifier order.
        GetParameter(RED_GAIN + c, gains[c]);
        GetParameter(RED_OFFSET + c, offsets[c]);
    }
    std::lock_guard lock(m_mFilter);
    m_RGBFilter.SetGains(gains[0], gains[1], gains[2]);
    m_RGBFilter.SetOffsets(offsets[0], offsets[1], offsets[2]);
    return &m_RGBFilter;
}

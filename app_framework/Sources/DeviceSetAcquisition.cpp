// The acquisition side of the device set: the grab family, statistics and
// errors, the frames' format, the colour settings and the grab options, each
// asked of the camera (and its grabber) or of the GigE Vision device.
#include "DeviceSet.h"
#include "KvCameraInterface.h"
#include "KvChannel.h"
#include "KvGigEPixelFormat.h"
#include "KvGigEVisionDevice.h"
#include "KvGrabber.h"
#include "KvImageBuffer.h"

namespace {

namespace G = KvGigEVisionParam;

// The parameter of a grab option on the grabber, and on the GigE Vision device.
uint32_t GrabberParam(DeviceSet::GrabOption option) {
    // Only KeepPartialImages is tested, so every other option maps to the no-resend parameter.
    // This holds here on the grabber and below on the GigE Vision device.
    return option == DeviceSet::GrabOption::KeepPartialImages ? KvGrabberParam::KEEP_PARTIAL_IMAGES
                                                              : KvGrabberParam::NO_RESEND;
}
uint32_t GigEParam(DeviceSet::GrabOption option) {
    return option == DeviceSet::GrabOption::KeepPartialImages ? G::BAD_IMAGE_PASSTHROUGH
                                                              : G::IGNORE_MISSING_PACKETS;
}

}  // namespace

// Each forwarding method here uses the camera when one is present and otherwise the GigE Vision
// device, so a device set is expected to hold one of the two. The camera takes the buffer by
// pointer with a bare channel number; the GigE device takes a reference and a KvChannel.
KvResult DeviceSet::Grab(uint32_t channel, KvImageBuffer& buffer, uint32_t flags) {
    return m_pCamera ? m_pCamera->Grab(channel, &buffer, flags)
                     : m_pGevDevice->Grab(KvChannel(channel), buffer, flags);
}

// The GigE Vision device takes the whole count in one call, narrowed to an unsigned char. A camera
// is triggered once per count: a count of 0 sends nothing and returns OK, and a failure at the
// third of five triggers returns that failure with two triggers already sent.
KvResult DeviceSet::Trigger(uint32_t channel, uint32_t flags, uint32_t count) {
    if (m_pGevDevice) {
        return m_pGevDevice->Trigger(KvChannel(channel), flags, static_cast<unsigned char>(count));
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (const KvResult result = m_pCamera->Trigger(channel); result != KvCode::OK) {
            return result;
        }
    }
    return KvCode::OK;
}

// With startCamera false, a camera channel is only put into continuous mode and waits for a later
// Trigger. A failed StartContinuous skips the trigger, and its code is returned.
KvResult DeviceSet::StartContinuous(uint32_t channel, bool startCamera, uint32_t flags) {
    if (m_pGevDevice) {
        return m_pGevDevice->StartContinuous(KvChannel(channel), startCamera, flags);
    }
    // A continuous camera channel starts the camera at its first trigger.
    KvResult result = m_pCamera->StartContinuous(channel);
    if (result == KvCode::OK && startCamera) {
        result = m_pCamera->Trigger(channel);
    }
    return result;
}

KvResult DeviceSet::StopContinuous(uint32_t channel) {
    return m_pCamera ? m_pCamera->StopContinuous(channel)
                     : m_pGevDevice->StopContinuous(KvChannel(channel));
}

KvResult DeviceSet::StartRecording(uint32_t channel) {
    return m_pCamera ? m_pCamera->StartRecording(channel, KvString())
                     : m_pGevDevice->StartRecording(KvChannel(channel), 0);
}

KvResult DeviceSet::StopRecording(uint32_t channel) {
    return m_pCamera ? m_pCamera->StopRecording(channel)
                     : m_pGevDevice->StopRecording(KvChannel(channel));
}

bool DeviceSet::IsRecording(uint32_t channel) const {
    return m_pCamera ? m_pCamera->IsRecording(channel)
                     : m_pGevDevice->IsRecording(KvChannel(channel));
}

// The GigE device gives its monitor by reference, so the pointer handed out is the address of an
// object that device owns.
KvPerfMonitor* DeviceSet::GetPerformanceMonitor(uint32_t channel) const {
    return m_pCamera ? m_pCamera->GetPerformanceMonitor(channel)
                     : &m_pGevDevice->GetPerformanceMonitor(KvChannel(channel));
}

// The GigE device answers alone. For a camera, a grabber whose GetErrorInfo returns anything but
// OK wins, and the code it left in info is returned; only when the grabber reports OK, or there is
// none, is info overwritten with the camera's error.
KvResult DeviceSet::GetAcquisitionError(KvErrorInfo& info) const {
    if (m_pGevDevice) {
        return m_pGevDevice->GetErrorInfo(&info);
    }
    if (m_pGrabber && m_pGrabber->GetErrorInfo(&info) != KvCode::OK) {
        return info.m_nCode;
    }
    return m_pCamera->GetErrorInfo(&info);
}

// A failed camera read leaves type at 0. On the GigE side, 0 also comes back for no node map, no
// PixelFormat node, a value outside 32 bits, a format KvFindGigEPixelFormat does not list, or a
// GenICam exception.
uint64_t DeviceSet::GetPixelType() const {
    if (m_pCamera) {
        int64_t type = 0;
        m_pCamera->GetParameter(KvCameraParam::PIXEL_TYPE, type);
        return static_cast<uint64_t>(type);
    }
    GenApi::CNodeMapRef* map = nullptr;
    if (m_pGevDevice->GetNodeMap(&map) != KvCode::OK) {
        return 0;
    }
    try {
        GenApi::CEnumerationPtr format(map->_GetNode("PixelFormat"));
        if (!format.IsValid()) {
            return 0;
        }
        const int64_t code = format->GetIntValue();
        // The range test comes before the cast, so a negative or over-wide value cannot wrap into
        // a code that happens to be listed.
        const auto known = code >= 0 && code <= UINT32_MAX
                               ? KvFindGigEPixelFormat(static_cast<uint32_t>(code))
                               : std::nullopt;
        return known ? known->m_nPixelType : 0;
    } catch (const GenICam::GenericException&) {
        return 0;
    }
}

uint32_t DeviceSet::GetConversionFlags() const {
    int64_t flags = 0;
    // The parameter id depends on which back end is present; a failed read is ignored and leaves
    // flags at 0.
    Object().GetParameter(m_pCamera ? KvCameraParam::CONVERSION_FLAGS : G::CONVERSION_FLAGS, flags);
    return static_cast<uint32_t>(flags);
}

// The three gains and offsets are read by consecutive ids from the red one, so i = 2 reads
// RED_GAIN + 2 and RED_OFFSET + 2. Each channel reads its gain, then its offset; the first failure
// returns at once, leaving earlier entries filled and later ones untouched.
KvResult DeviceSet::GetColour(double gains[3], uint32_t offsets[3]) const {
    const uint32_t firstGain = m_pCamera ? KvCameraParam::RED_GAIN : G::RED_GAIN;
    const uint32_t firstOffset = m_pCamera ? KvCameraParam::RED_OFFSET : G::RED_OFFSET;
    for (uint32_t i = 0; i < 3; ++i) {
        int64_t offset = 0;
        if (const KvResult r = Object().GetParameter(firstGain + i, gains[i]); r != KvCode::OK) {
            return r;
        }
        if (const KvResult r = Object().GetParameter(firstOffset + i, offset); r != KvCode::OK) {
            return r;
        }
        offsets[i] = static_cast<uint32_t>(offset);
    }
    return KvCode::OK;
}

// Writes in the same order GetColour reads. A failure returns at once, with the channels before it
// already changed on the device.
KvResult DeviceSet::SetColour(const double gains[3], const uint32_t offsets[3]) {
    const uint32_t firstGain = m_pCamera ? KvCameraParam::RED_GAIN : G::RED_GAIN;
    const uint32_t firstOffset = m_pCamera ? KvCameraParam::RED_OFFSET : G::RED_OFFSET;
    for (uint32_t i = 0; i < 3; ++i) {
        if (const KvResult r = Object().SetParameter(firstGain + i, gains[i]); r != KvCode::OK) {
            return r;
        }
        if (const KvResult r = Object().SetParameter(firstOffset + i, int64_t{offsets[i]});
            r != KvCode::OK) {
            return r;
        }
    }
    return KvCode::OK;
}

// A camera without a grabber, or any failed read, reports the option as off.
bool DeviceSet::GetGrabOption(GrabOption option) const {
    int64_t on = 0;
    if (m_pCamera) {
        if (m_pGrabber) {
            m_pGrabber->GetParameter(GrabberParam(option), on);
        }
    } else {
        m_pGevDevice->GetParameter(GigEParam(option), on);
    }
    return on != 0;
}

// A camera without a grabber counts as read-only, matching SetGrabOption's WRONG_STATE. A failed
// attribute read leaves 0 and so reports the option as writable.
bool DeviceSet::IsGrabOptionReadOnly(GrabOption option) const {
    uint32_t attributes = 0;
    if (m_pCamera) {
        if (!m_pGrabber) {
            return true;
        }
        m_pGrabber->GetAttributes(GrabberParam(option), attributes);
    } else {
        m_pGevDevice->GetAttributes(GigEParam(option), attributes);
    }
    return (attributes & KV_ATTRIBUTE_READ_ONLY) != 0;
}

KvResult DeviceSet::SetGrabOption(GrabOption option, bool on) {
    if (m_pGevDevice) {
        return m_pGevDevice->SetParameter(GigEParam(option), on);
    }
    if (!m_pGrabber) {
        return KvCode::WRONG_STATE;
    }
    // The receiver works with the grabber's committed format only.
    const KvResult result = m_pGrabber->SetParameter(GrabberParam(option), on);
    // Commit runs only after a successful set, and its result becomes the method's.
    return result == KvCode::OK ? m_pGrabber->Commit() : result;
}

/*
 * Shared helpers for the decoder cameras. Fixed tables give the camera limits their pixel-type
 * names and IDs, and a fill function sets the remaining limits. The starting pixel type is derived
 * from the grabber's channel-0 settings. On each update the camera's pixel type is pushed to the
 * capture module's format registers and the resulting frame size is read back.
 * KvApplyCaptureFormat reads the pixel type from the camera, so that type has to be set before it
 * is called.
 */
#include "KvDecoderCapture.h"

#include <string>

#include "KvCaptureRegisters.h"
#include "KvGrabber.h"
#include "KvPixelType.h"

namespace C = KvCaptureReg;

namespace {

// One announced pixel type: its display name and the ID handed to the limits with it.
struct NamedType {
    const char* m_pName;
    uint64_t m_nId;
};

constexpr NamedType TVP_TYPES[] = {
    {"Grayscale 8", 0x10001},
    {"Grayscale 8 Interlaced", 0x210001},
    {"Grayscale 10", 0x10002},
    {"Grayscale 10 Interlaced", 0x210002},
    {"Grayscale 10 Normalized", 0x110002},
    {"Grayscale 10 Normalized Interlaced", 0x310002},
    {"YUV 8", 0x40001},
    {"YUV 8 Interlaced", 0x240001},
    {"YUV 10", 0x40002},
    {"YUV 10 Interlaced", 0x240002},
    {"YUV 10 Normalized", 0x140002},
    {"YUV 10 Normalized Interlaced", 0x340002},
};
// The SAA types are split by what the module can deliver, and they are added in layers: these two
// always, the colour list only without the progressive converter, and the deep list on top of that
// only on family 8.
constexpr NamedType SAA_ALWAYS[] = {{"Grayscale 8", 0x10001}, {"Grayscale 8 Interlaced", 0x210001}};
constexpr NamedType SAA_COLOUR[] = {
    {"Grayscale 10", 0x10002}, {"YUV 8", 0x40001}, {"YUV 8 Interlaced", 0x240001}};
constexpr NamedType SAA_DEEP[] = {
    {"Grayscale 10 Interlaced", 0x210002},
    {"Grayscale 10 Normalized", 0x110002},
    {"Grayscale 10 Normalized Interlaced", 0x310002},
    {"YUV 10", 0x40002},
    {"YUV 10 Interlaced", 0x240002},
    {"YUV 10 Normalized", 0x140002},
    {"YUV 10 Normalized Interlaced", 0x340002},
};

template <size_t N>
void Add(KvCameraLimits& limits, const NamedType (&types)[N]) {
    for (const NamedType& t : types) {
        limits.AddPixelTypeInfo(t.m_pName, t.m_nId, 1);
    }
}

}  // namespace

void KvAddTvpPixelTypes(KvCameraLimits& limits) {
    Add(limits, TVP_TYPES);
}

void KvAddSaaPixelTypes(KvCameraLimits& limits, bool family8, bool progressive) {
    Add(limits, SAA_ALWAYS);
    // With the progressive converter only the two grayscale 8 types are offered, and family8 is
    // not looked at.
    if (progressive) {
        return;
    }
    Add(limits, SAA_COLOUR);
    if (family8) {
        Add(limits, SAA_DEEP);
    }
}

void KvFillDecoderLimits(KvCameraLimits& limits) {
    limits.m_nSensorWidth = 768;
    limits.m_nSensorHeight = 576;
    limits.m_nWidthIncrement = 2;
    limits.m_nExternalTrigger = 0;
    limits.m_nSoftwareTrigger = 0;
    limits.m_nRecording = 0;
    limits.m_nSerialConsole = 0;
    // The shortest period is 1001/30000 s, about 33.4 ms. The default is 1/25 s, which is 40 ms.
    limits.m_dMinFramePeriod = 1001.0 / 30000.0;
    limits.m_dFramePeriod = 1.0 / 25.0;
}

uint64_t KvDefaultDecoderPixelType(KvGrabber* grabber) {
    int64_t depth = 8;
    bool interlaced = false, normalized = false;
    // Without a grabber the starting values stand: 8 bits, not interlaced and not normalized,
    // which gives 0x10001.
    if (grabber) {
        grabber->GetParameter(KvGrabberParam::OfChannel(0, KvGrabberParam::BITS_PER_CHANNEL),
                              depth);
        grabber->GetParameter(KvGrabberParam::OfChannel(0, KvGrabberParam::INTERLACED), interlaced);
        grabber->GetParameter(KvGrabberParam::OfChannel(0, KvGrabberParam::NORMALIZED), normalized);
    }
    // Any depth other than 10, 16 or 20 falls back to grayscale 8. The flags are ORed onto the
    // base afterwards, so depth 16 with interlaced gives the YUV 8 ID with the interlaced bit
    // added.
    uint64_t type = depth == 10 ? 0x10002 : depth == 16 ? 0x40001 : depth == 20 ? 0x40002 : 0x10001;
    if (interlaced) {
        type |= KvPixelID::INTERLACED;
    }
    if (normalized) {
        type |= KvPixelID::NORMALIZED;
    }
    return type;
}

KvResult KvApplyCaptureFormat(KvCameraInterface& camera, uint32_t channels, bool mayWrite) {
    KvDevice* device = camera.GetDevice();
    // Without a device there is nothing to program or read, so success is returned.
    if (!device) {
        return KvCode::OK;
    }
    int64_t type = 0;
    camera.GetParameter(KvCameraParam::PIXEL_TYPE, type);
    const std::string text =
        KvString::Format("0x%llX", static_cast<unsigned long long>(type)).str();
    // The type has to fit the 32-bit format register. The check runs only when writing, so a
    // connection that may not write still gets its frame size.
    if (mayWrite && (type <= 0 || type > UINT32_MAX)) {
        return camera.SetErrorInfo("The capture module delivers no pixel type " + text,
                                   KvCode::INVALID_ARGUMENT, "KvDecoderCapture", __LINE__);
    }
    // Every channel up to the module's maximum gets the same type. The first refused write stops
    // the loop, and its device text and code go into the camera's record.
    for (uint32_t c = 0; mayWrite && c < channels && c < C::MAX_CHANNELS; ++c) {
        if (device->WriteRegister(C::FormatBase(c) + C::FORMAT_PIXEL_TYPE,
                                  static_cast<uint32_t>(type)) != KvCode::OK) {
            KvErrorInfo why;
            device->GetErrorInfo(&why);
            return camera.SetErrorInfo("The capture module cannot deliver the pixel type " + text +
                                           ": " + why.m_sMessage.str(),
                                       why.m_nCode, "KvDecoderCapture", __LINE__);
        }
    }
    uint32_t size[2] = {};
    const uint32_t addresses[2] = {C::FormatBase(0) + C::FORMAT_WIDTH,
                                   C::FormatBase(0) + C::FORMAT_HEIGHT};
    // Width and height always come from channel 0 and are read in one call.
    if (device->ReadRegisters(addresses, size, 2) != KvCode::OK) {
        return camera.SetErrorInfo(*device);
    }
    camera.SetParameter(KvCameraParam::WIDTH, int64_t{size[0]});
    camera.SetParameter(KvCameraParam::HEIGHT, int64_t{size[1]});
    return KvCode::OK;
}

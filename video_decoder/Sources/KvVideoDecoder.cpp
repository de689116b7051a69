// The TVP5145 camera: construction, its settings as parameters, and raw
// register access.
#include "KvVideoDecoder.h"

#include <cstdlib>
#include <string_view>

#include "KvCaptureRegisters.h"
#include "KvDecoderCapture.h"
#include "KvDevice.h"
#include "KvGrabber.h"
#include "VideoDecoderInterface.h"

namespace T = KvParameterType;

namespace {

constexpr const char* SOURCE_FILE = "KvVideoDecoder";
constexpr const char* REGISTER_NAME = "tvp5145_register";

// The settings in their parameter order, with what each may hold and the
// text that refuses anything else (none: the type's whole range).
struct Setting {
    const char* m_pName;
    uint32_t m_nType;
    int64_t m_nDefault;
    bool (*m_pValid)(int64_t);
    // This is null only where the predicate is Any, because the message is used only when the
    // predicate fails.
    const char* m_pMessage;
};

constexpr bool Any(int64_t) {
    return true;
}
constexpr bool ZeroTwoThree(int64_t v) {
    return v == 0 || v == 2 || v == 3;
}

// OnParameterSet uses the position of each entry here to index its byte-pointer table, so adding
// or moving an entry means changing that table too.
constexpr Setting SETTINGS[] = {
    {"video_source", T::UINT8, 0, [](int64_t v) { return v <= 23; },
     "Invalid video source, must be between 0 and 23."},
    {"video_mode", T::UINT8, 0, [](int64_t v) { return v <= 12; },
     "Invalid video mode, must be 0 to 12"},
    {"operating_mode", T::UINT8, 0, ZeroTwoThree, "Invalid operating mode, must be 0, 2 or 3"},
    {"color_killer", T::UINT8, 0, ZeroTwoThree, "Invalid color killer mode, must be 0, 2 or 3"},
    {"color_killer_treshold", T::INT8, -18, [](int64_t v) { return v >= -30 && v <= -18; },
     "Invalid color killer threshold, must be between -30 and -18 dB"},
    {"luminance_filter", T::UINT8, 0, [](int64_t v) { return v <= 1; },
     "Invalid luminance filter, must be between 0 and 1"},
    {"trap_filter_select", T::UINT8, 0, [](int64_t v) { return v <= 3; },
     "Invalid trap filter select, must be between 0 and 3"},
    {"brightness", T::UINT8, 128, Any, nullptr},
    {"color_saturation", T::UINT8, 128, Any, nullptr},
    {"hue", T::INT8, 0, Any, nullptr},
    {"contrast", T::UINT8, 128, Any, nullptr},
    {"auto_cropping", T::BOOL, 0, Any, nullptr},
};

// A linear search on the exact name. On a miss, index ends at the table size and null is returned.
const Setting* FindSetting(std::string_view name, size_t& index) {
    for (index = 0; index < std::size(SETTINGS); ++index) {
        if (name == SETTINGS[index].m_pName) {
            return &SETTINGS[index];
        }
    }
    return nullptr;
}

// The limits of the single-argument constructor: the shared decoder fields plus the twelve TVP
// types.
KvCameraLimits DefaultLimits() {
    KvCameraLimits limits;
    KvFillDecoderLimits(limits);
    KvAddTvpPixelTypes(limits);
    return limits;
}

}  // namespace

KvVideoDecoder::KvVideoDecoder(KvGrabber* grabber)
    : KvCameraInterface(grabber, &m_Limits),
      m_Limits(DefaultLimits()),
      m_InputList(DefaultInputs()) {
    // Building with the default limits always resets the chip.
    Construct(true);
}

KvVideoDecoder::KvVideoDecoder(KvGrabber* grabber, const KvCameraLimits& limits,
                               const KvVideoDecoderInputList& inputs, bool reset)
    : KvCameraInterface(grabber, &m_Limits), m_Limits(limits), m_InputList(inputs) {
    Construct(reset);
}

KvVideoDecoder::~KvVideoDecoder() = default;

KvResult KvVideoDecoder::Fail(const char* message, KvResult code, int line) {
    return SetErrorInfo(message, code, SOURCE_FILE, line);
}

KvResult KvVideoDecoder::CopyDecoderError() {
    return SetErrorInfo(*m_pDecoder);
}

// Control needs a connected device whose CONTROL parameter reads successfully and is nonzero. The
// chip programming in Construct, InternalUpdate and ResetCamera depends on this check.
bool KvVideoDecoder::MayControl() const {
    const KvDevice* device = GetDevice();
    int64_t control = 0;
    return device && device->IsConnected() &&
           device->GetParameter(KvDeviceParam::CONTROL, control) == KvCode::OK && control != 0;
}

// Registers every setting under an automatic ID with its table default, passing booleans as bool
// so the default has the right type. It then adds the peaking gain enum, whose values 0 to 3 are
// labelled 0, 0.5, 1 and 2.
void KvVideoDecoder::AddParameters() {
    for (const Setting& s : SETTINGS) {
        AddParameter(s.m_pName, s.m_nType, KV_PARAMETER_AUTO_ID, KvString());
        if (s.m_nType == T::BOOL) {
            SetParameterDefault(KvString(s.m_pName), s.m_nDefault != 0);
        } else {
            SetParameterDefault(KvString(s.m_pName), s.m_nDefault);
        }
    }
    AddParameter("Peaking Gain", T::ENUM, PEAKING_GAIN, "Luminance peaking gain");
    SetParameterRange(PEAKING_GAIN, 0, 3);
    for (const auto& [name, value] :
         {std::pair{"0", 0}, std::pair{"0.5", 1}, std::pair{"1", 2}, std::pair{"2", 3}}) {
        AddEnumParameterValue(PEAKING_GAIN, name, value);
    }
}

void KvVideoDecoder::Construct(bool reset) {
    SetParameterDefault(KvCameraParam::VENDOR, "Varkel Inc");
    SetParameterDefault(KvCameraParam::CAMERA_NAME, KvVideoDecoderCreator::NAME);
    // Parameters are added only if no error has been recorded so far.
    if (GetErrorInfo() == KvCode::OK) {
        AddParameters();
    }
    KvDevice* device = GetDevice();
    int64_t module = 0;
    if (device) {
        device->GetParameter(KvDeviceParam::MODULE_TYPE, module);
    }
    // Any module type other than the two TVP5145 kinds records a hardware error, but construction
    // carries on.
    if (module != KvCaptureReg::MODULE_TVP5145 && module != KvCaptureReg::MODULE_TVP5145_NEXT) {
        Fail("Module is not a video decoder", KvCode::HARDWARE, __LINE__);
    }
    int64_t features = 0;
    if (device) {
        device->GetParameter(KvDeviceParam::MODULE_FEATURES, features);
    }
    // The feature bit picks the route to the chip: I2C transfers when it is set, the video
    // controller's registers otherwise.
    if (features & KvCaptureReg::FEATURE_DECODER_ON_I2C) {
        m_pDecoder = std::make_unique<VideoDecoderI2C>();
    } else {
        m_pDecoder = std::make_unique<VideoDecoderRegister>();
    }
    if (MayControl()) {
        uint32_t control = 0;
        // Auto-cropping starts from the hardware's current capture control bit instead of its
        // table default.
        if (device->ReadRegister(KvCaptureReg::CAPTURE_CONTROL, &control) == KvCode::OK) {
            SetAutoCropping((control & KvCaptureReg::AUTOMATIC_CROPPING) != 0);
        }
        // A failed reset returns here and skips the read-back, the pixel type and the format step.
        if (reset && ResetCamera() != KvCode::OK) {
            return;  // the reason stays recorded
        }
        // The source setting is taken from what the chip holds now. If either read fails, it
        // becomes source 0.
        ReadSourceBack();
    }
    SetParameter(KvCameraParam::PIXEL_TYPE,
                 static_cast<int64_t>(KvDefaultDecoderPixelType(GetGrabber())));
    if (device && device->IsConnected()) {
        // Writing is off here, so construction only reads the frame size and does not change the
        // module's format.
        KvApplyCaptureFormat(*this, 1, false);
    }
    // Errors recorded by the steps above are cleared. Only the early return after a failed reset
    // keeps its record.
    ClearErrorInfo();
}

// The set hook of the parameter repository. Names outside the settings table go to the base class.
// The validity check also runs in check-only mode, so a check reports the same refusal a real set
// would.
KvResult KvVideoDecoder::OnParameterSet(uint32_t index, uint32_t id, const KvString& name,
                                        bool bCheckOnly, const KvString& textValue,
                                        int64_t intValue, double realValue) {
    size_t n = 0;
    const Setting* setting = FindSetting(name.view(), n);
    if (!setting) {
        return KvCameraInterface::OnParameterSet(index, id, name, bCheckOnly, textValue, intValue,
                                                 realValue);
    }
    if (!setting->m_pValid(intValue)) {
        return Fail(setting->m_pMessage, KvCode::INVALID_ARGUMENT, __LINE__);
    }
    if (bCheckOnly) {
        return KvCode::OK;
    }
    const auto byte = static_cast<uint8_t>(intValue);
    // This table is indexed by the setting's position in SETTINGS. Slots 4 (threshold) and 9 (hue)
    // are null because those values are signed, and auto_cropping at 11 lies past the end, so
    // these three reach the branches below.
    uint8_t* const bytes[] = {
        &m_nVideoSource,     &m_nVideoMode,        &m_nOperatingMode, &m_nColorKiller,     nullptr,
        &m_nLuminanceFilter, &m_nTrapFilterSelect, &m_nBrightness,    &m_nColorSaturation, nullptr,
        &m_nContrast};
    if (n < std::size(bytes) && bytes[n]) {
        *bytes[n] = byte;
    } else if (name == "color_killer_treshold") {
        m_nColorKillerThreshold = static_cast<int8_t>(intValue);
    } else if (name == "hue") {
        m_nHue = static_cast<int8_t>(intValue);
    } else {
        // Only auto_cropping gets here, because every other name has a slot or a branch above.
        m_bAutoCropping = intValue != 0;
    }
    return KvCode::OK;
}

// Each setter goes through the repository, whose set hook checks and stores.
KvResult KvVideoDecoder::SetVideoMode(uint8_t mode) {
    return KvCameraInterface::SetParameter(KvString("video_mode"), mode);
}
KvResult KvVideoDecoder::SetOperatingMode(uint8_t mode) {
    return KvCameraInterface::SetParameter(KvString("operating_mode"), mode);
}
KvResult KvVideoDecoder::SetColorKiller(uint8_t mode) {
    return KvCameraInterface::SetParameter(KvString("color_killer"), mode);
}
KvResult KvVideoDecoder::SetColorKillerThreshold(int8_t decibels) {
    return KvCameraInterface::SetParameter(KvString("color_killer_treshold"), decibels);
}
KvResult KvVideoDecoder::SetLuminanceFilter(uint8_t filter) {
    return KvCameraInterface::SetParameter(KvString("luminance_filter"), filter);
}
KvResult KvVideoDecoder::SetTrapFilterSelect(uint8_t trap) {
    return KvCameraInterface::SetParameter(KvString("trap_filter_select"), trap);
}
KvResult KvVideoDecoder::SetBrightness(uint8_t value) {
    return KvCameraInterface::SetParameter(KvString("brightness"), value);
}
KvResult KvVideoDecoder::SetColorSaturation(uint8_t value) {
    return KvCameraInterface::SetParameter(KvString("color_saturation"), value);
}
KvResult KvVideoDecoder::SetHue(int8_t degrees) {
    return KvCameraInterface::SetParameter(KvString("hue"), degrees);
}
KvResult KvVideoDecoder::SetContrast(uint8_t value) {
    return KvCameraInterface::SetParameter(KvString("contrast"), value);
}
KvResult KvVideoDecoder::SetAutoCropping(bool on) {
    return KvCameraInterface::SetParameter(KvString("auto_cropping"), on);
}

KvResult KvVideoDecoder::WriteChip(uint8_t reg, uint8_t value) {
    // CHIP_ADDRESS is fixed. When a transfer fails, the decoder's error record is copied into the
    // camera's.
    if (m_pDecoder->WriteRegister(GetGrabber(), CHIP_ADDRESS, reg, value) != KvCode::OK) {
        return CopyDecoderError();
    }
    return KvCode::OK;
}

KvResult KvVideoDecoder::ReadChip(uint8_t reg, uint8_t& value) {
    if (m_pDecoder->ReadRegister(GetGrabber(), CHIP_ADDRESS, reg, value) != KvCode::OK) {
        return CopyDecoderError();
    }
    return KvCode::OK;
}

// The register parameter packs the register number and the byte as register x 256 + value, so
// 0x0980 writes 0x80 to register 0x09. This goes straight to the chip without touching the stored
// settings, and a check-only call accepts any value.
KvResult KvVideoDecoder::SetParameter(const KvString& name, uint16_t value, bool bCheckOnly) {
    if (name != REGISTER_NAME) {
        return KvCameraInterface::SetParameter(name, value, bCheckOnly);
    }
    if (bCheckOnly) {
        return KvCode::OK;
    }
    return WriteChip(static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value));
}

// For the register name, the caller passes the register number in the high byte. The answer keeps
// that byte and puts the chip's byte in the low one, so passing 0x0C00 when the register holds
// 0x80 gives 0x0C80.
KvResult KvVideoDecoder::GetParameter(const KvString& name, uint16_t& value) const {
    if (name != REGISTER_NAME) {
        return KvCameraInterface::GetParameter(name, value);
    }
    const auto reg = static_cast<uint8_t>(value >> 8);
    uint8_t content = 0;
    // Reading the chip changes nothing of the camera but its error record.
    if (const KvResult r = const_cast<KvVideoDecoder*>(this)->ReadChip(reg, content);
        r != KvCode::OK) {
        return r;
    }
    value = static_cast<uint16_t>(reg * 256 + content);
    return KvCode::OK;
}

KvResult KvVideoDecoder::SetParameter(const KvString& name, const KvString& value,
                                      bool bCheckOnly) {
    if (name != REGISTER_NAME) {
        return KvCameraInterface::SetParameter(name, value, bCheckOnly);
    }
    char* end = nullptr;
    // Base 0 lets the text be decimal, 0x hexadecimal or leading-zero octal. Empty text, trailing
    // characters and numbers above 0xFFFF are refused before anything is written.
    const unsigned long number = std::strtoul(value.c_str_ascii(), &end, 0);
    if (value.IsEmpty() || *end != '\0' || number > 0xFFFF) {
        return Fail("The register access takes register x 256 + value, at most 0xFFFF",
                    KvCode::INVALID_ARGUMENT, __LINE__);
    }
    // Valid text then takes the numeric path, including check-only calls.
    return SetParameter(name, static_cast<uint16_t>(number), bCheckOnly);
}

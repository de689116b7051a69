// The SAA711x camera: construction, channels, and names routed to the
// current channel's settings.
#include "KvVideoDecoderSAA.h"

#include <cstdlib>

#include "KvCaptureRegisters.h"
#include "KvDecoderCapture.h"
#include "KvGrabber.h"
#include "KvGrabberExtension.h"
#include "KvVideoDecoderSAARecord.h"

namespace T = KvParameterType;
namespace C = KvCaptureReg;

namespace {

constexpr const char* SOURCE_FILE = "KvVideoDecoderSAA";
constexpr const char* REGISTER_NAME = "saa_register";
constexpr const char* CHANNEL_NAME = "current_channel";

// A parameter name with its type, as registered on the camera by AddNamedParameters.
struct Named {
    const char* m_pName;
    uint32_t m_nType;
};

// Registered for both decoder families. They form the camera-level mirror that SetParameter
// updates after the current channel accepts a value.
constexpr Named COMMON[] = {
    {"video_source", T::UINT8},
    {"automatic_gain_control", T::BOOL},
    {"static_gain_control", T::BOOL},
    {"static_gain_control1", T::UINT16},
    {"static_gain_control2", T::UINT16},
    {"vertical_noise_reduction", T::UINT8},
    {"automatic_field_detection", T::BOOL},
    {"field_selection", T::UINT8},
    {"horizontal_time_constant", T::UINT8},
    {"brightness", T::UINT8},
    {"contrast", T::UINT8},
    {"saturation", T::UINT8},
    {"hue", T::UINT8},
    {"fast_colour_time_constant", T::BOOL},
    {"colour_detection_standard", T::UINT8},
    {"automatic_chroma_gain_control", T::BOOL},
    {"chroma_gain", T::UINT16},
    {"hsync", T::BOOL},
    {"hsync_start", T::UINT32},
    {"hsync_stop", T::UINT32},
    {"Vsync", T::BOOL},
    {"vsync_start", T::UINT32},
    {"vsync_stop", T::UINT32},
    {"progressive_output_level", T::BOOL},
    {"progressive_ire_black_level", T::BOOL},
};
// Added only when IsUsingSAA7115 is true at construction, which is the same test that picked the
// KvVideoSettingsSAA7115 channel objects.
constexpr Named SAA7115_ONLY[] = {
    {"luma_filter", T::UINT8},
    {"chroma_trap_comb_filter_bypass", T::BOOL},
    {"luma_comb_filter", T::BOOL},
    {"chroma_comb_filter", T::BOOL},
    {"automatic_chroma_detection", T::UINT8},
    {"large_chroma_luma_bandwidth", T::BOOL},
    {"chroma_luma_bandwidth_adjust", T::UINT8},
    {"secam_color_killer_level", T::UINT8},
    {"pal_ntsc_color_killer_level", T::UINT8},
};
// Added only when IsUsingSAA7115 is false, matching the KvVideoSettingsSAA7113 channel objects
// made in Construct.
constexpr Named SAA7113_ONLY[] = {
    {"aperture_factor", T::UINT8},       {"aperture_bandpass", T::UINT8},
    {"prefilter_active", T::BOOL},       {"chroma_trap_bypass", T::BOOL},
    {"chrominance_bandwidth", T::UINT8}, {"automatic_color_killer", T::BOOL},
};

// Each position becomes the input number in m_InputList, so inputs are numbered 0 to 9 in this
// order.
constexpr const char* INPUT_NAMES[] = {
    "Composite 1 (Automatic Luma Gain)",
    "Composite 2 (Automatic Luma Gain)",
    "Composite 3 (Automatic Luma Gain)",
    "Composite 4 (Automatic Luma Gain)",
    "Composite 5 (Automatic Luma Gain)",
    "Composite 6 (Automatic Luma Gain)",
    "S-Video 1-3 (Automatic Luma + Manual Chroma Gain)",
    "S-Video 2-4 (Automatic Luma + Manual Chroma Gain)",
    "S-Video 1-3 (Automatic Luma + Chroma Gain)",
    "S-Video 2-4 (Automatic Luma + Chroma Gain)",
};

// A progressive module's general extension offers the converter's switch.
bool HasProgressiveConverter(KvGrabber* grabber) {
    // The grabber is tested for null and for at least one general extension before GetExtension is
    // called; otherwise the result is null and the function answers false.
    KvGrabberExtension* general = grabber && grabber->GetExtensionCountByType(C::GROUP_GENERAL) > 0
                                      ? grabber->GetExtension(C::GROUP_GENERAL)
                                      : nullptr;
    return general && general->Offers(C::GENERAL_PROGRESSIVE_MODE);
}

}  // namespace

// m_pSettings is created in the initialiser list because Construct and every accessor dereference
// it without a null test.
KvVideoDecoderSAA::KvVideoDecoderSAA(KvGrabber* grabber, const KvCameraLimits& limits,
                                     bool secondFlag, bool progressive)
    : KvCameraInterface(grabber, &m_Limits),
      m_Limits(limits),
      m_pSettings(std::make_unique<Settings>()) {
    m_pSettings->m_bSecondFlag = secondFlag;
    m_pSettings->m_bProgressive = progressive;
    // Construct can stop early with error info set. The object is still built, so callers learn of
    // failure only through GetErrorInfo.
    Construct(progressive);
}

KvVideoDecoderSAA::~KvVideoDecoderSAA() = default;

void KvVideoDecoderSAA::Construct(bool progressive) {
    SetParameterDefault(KvCameraParam::VENDOR, "Varkel Inc");
    KvGrabber* grabber = GetGrabber();
    // A progressive camera requires the converter. Without it construction stops before any
    // parameter or channel is added.
    if (progressive && !HasProgressiveConverter(grabber)) {
        SetErrorInfo("B/W Progressive module is not detected on this device", KvCode::WRONG_STATE,
                     SOURCE_FILE, __LINE__);
        return;
    }
    // An error already recorded, for instance by the base during its construction, also stops
    // construction here.
    if (GetErrorInfo() != KvCode::OK) {
        return;
    }
    AddParameter(CHANNEL_NAME, T::INT16, KV_PARAMETER_AUTO_ID, KvString());
    int64_t module = 0;
    // With no device, or a failed read, module stays 0 and the module test below fails.
    if (GetDevice()) {
        GetDevice()->GetParameter(KvDeviceParam::MODULE_TYPE, module);
    }
    // Only the listed module types go on; any other stops construction with a hardware error and
    // no channels.
    if (module != C::MODULE_SAA7115 && module != C::MODULE_SAA7113 && module != 4) {
        SetErrorInfo("Module is not a video decoder", KvCode::HARDWARE, SOURCE_FILE, __LINE__);
        return;
    }
    SetParameter(KvCameraParam::DATA_CHANNELS, int64_t{1});
    for (uint8_t input = 0; input < std::size(INPUT_NAMES); ++input) {
        m_InputList.push_back(input, INPUT_NAMES[input]);
    }
    const bool is7115 = IsUsingSAA7115();
    // Creates one settings object per channel the device reports, with the count capped at
    // MAX_CHANNELS so the address tables are never indexed past it. The vector position equals the
    // channel identifier.
    for (uint32_t c = 0; c < GetChannelCount() && c < C::MAX_CHANNELS; ++c) {
        if (is7115) {
            m_pSettings->m_Channels.push_back(
                std::make_unique<KvVideoSettingsSAA7115>(grabber, c, C::SAA7115_ADDRESSES[c]));
        } else {
            m_pSettings->m_Channels.push_back(
                std::make_unique<KvVideoSettingsSAA7113>(grabber, c, C::SAA7113_ADDRESSES[c]));
        }
    }
    // Must follow the loop, since SetCurrentChannel checks the vector's size and then calls
    // Current(). With zero channels it fails here, and its error is cleared at the end.
    SetCurrentChannel(KvChannel(0));
    AddNamedParameters();
    SetParameterDefault(KvCameraParam::CAMERA_NAME,
                        progressive ? "Video Decoder - SAA 7115 - B/W Progressive"
                        : is7115    ? "Video Decoder - SAA 7115"
                                    : "Video Decoder - SAA 7113");
    // Set whenever the converter exists, so a non-progressive camera on such a module writes 0 and
    // switches it off.
    if (HasProgressiveConverter(grabber)) {
        SetParameter(KvString("progressive mode"), int64_t{progressive});
    }
    SetParameter(KvCameraParam::PIXEL_TYPE,
                 static_cast<int64_t>(KvDefaultDecoderPixelType(grabber)));
    // The capture format is applied only to a connected device, and for one channel at this point.
    if (GetDevice() && GetDevice()->IsConnected()) {
        KvApplyCaptureFormat(*this, 1, false);
    }
    // Drops errors left by the setup steps after the module check; the early returns above keep
    // theirs.
    ClearErrorInfo();
}

// Must run after the family is known. The names added here have to match the channel objects, and
// both choices use IsUsingSAA7115.
void KvVideoDecoderSAA::AddNamedParameters() {
    for (const Named& n : COMMON) {
        AddParameter(n.m_pName, n.m_nType, KV_PARAMETER_AUTO_ID, KvString());
    }
    if (IsUsingSAA7115()) {
        for (const Named& n : SAA7115_ONLY) {
            AddParameter(n.m_pName, n.m_nType, KV_PARAMETER_AUTO_ID, KvString());
        }
    } else {
        for (const Named& n : SAA7113_ONLY) {
            AddParameter(n.m_pName, n.m_nType, KV_PARAMETER_AUTO_ID, KvString());
        }
    }
}

// True only when the device exists, is connected, CONTROL reads successfully and is nonzero. A
// failed read counts as no control.
bool KvVideoDecoderSAA::MayControl() const {
    int64_t control = 0;
    return GetDevice() && GetDevice()->IsConnected() &&
           GetDevice()->GetParameter(KvDeviceParam::CONTROL, control) == KvCode::OK && control != 0;
}

// Null when there are no channels or the stored identifier lies beyond the vector; every caller
// tests for that.
KvVideoSettingsSAA* KvVideoDecoderSAA::Current() const {
    const uint32_t id = m_pSettings->m_CurrentChannel.GetId();
    return id < m_pSettings->m_Channels.size() ? m_pSettings->m_Channels[id].get() : nullptr;
}

// Reads as 0 with no device or when the read fails, since count keeps its initial value.
uint16_t KvVideoDecoderSAA::GetChannelCount() const {
    uint16_t count = 0;
    if (GetDevice()) {
        GetDevice()->GetParameter(KvDeviceParam::DATA_CHANNELS, count);
    }
    return count;
}

KvResult KvVideoDecoderSAA::SetCurrentChannel(const KvChannel& channel) {
    // Checked against both the device's count and the vector, because the vector is capped at
    // MAX_CHANNELS and can be shorter.
    if (channel.GetId() >= GetChannelCount() || channel.GetId() >= m_pSettings->m_Channels.size()) {
        return SetErrorInfo("Channel ID is invalid", KvCode::INVALID_ARGUMENT, SOURCE_FILE,
                            __LINE__);
    }
    m_pSettings->m_CurrentChannel = channel;
    // The newly selected channel takes the camera's immediate-modification flag, so switching
    // channels does not lose it.
    Current()->SetImmediateModification(m_pSettings->m_bImmediateModification);
    return KvCode::OK;
}

KvChannel KvVideoDecoderSAA::GetCurrentChannel() const {
    return m_pSettings->m_CurrentChannel;
}

KvVideoSettingsSAA* KvVideoDecoderSAA::GetVideoSettings() {
    return Current();
}

// Stored on the camera as well, so channels selected later inherit it through SetCurrentChannel.
void KvVideoDecoderSAA::SetImmediateModification(bool on) {
    m_pSettings->m_bImmediateModification = on;
    if (Current()) {
        Current()->SetImmediateModification(on);
    }
}

bool KvVideoDecoderSAA::GetImmediateModification() const {
    return m_pSettings->m_bImmediateModification;
}

bool KvVideoDecoderSAA::IsUsingSAA7115() const {
    KvGrabber* grabber = GetGrabber();
    // The family is detected by the presence of the filter extension group, not by the module type
    // read in Construct.
    return grabber && grabber->GetExtensionCountByType(C::GROUP_SAA7115_FILTERS) > 0;
}

bool KvVideoDecoderSAA::IsBWProgressive() const {
    return m_pSettings->m_bProgressive;
}

bool KvVideoDecoderSAA::SwitchesInputsItself() const {
    return m_pSettings->m_bSecondFlag;
}

// A check-only call answers OK at once, for every name, without reaching the channel.
KvResult KvVideoDecoderSAA::SetParameter(const KvString& name, int64_t value, bool bCheckOnly) {
    if (bCheckOnly) {
        return KvCode::OK;
    }
    // The register name packs channel, register and data into one value, unpacked by RawRegister.
    if (name == REGISTER_NAME) {
        return RawRegister(value, true);
    }
    if (name == CHANNEL_NAME) {
        // The range test comes before the narrowing cast; SetCurrentChannel then bounds the
        // identifier by the channel count.
        if (value < 0 || value > UINT32_MAX) {
            return SetErrorInfo("Channel ID is invalid", KvCode::INVALID_ARGUMENT, SOURCE_FILE,
                                __LINE__);
        }
        if (const KvResult r = SetCurrentChannel(KvChannel(static_cast<uint32_t>(value)));
            r != KvCode::OK) {
            return r;
        }
        // The base also stores the identifier, so reads through the base match the selected
        // channel.
        return KvCameraInterface::SetParameter(name, value);
    }
    KvVideoSettingsSAA* settings = Current();
    // Other names go to the current channel. NOT_SUPPORTED means it is not one of that channel's
    // settings, and the name is handled by the base like any camera parameter.
    const KvResult r = settings ? settings->SetParameter(name, value) : KvCode::NOT_SUPPORTED;
    if (r == KvCode::NOT_SUPPORTED) {
        return KvCameraInterface::SetParameter(name, value);
    }
    if (r != KvCode::OK) {
        return SetErrorInfo(*settings);
    }
    // The camera's own parameter shows the current channel's value.
    if (GetParameterType(name) != T::UNKNOWN) {
        KvCameraInterface::SetParameter(name, value);
    }
    return KvCode::OK;
}

KvResult KvVideoDecoderSAA::GetParameter(const KvString& name, int64_t& value) const {
    // The register read and the error record need non-const access.
    auto& self = const_cast<KvVideoDecoderSAA&>(*this);  // device access and error record
    if (name == REGISTER_NAME) {
        return self.RawRegister(value, false);
    }
    if (name == CHANNEL_NAME) {
        // Answered from the record, not from the base's stored copy.
        value = m_pSettings->m_CurrentChannel.GetId();
        return KvCode::OK;
    }
    KvVideoSettingsSAA* settings = Current();
    const KvResult r = settings ? settings->GetParameter(name, value) : KvCode::NOT_SUPPORTED;
    if (r == KvCode::NOT_SUPPORTED) {
        return KvCameraInterface::GetParameter(name, value);
    }
    if (r != KvCode::OK) {
        return self.SetErrorInfo(*settings);
    }
    return KvCode::OK;
}

KvResult KvVideoDecoderSAA::SetParameter(const KvString& name, const KvString& value,
                                         bool bCheckOnly) {
    // Only names this class routes are converted to numbers. All others keep their string form in
    // the base.
    const bool routed =
        name == REGISTER_NAME || name == CHANNEL_NAME || (Current() && Current()->Maps(name));
    if (!routed) {
        return KvCameraInterface::SetParameter(name, value, bCheckOnly);
    }
    int64_t number = 0;
    // "true" and "false" become 1 and 0. Other text is parsed with base 0, so "0x10" gives 16 and
    // "010" gives 8. Empty text, or text like "12a" whose parse stops before the end, is refused.
    if (value == "true" || value == "false") {
        number = value == "true";
    } else {
        char* end = nullptr;
        number = std::strtoll(value.c_str_ascii(), &end, 0);
        if (value.IsEmpty() || *end != '\0') {
            return SetErrorInfo(
                "\"" + value.str() + "\" is not a number for \"" + name.str() + "\"",
                KvCode::WRONG_TYPE, SOURCE_FILE, __LINE__);
        }
    }
    // The numeric overload receives bCheckOnly and, for a check, answers OK without converting
    // further.
    return SetParameter(name, number, bCheckOnly);
}

KvResult KvVideoDecoderSAA::GetParameter(const KvString& name, KvString& value) const {
    // The channel name and names the current channel maps are read numerically and formatted in
    // decimal; everything else comes from the base.
    if (name != CHANNEL_NAME && !(Current() && Current()->Maps(name))) {
        return KvCameraInterface::GetParameter(name, value);
    }
    int64_t number = 0;
    if (const KvResult r = GetParameter(name, number); r != KvCode::OK) {
        return r;
    }
    value = KvString(std::to_string(number));
    return KvCode::OK;
}

// Runs an action on the current channel. With no channel it reports MISSING_FEATURE; a failing
// action's error is copied from that channel.
KvResult KvVideoDecoderSAA::OnCurrentChannel(
    const std::function<KvResult(KvVideoSettingsSAA&)>& action) {
    KvVideoSettingsSAA* settings = Current();
    if (!settings) {
        return SetErrorInfo("Parameter does not exist", KvCode::MISSING_FEATURE, SOURCE_FILE,
                            __LINE__);
    }
    return action(*settings) == KvCode::OK ? KvCode::OK : SetErrorInfo(*settings);
}

KvResult KvVideoDecoderSAA::IsAutoSwitchInput(uint8_t input, bool& on) {
    // The auto-switch calls act only on the current channel's settings.
    return OnCurrentChannel([&](KvVideoSettingsSAA& s) { return s.IsAutoSwitchInput(input, on); });
}

KvResult KvVideoDecoderSAA::AddAutoSwitchInput(uint8_t input) {
    return OnCurrentChannel([&](KvVideoSettingsSAA& s) { return s.AddAutoSwitchInput(input); });
}

KvResult KvVideoDecoderSAA::RemoveAutoSwitchInput(uint8_t input) {
    return OnCurrentChannel([&](KvVideoSettingsSAA& s) { return s.RemoveAutoSwitchInput(input); });
}

KvResult KvVideoDecoderSAA::ClearAutoSwitchInputs() {
    return OnCurrentChannel([](KvVideoSettingsSAA& s) { return s.ClearAutoSwitchInputs(); });
}

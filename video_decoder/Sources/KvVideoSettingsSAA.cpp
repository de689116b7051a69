/*
 * Translates SAA711x setting names into parameters of the grabber's extensions, with one extension
 * per settings group and channel. The constructors fill m_Map with name → (group + channel,
 * index), where the index is the name's position in its list. SetParameter and GetParameter look a
 * name up there and use the extension the grabber holds under that type. The auto-switch methods
 * read and rewrite one bitmask parameter of the general group, and ApplyExtensions pushes changed
 * groups to the module. m_bImmediateModification decides whether a set value is applied at once or
 * left pending for an Apply.
 */
#include "KvVideoSettingsSAA.h"

#include "KvCaptureRegisters.h"
#include "KvGrabber.h"
#include "KvGrabberExtension.h"

namespace C = KvCaptureReg;

namespace {
constexpr const char* SOURCE_FILE = "KvVideoSettingsSAA";
// Every settings group ApplyExtensions visits, in this order; like the mapped types, each is
// offset by the channel.
constexpr uint32_t GROUPS[] = {
    C::GROUP_GENERAL,         C::GROUP_PICTURE,         C::GROUP_GAIN,
    C::GROUP_SAA7115_FILTERS, C::GROUP_SAA7113_FILTERS, C::GROUP_SAA7115_SYNC};
}  // namespace

KvVideoSettingsSAA::KvVideoSettingsSAA(KvGrabber* grabber, uint32_t channel, uint8_t address)
    : m_nChannel(channel), m_pGrabber(grabber), m_nAddress(address) {}

// The channel is folded into the stored type here, so one object reaches only its own channel's
// extensions: "hue" on channel 1 becomes {GROUP_PICTURE + 1, 3}. Mapping a name again overwrites
// its earlier entry.
void KvVideoSettingsSAA::Map(const char* name, uint32_t group, uint32_t index) {
    m_Map[name] = {group + m_nChannel, index};
}

// Maps the names both chips share. The index is the array position, so inserting or reordering a
// name moves the index of every name after it, and the order must match the extension's parameter
// order.
void KvVideoSettingsSAA::MapCommon() {
    const char* general[] = {"video_source",
                             "progressive mode",
                             "progressive_output_level",
                             "progressive_ire_black_level",
                             "automatic_field_detection",
                             "field_selection",
                             "horizontal_time_constant",
                             "vertical_noise_reduction",
                             "fast_colour_time_constant",
                             "colour_detection_standard",
                             "automatic_chroma_detection",
                             "auto input switching mask"};
    // The last general name lands at index 11, which is the parameter the tests read the switching
    // mask from.
    for (uint32_t i = 0; i < std::size(general); ++i) {
        Map(general[i], C::GROUP_GENERAL, i);
    }
    const char* picture[] = {"brightness", "contrast", "saturation", "hue"};
    for (uint32_t i = 0; i < std::size(picture); ++i) {
        Map(picture[i], C::GROUP_PICTURE, i);
    }
    const char* gain[] = {"automatic_gain_control",        "static_gain_control",
                          "static_gain_control1",          "static_gain_control2",
                          "automatic_chroma_gain_control", "chroma_gain"};
    for (uint32_t i = 0; i < std::size(gain); ++i) {
        Map(gain[i], C::GROUP_GAIN, i);
    }
}

// The SAA7115 variant adds eight filter names at indices 0 to 7, plus the sync group.
KvVideoSettingsSAA7115::KvVideoSettingsSAA7115(KvGrabber* grabber, uint32_t channel,
                                               uint8_t address)
    : KvVideoSettingsSAA(grabber, channel, address) {
    MapCommon();
    const char* filters[] = {"luma_filter",
                             "chroma_trap_comb_filter_bypass",
                             "luma_comb_filter",
                             "chroma_comb_filter",
                             "large_chroma_luma_bandwidth",
                             "chroma_luma_bandwidth_adjust",
                             "secam_color_killer_level",
                             "pal_ntsc_color_killer_level"};
    for (uint32_t i = 0; i < std::size(filters); ++i) {
        Map(filters[i], C::GROUP_SAA7115_FILTERS, i);
    }
    // Only the three vertical sync names get real parameter indices, 0 to 2.
    Map("Vsync", C::GROUP_SAA7115_SYNC, 0);
    Map("vsync_start", C::GROUP_SAA7115_SYNC, 1);
    Map("vsync_stop", C::GROUP_SAA7115_SYNC, 2);
    // The horizontal names are known to the map but carry NO_INDEX instead of a parameter
    // position.
    for (const char* name : {"hsync", "hsync_start", "hsync_stop"}) {
        Map(name, C::GROUP_SAA7115_SYNC, NO_INDEX);
    }
}

// The SAA7113 variant adds six filter names and no sync names, so a sync name on this variant is
// reported as a missing parameter.
KvVideoSettingsSAA7113::KvVideoSettingsSAA7113(KvGrabber* grabber, uint32_t channel,
                                               uint8_t address)
    : KvVideoSettingsSAA(grabber, channel, address) {
    MapCommon();
    const char* filters[] = {"aperture_factor",       "aperture_bandpass",
                             "prefilter_active",      "chroma_trap_bypass",
                             "chrominance_bandwidth", "automatic_color_killer"};
    for (uint32_t i = 0; i < std::size(filters); ++i) {
        Map(filters[i], C::GROUP_SAA7113_FILTERS, i);
    }
}

// An unknown name, a missing grabber or a missing extension all end here with MISSING_FEATURE and
// "Parameter does not exist"; the caller's line goes into the error info.
KvResult KvVideoSettingsSAA::NoSuchParameter(int line) {
    return SetErrorInfo("Parameter does not exist", KvCode::MISSING_FEATURE, SOURCE_FILE, line);
}

// Returns null without a grabber; otherwise returns whatever the grabber holds for this group's
// type on the channel.
KvGrabberExtension* KvVideoSettingsSAA::Extension(uint32_t group) {
    return m_pGrabber ? m_pGrabber->GetExtension(group + m_nChannel) : nullptr;
}

KvResult KvVideoSettingsSAA::SetParameter(const KvString& name, int64_t value, bool bCheckOnly) {
    const auto found = m_Map.find(name.str());
    // The {0, 0} fallback only gives the binding values; with no map entry the extension stays
    // null, and the call returns before using them.
    const auto [type, index] = found != m_Map.end() ? found->second : std::pair{0u, 0u};
    KvGrabberExtension* extension =
        found != m_Map.end() && m_pGrabber ? m_pGrabber->GetExtension(type) : nullptr;
    if (!extension) {
        return NoSuchParameter(__LINE__);
    }
    // The extension judges the value, for example its range; a refused value is reported with the
    // extension's own error and nothing is applied.
    if (extension->SetValue(index, value, bCheckOnly) != KvCode::OK) {
        return SetErrorInfo(*extension);
    }
    // Check-only calls never apply. Otherwise the value reaches the module now only when immediate
    // modification is on; if not, it stays a changed parameter for ApplyExtensions.
    if (!bCheckOnly && m_bImmediateModification && extension->Apply() != KvCode::OK) {
        return SetErrorInfo(*extension);
    }
    return KvCode::OK;
}

// Reads only the value the extension holds; nothing is applied or fetched here.
KvResult KvVideoSettingsSAA::GetParameter(const KvString& name, int64_t& value) {
    const auto found = m_Map.find(name.str());
    KvGrabberExtension* extension = found != m_Map.end() && m_pGrabber
                                        ? m_pGrabber->GetExtension(found->second.first)
                                        : nullptr;
    if (!extension) {
        return NoSuchParameter(__LINE__);
    }
    if (extension->GetValue(found->second.second, value) != KvCode::OK) {
        return SetErrorInfo(*extension);
    }
    return KvCode::OK;
}

// Stores the mask in the general extension, and applies it at once only when immediate
// modification is on.
KvResult KvVideoSettingsSAA::WriteMask(KvGrabberExtension& general, int64_t mask) {
    if (general.SetValue(SWITCHING_MASK, mask) != KvCode::OK) {
        return SetErrorInfo(general);
    }
    if (m_bImmediateModification && general.Apply() != KvCode::OK) {
        return SetErrorInfo(general);
    }
    return KvCode::OK;
}

// Hands the general extension back through general, so the caller writes the new mask without a
// second lookup; on failure, general may be null.
KvResult KvVideoSettingsSAA::ReadMask(KvGrabberExtension*& general, int64_t& mask) {
    general = Extension(C::GROUP_GENERAL);
    if (!general) {
        return NoSuchParameter(__LINE__);
    }
    if (general->GetValue(SWITCHING_MASK, mask) != KvCode::OK) {
        return SetErrorInfo(*general);
    }
    return KvCode::OK;
}

KvResult KvVideoSettingsSAA::IsAutoSwitchInput(uint8_t input, bool& on) {
    KvGrabberExtension* general = nullptr;
    int64_t mask = 0;
    if (const KvResult r = ReadMask(general, mask); r != KvCode::OK) {
        return r;
    }
    // Inputs 63 and up have no bit in the mask and report off. Example: mask 8 | 2 = 10 reports
    // inputs 1 and 3 on and input 2 off.
    on = input < 63 && (mask & (int64_t{1} << input)) != 0;
    return KvCode::OK;
}

// Example: with mask 8, adding input 1 writes 8 | 2 = 10.
KvResult KvVideoSettingsSAA::AddAutoSwitchInput(uint8_t input) {
    KvGrabberExtension* general = nullptr;
    int64_t mask = 0;
    if (const KvResult r = ReadMask(general, mask); r != KvCode::OK) {
        return r;
    }
    // An input past the mask's range is refused by the extension's range.
    return WriteMask(*general, input < 63 ? mask | (int64_t{1} << input) : -1);
}

KvResult KvVideoSettingsSAA::RemoveAutoSwitchInput(uint8_t input) {
    KvGrabberExtension* general = nullptr;
    int64_t mask = 0;
    if (const KvResult r = ReadMask(general, mask); r != KvCode::OK) {
        return r;
    }
    // For an input past the mask's range, the mask is written back unchanged and, with immediate
    // modification, still applied.
    return WriteMask(*general, input < 63 ? mask & ~(int64_t{1} << input) : mask);
}

KvResult KvVideoSettingsSAA::ClearAutoSwitchInputs() {
    KvGrabberExtension* general = nullptr;
    int64_t mask = 0;
    if (const KvResult r = ReadMask(general, mask); r != KvCode::OK) {
        return r;
    }
    // The read is still made so that a missing general extension fails before anything is written.
    return WriteMask(*general, 0);
}

KvResult KvVideoSettingsSAA::ApplyExtensions(bool force) {
    for (const uint32_t group : GROUPS) {
        // A group the grabber holds no extension of for this channel is skipped rather than
        // treated as an error.
        KvGrabberExtension* extension =
            m_pGrabber && m_pGrabber->GetExtensionCountByType(group + m_nChannel) > 0
                ? m_pGrabber->GetExtension(group + m_nChannel)
                : nullptr;
        // With force, every present group is applied; otherwise only groups with a changed
        // parameter are. The first failing Apply ends the loop, leaving earlier groups applied and
        // later ones not.
        if (extension && (force || extension->IsAnyParameterChanged()) &&
            extension->Apply() != KvCode::OK) {
            return SetErrorInfo(*extension);
        }
    }
    return KvCode::OK;
}

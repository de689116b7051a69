/*
 * Simulates a capture module holding either one TVP5145 or between 1 and MAX_CHANNELS SAA711x
 * decoders. Each channel owns a chip, a settings vector per offered group and an output pixel
 * type. A preset name becomes options; the constructor builds the chips and fills each offered
 * group with its defaults. The host reaches the chips through raw I2C transfers or through the
 * video-controller words, and FrameOf combines a chip's Picture() with the module's shape and
 * size. The entries here that touch channels take m_mLock; FrameOf, SwitchInputIfLost and
 * ControllerTransfer take no lock and run under the caller's lock.
 */
#include "SimCaptureModule.h"

#include <algorithm>

#include "KvCaptureRegisters.h"
#include "SimSaa711x.h"
#include "SimSaaFirmware.h"
#include "SimTvp5145.h"

namespace C = KvCaptureReg;
using Chip = SimCaptureModuleOptions::Chip;

// An unknown name gives no value. Only "saa7115-bw" gets index 1 and the progressive converter;
// all three SAA names get two channels and input switching.
std::optional<SimCaptureModuleOptions> SimCaptureModulePreset(std::string_view name) {
    SimCaptureModuleOptions options;
    if (name == "tvp5145") {
        options.m_nType = C::MODULE_TVP5145_NEXT;
    } else if (name == "tvp5145-i2c") {
        options.m_nType = C::MODULE_TVP5145;
        options.m_nFeatures = C::FEATURE_DECODER_ON_I2C;
    } else if (name == "saa7113" || name == "saa7115" || name == "saa7115-bw") {
        const bool is7113 = name == "saa7113";
        options.m_eChip = is7113 ? Chip::SAA7113 : Chip::SAA7115;
        options.m_nType = is7113 ? C::MODULE_SAA7113 : C::MODULE_SAA7115;
        options.m_nIndex = name == "saa7115-bw" ? 1 : 0;
        options.m_nFeatures = C::FEATURE_INPUT_SWITCHING;
        options.m_nChannels = 2;
        options.m_bProgressive = name == "saa7115-bw";
    } else {
        return std::nullopt;
    }
    return options;
}

SimCaptureModule::SimCaptureModule(const SimCaptureModuleOptions& options, const SimWiring& wiring)
    : m_Options(options), m_Wiring(wiring) {
    const bool tvp = options.m_eChip == Chip::TVP5145;
    // The requested count is clamped to 1 .. MAX_CHANNELS, and a TVP5145 module always has one
    // channel. m_Options is rewritten so that the stored count matches the real number of
    // channels, which also keeps the address table lookup below in range.
    const uint32_t channels = std::clamp<uint32_t>(options.m_nChannels, 1, C::MAX_CHANNELS);
    m_Options.m_nChannels = tvp ? 1 : channels;
    m_Channels.resize(m_Options.m_nChannels);
    for (uint32_t c = 0; c < m_Options.m_nChannels; ++c) {
        Channel& channel = m_Channels[c];
        if (tvp) {
            channel.m_pChip = std::make_unique<SimTvp5145>(C::TVP5145_ADDRESS, m_Wiring);
            continue;
        }
        const bool is7113 = options.m_eChip == Chip::SAA7113;
        channel.m_pChip = std::make_unique<SimSaa711x>(
            is7113 ? SimSaa711x::Kind::SAA7113 : SimSaa711x::Kind::SAA7115,
            is7113 ? C::SAA7113_ADDRESSES[c] : C::SAA7115_ADDRESSES[c], m_Wiring);
        // Groups lie 16 apart. Only groups this chip offers get a vector, holding one default per
        // setting, so the keys of m_Settings are exactly the blocks the chip has. A TVP5145
        // channel gets none. The directory, ChannelOf and SwitchInputIfLost all rely on this.
        for (uint32_t group = C::GROUP_GENERAL; group <= C::GROUP_SAA7115_SYNC; group += 16) {
            if (OfferedMask(group) != 0) {
                std::vector<int64_t>& values = channel.m_Settings[group];
                for (const C::Setting& setting : C::SettingsOf(group)) {
                    values.push_back(setting.m_nDefault);
                }
            }
        }
    }
}

SimCaptureModule::~SimCaptureModule() = default;

uint32_t SimCaptureModule::OfferedMask(uint32_t group) const {
    // The TVP5145 offers no settings blocks; the SAA masks depend on the chip kind and on the
    // progressive converter.
    if (m_Options.m_eChip == Chip::TVP5145) {
        return 0;
    }
    const auto kind =
        m_Options.m_eChip == Chip::SAA7113 ? SimSaa711x::Kind::SAA7113 : SimSaa711x::Kind::SAA7115;
    return SimSaaOfferedMask(kind, m_Options.m_bProgressive, group);
}

bool SimCaptureModule::AcceptsOutput(uint32_t pixelType) const {
    // The interlaced flag is removed before the table lookup, so a listed type is accepted with or
    // without it.
    const uint32_t type = pixelType & ~C::INTERLACED;
    const bool deep = (type & 0xFFFF) == 2;
    if (std::find(std::begin(C::OUTPUT_TYPES), std::end(C::OUTPUT_TYPES), type) ==
        std::end(C::OUTPUT_TYPES)) {
        return false;
    }
    if (m_Options.m_bProgressive) {
        // The comparison is made after the flag is removed, so 0x10001 with INTERLACED is also
        // accepted.
        return type == 0x10001;  // black and white, 8 bits
    }
    if (m_Options.m_eChip == Chip::SAA7113) {
        // 10 bits only as plain grayscale, and never as two fields.
        return !deep || pixelType == 0x10002;
    }
    return true;
}

std::optional<std::vector<uint8_t>> SimCaptureModule::I2cTransfer(uint8_t address,
                                                                  std::span<const uint8_t> bytes) {
    std::lock_guard lock(m_mLock);
    for (Channel& channel : m_Channels) {
        SimDecoderChip& chip = *channel.m_pChip;
        // A chip held in reset does not answer. When no chip answers, nullopt marks the address as
        // not acknowledged.
        if (chip.Address() != address || chip.IsInReset()) {
            continue;
        }
        // A single byte names a register and the answer is that register's value.
        if (bytes.size() == 1) {
            uint8_t value = 0;
            chip.Read(bytes[0], value);
            return std::vector<uint8_t>{value};
        }
        // The first byte is the start register and the rest go to consecutive registers: {0x0A,
        // 0x80, 0x40} writes 0x0A = 0x80 and 0x0B = 0x40.
        for (size_t i = 1; i < bytes.size(); ++i) {
            chip.Write(static_cast<uint8_t>(bytes[0] + i - 1), bytes[i]);
        }
        return std::vector<uint8_t>{};
    }
    return std::nullopt;
}

void SimCaptureModule::ControllerTransfer(bool write) {
    // Only channel 0 is reached, and only a TVP5145 acknowledges. On SAA modules every controller
    // transfer ends as VC_FAILED.
    SimDecoderChip& chip = *m_Channels[0].m_pChip;
    const auto reg = static_cast<uint8_t>(m_nController[C::VC_ADDRESS]);
    bool acknowledged = false;
    if (m_Options.m_eChip == Chip::TVP5145) {
        if (write) {
            acknowledged = chip.Write(reg, static_cast<uint8_t>(m_nController[C::VC_DATA]));
        } else {
            uint8_t value = 0;
            acknowledged = chip.Read(reg, value);
            m_nController[C::VC_DATA] = value;
        }
    }
    // The whole status word is replaced, which clears any earlier done or failed bit.
    m_nController[C::VC_STATUS] = acknowledged ? C::VC_DONE : C::VC_FAILED;
}

void SimCaptureModule::SwitchInputIfLost(Channel& channel) {
    // A TVP5145 channel has an empty settings map, so it returns here before the cast to
    // SimSaa711x.
    if (!(m_Options.m_nFeatures & C::FEATURE_INPUT_SWITCHING) || channel.m_Settings.empty()) {
        return;
    }
    auto& chip = static_cast<SimSaa711x&>(*channel.m_pChip);
    const uint32_t mask = static_cast<uint32_t>(
        channel.m_Settings[C::GROUP_GENERAL][C::GENERAL_INPUT_SWITCHING_MASK]);
    uint8_t input = 0;
    // Nothing changes when the mask is 0, when the input register cannot be read (for example in
    // reset), or when the selected input still has video.
    if (mask == 0 || !chip.Read(SimSaaReg::INPUT, input) || chip.InputHasSignal(input & 0x0F)) {
        return;
    }
    // The lowest-numbered masked input with video wins, and bits 7..4 of register 0x02 are kept.
    // Example: with mask 0x0A and input 0 lost, input 1 is tried first; if it has video, (input &
    // 0xF0) | 1 is written.
    for (uint8_t n = 0; n < SimSaaReg::INPUT_COUNT; ++n) {
        if ((mask & (1u << n)) && chip.InputHasSignal(n)) {
            chip.Write(SimSaaReg::INPUT, static_cast<uint8_t>((input & 0xF0) | n));
            return;
        }
    }
}

SimCaptureModule::Frame SimCaptureModule::FrameOf(Channel& channel) {
    // A frame read can therefore write the decoder's input register.
    SwitchInputIfLost(channel);
    Frame frame;
    frame.m_Picture = channel.m_pChip->Picture();
    // A chip held in reset gives no output, whatever its registers say.
    if (channel.m_pChip->IsInReset()) {
        frame.m_Picture.m_bOutputEnabled = false;
    }
    frame.m_Shape.m_nPixelType = channel.m_nPixelType;
    frame.m_Shape.m_bCropped = m_bCropping;
    // Only a progressive module reads these flags, from words 2 and 3 of its general settings;
    // otherwise the shape keeps its defaults.
    if (m_Options.m_bProgressive) {
        const std::vector<int64_t>& general = channel.m_Settings[C::GROUP_GENERAL];
        frame.m_Shape.m_bProgressive = general[C::GENERAL_PROGRESSIVE_MODE] != 0;
        frame.m_Shape.m_bLimitedRange = general[2] != 0;
        frame.m_Shape.m_bRemoveSetup = general[3] != 0;
    }
    // The size is computed last, because it depends on both the picture and the shape.
    frame.m_Size = SimFrameSizeOf(frame.m_Picture, frame.m_Shape);
    return frame;
}

SimCaptureModule::Frame SimCaptureModule::CurrentFrame(uint32_t channel) {
    std::lock_guard lock(m_mLock);
    if (channel >= m_Channels.size()) {
        // An out-of-range channel gives a default Frame with zero size.
        return {};
    }
    return FrameOf(m_Channels[channel]);
}

uint8_t SimCaptureModule::ChipRegister(uint32_t channel, uint8_t reg) {
    std::lock_guard lock(m_mLock);
    // An out-of-range channel reads as 0.
    return channel < m_Channels.size() ? m_Channels[channel].m_pChip->Register(reg) : 0;
}

std::vector<std::pair<uint8_t, uint8_t>> SimCaptureModule::TakeChipWrites(uint32_t channel) {
    std::lock_guard lock(m_mLock);
    return channel < m_Channels.size() ? m_Channels[channel].m_pChip->TakeWrites()
                                       : std::vector<std::pair<uint8_t, uint8_t>>{};
}

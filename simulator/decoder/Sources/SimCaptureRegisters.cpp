// The capture module's register window: the addresses of KvCaptureReg taken
// apart and handed to the module's parts.
#include <algorithm>

#include "KvByteOrder.h"
#include "KvCaptureRegisters.h"
#include "KvGvcp.h"
#include "SimCaptureModule.h"
#include "SimSaa711x.h"
#include "SimSaaFirmware.h"

namespace C = KvCaptureReg;
using namespace Gvcp::Status;

namespace {

// A half-open range: base is inside, base + size is not.
bool InRange(uint32_t address, uint32_t base, uint32_t size) {
    return address >= base && address < base + size;
}

}  // namespace

// Addresses from SETTINGS_BASE up form one window of SETTINGS_STRIDE bytes per settings type. For
// example, SETTINGS_BASE + 2 * SETTINGS_STRIDE + 16 is type 2 at offset 16. Lower addresses are
// read as big-endian 32-bit words, and a tail shorter than 4 bytes is left untouched. The first
// failing word ends the read with its status, after the earlier words have already been filled.
uint16_t SimCaptureModule::Read(uint32_t offset, std::span<uint8_t> out) {
    const uint32_t address = C::BASE + offset;
    std::lock_guard lock(m_mLock);
    if (address >= C::SETTINGS_BASE) {
        const uint32_t type = (address - C::SETTINGS_BASE) / C::SETTINGS_STRIDE;
        return ReadSettings(type, (address - C::SETTINGS_BASE) % C::SETTINGS_STRIDE, out);
    }
    for (size_t i = 0; i + 4 <= out.size(); i += 4) {
        uint32_t value = 0;
        if (const uint16_t status = ReadWord(address + static_cast<uint32_t>(i), value);
            status != SUCCESS) {
            return status;
        }
        KvBigEndian::Put32(&out[i], value);
    }
    return SUCCESS;
}

// Mirrors Read. Words before a failing word remain written.
uint16_t SimCaptureModule::Write(uint32_t offset, std::span<const uint8_t> data) {
    const uint32_t address = C::BASE + offset;
    std::lock_guard lock(m_mLock);
    if (address >= C::SETTINGS_BASE) {
        const uint32_t type = (address - C::SETTINGS_BASE) / C::SETTINGS_STRIDE;
        return WriteSettings(type, (address - C::SETTINGS_BASE) % C::SETTINGS_STRIDE, data);
    }
    for (size_t i = 0; i + 4 <= data.size(); i += 4) {
        if (const uint16_t status =
                WriteWord(address + static_cast<uint32_t>(i), KvBigEndian::Get32(&data[i]));
            status != SUCCESS) {
            return status;
        }
    }
    return SUCCESS;
}

uint16_t SimCaptureModule::ReadWord(uint32_t address, uint32_t& value) {
    if (address == C::DECODER_RESET) {
        // Reads back only the hold bit.
        value = m_bResetHeld ? C::DECODER_RESET_HOLD : 0;
    } else if (address == C::CAPTURE_CONTROL) {
        value = m_bCropping ? C::AUTOMATIC_CROPPING : 0;
    } else if (InRange(address, C::VIDEO_CONTROLLER, 4 * C::VC_REGISTERS)) {
        const uint32_t n = (address - C::VIDEO_CONTROLLER) / 4;
        // Controller word 2 always reads as 0 and ignores writes.
        value = n == 2 ? 0 : m_nController[n];
    } else if (InRange(address, C::FORMAT_BASE, C::FORMAT_STRIDE * C::MAX_CHANNELS)) {
        const uint32_t c = (address - C::FORMAT_BASE) / C::FORMAT_STRIDE;
        const uint32_t word = (address - C::FORMAT_BASE) % C::FORMAT_STRIDE;
        if (c >= m_Channels.size() || word >= 4 * C::FORMAT_WORDS) {
            return INVALID_ADDRESS;
        }
        // FrameOf can switch a lost input, so even reading a format word may write an SAA input
        // register.
        const Frame frame = FrameOf(m_Channels[c]);
        const SimDecoderPicture& p = frame.m_Picture;
        switch (word) {
            case C::FORMAT_PIXEL_TYPE:
                value = m_Channels[c].m_nPixelType;
                break;
            case C::FORMAT_WIDTH:
                value = frame.m_Size.m_nWidth;
                break;
            case C::FORMAT_HEIGHT:
                value = frame.m_Size.m_nHeight;
                break;
            case C::FORMAT_MILLI_FPS:
                // Rounded to the nearest thousandth: 30000/1001 fps (about 29.97003) reads as
                // 29970.
                value = static_cast<uint32_t>(frame.m_Size.m_dFrameRate * 1000 + 0.5);
                break;
            default:
                // Every other word inside FORMAT_WORDS reads as the status flags. The fields flag
                // is set unless the progressive converter joins both fields.
                value = (p.HasSignal() ? C::STATUS_SIGNAL : 0) |
                        (frame.m_Shape.m_bProgressive ? 0 : C::STATUS_FIELDS) |
                        (p.m_Standard.m_b625Lines ? C::STATUS_625_LINES : 0);
                break;
        }
    } else if (InRange(address, C::DIRECTORY, 4 + 8 * C::DIRECTORY_MAX)) {
        // Count, then (type, mask) per block, channel by channel.
        std::vector<uint32_t> words{0};
        for (uint32_t c = 0; c < m_Channels.size(); ++c) {
            for (const auto& [group, values] : m_Channels[c].m_Settings) {
                // The type adds the channel number to the group; ChannelOf splits it again with
                // CHANNEL_MASK and GROUP_MASK.
                words.push_back(group + c);
                words.push_back(OfferedMask(group));
                ++words[0];
            }
        }
        const size_t index = (address - C::DIRECTORY) / 4;
        value = index < words.size() ? words[index] : 0;
    } else {
        return INVALID_ADDRESS;
    }
    return SUCCESS;
}

uint16_t SimCaptureModule::WriteWord(uint32_t address, uint32_t value) {
    if (address == C::DECODER_RESET) {
        m_bResetHeld = (value & C::DECODER_RESET_HOLD) != 0;
        // The hold applies to every chip at once.
        for (Channel& channel : m_Channels) {
            channel.m_pChip->HoldInReset(m_bResetHeld);
        }
    } else if (address == C::CAPTURE_CONTROL) {
        m_bCropping = (value & C::AUTOMATIC_CROPPING) != 0;
    } else if (InRange(address, C::VIDEO_CONTROLLER, 4 * C::VC_REGISTERS)) {
        const uint32_t n = (address - C::VIDEO_CONTROLLER) / 4;
        if (n == C::VC_STATUS) {
            // Write-one-to-clear: the set bits of value are cleared from the status.
            m_nController[n] &= ~value;
        } else if (n != 2) {
            // Only the low byte is kept. Writing VC_DATA starts a write of that byte to the
            // register held in VC_ADDRESS, and writing any other word starts a read into VC_DATA.
            // A write therefore needs the address set first, and writing the address alone already
            // fetches that register's value.
            m_nController[n] = value & 0xFF;
            ControllerTransfer(n == C::VC_DATA);
        }
    } else if (InRange(address, C::FORMAT_BASE, C::FORMAT_STRIDE * C::MAX_CHANNELS)) {
        const uint32_t c = (address - C::FORMAT_BASE) / C::FORMAT_STRIDE;
        const uint32_t word = (address - C::FORMAT_BASE) % C::FORMAT_STRIDE;
        if (c >= m_Channels.size() || word >= 4 * C::FORMAT_WORDS) {
            return INVALID_ADDRESS;
        }
        // The pixel type is the only format word that can be written.
        if (word != C::FORMAT_PIXEL_TYPE) {
            return WRITE_PROTECT;
        }
        if (!AcceptsOutput(value)) {
            // A refused type leaves the old type in place.
            return INVALID_PARAMETER;
        }
        m_Channels[c].m_nPixelType = value;
    } else if (InRange(address, C::DIRECTORY, 4 + 8 * C::DIRECTORY_MAX)) {
        return WRITE_PROTECT;
    } else {
        return INVALID_ADDRESS;
    }
    return SUCCESS;
}

SimCaptureModule::Channel* SimCaptureModule::ChannelOf(uint32_t type) {
    // The low bits pick the channel and the group bits must name a block that channel holds.
    // TVP5145 channels hold none, so any settings access to them fails.
    const uint32_t c = type & C::CHANNEL_MASK;
    if (c >= m_Channels.size()) {
        return nullptr;
    }
    Channel& channel = m_Channels[c];
    return channel.m_Settings.contains(type & C::GROUP_MASK) ? &channel : nullptr;
}

uint16_t SimCaptureModule::ReadSettings(uint32_t type, uint32_t offset, std::span<uint8_t> out) {
    Channel* channel = ChannelOf(type);
    // Reads may not run past the end of the type's window. Each 8-byte slot holds one value as two
    // big-endian words, high word first, so -1 reads as eight 0xFF bytes. Parameters that are not
    // offered, and slots past the last parameter, read as 0, as does a tail shorter than 8 bytes.
    if (!channel || offset + out.size() > C::SETTINGS_STRIDE) {
        return INVALID_ADDRESS;
    }
    const uint32_t group = type & C::GROUP_MASK;
    const std::vector<int64_t>& values = channel->m_Settings[group];
    const uint32_t mask = OfferedMask(group);
    std::fill(out.begin(), out.end(), uint8_t{0});
    for (size_t i = 0; i + 8 <= out.size(); i += 8) {
        const size_t n = (offset + i) / 8;
        if (n < values.size() && (mask & (1u << n))) {
            const auto value = static_cast<uint64_t>(values[n]);
            KvBigEndian::Put32(&out[i], static_cast<uint32_t>(value >> 32));
            KvBigEndian::Put32(&out[i + 4], static_cast<uint32_t>(value));
        }
    }
    return SUCCESS;
}

uint16_t SimCaptureModule::WriteSettings(uint32_t type, uint32_t offset,
                                         std::span<const uint8_t> data) {
    Channel* channel = ChannelOf(type);
    if (!channel || offset + data.size() > C::SETTINGS_STRIDE) {
        return INVALID_ADDRESS;
    }
    // Writes must be whole 8-byte values starting on an 8-byte boundary.
    if (offset % 8 != 0 || data.size() % 8 != 0) {
        return INVALID_PARAMETER;
    }
    const uint32_t group = type & C::GROUP_MASK;
    const auto settings = C::SettingsOf(group);
    const uint32_t mask = OfferedMask(group);
    // The new values go into a copy, so a refused value or a failed chip write leaves the stored
    // settings unchanged.
    std::vector<int64_t> values = channel->m_Settings[group];
    for (size_t i = 0; i < data.size(); i += 8) {
        const size_t n = (offset + i) / 8;
        // Parameters that are not offered are skipped silently and do not refuse the write.
        if (n >= settings.size() || !(mask & (1u << n))) {
            continue;  // not offered here: ignored
        }
        const auto value = static_cast<int64_t>((uint64_t{KvBigEndian::Get32(&data[i])} << 32) |
                                                KvBigEndian::Get32(&data[i + 4]));
        // Each value is checked against its setting's minimum and maximum. One value out of range
        // refuses the whole write.
        if (value < settings[n].m_nMin || value > settings[n].m_nMax) {
            return INVALID_PARAMETER;  // refused whole
        }
        values[n] = value;
    }
    auto& chip = static_cast<SimSaa711x&>(*channel->m_pChip);
    // Every value of the group is programmed, not only the changed ones. ChannelOf finds only
    // channels with settings, and only SAA channels have them.
    if (!SimProgramSaa(chip, group, values)) {
        return ERROR;  // the decoder is held in reset
    }
    channel->m_Settings[group] = std::move(values);
    // Applied after any accepted write, so a new switching mask takes effect at once instead of
    // waiting for the next frame read.
    SwitchInputIfLost(*channel);
    return SUCCESS;
}

/*
 * Turns settings blocks of 64-bit values into SAA711x register writes. SimSaaOfferedMask reports,
 * one bit per slot index, which slots of each group a chip kind offers. SimProgramSaa packs a
 * group's values into register bit fields and writes them in listed order. It stops at the first
 * write the chip refuses, so earlier writes of that group remain.
 */
#include "SimSaaFirmware.h"

#include <initializer_list>
#include <utility>

#include "KvCaptureRegisters.h"

using namespace SimSaaReg;
namespace C = KvCaptureReg;

namespace {

constexpr uint32_t Bits(std::initializer_list<uint32_t> indices) {
    uint32_t mask = 0;
    for (uint32_t i : indices) {
        mask |= 1u << i;
    }
    return mask;
}

// Keeps the low 8 bits: 0x1A3 becomes 0xA3.
uint8_t Byte(int64_t value) {
    return static_cast<uint8_t>(value);
}

// Writes register-value pairs; false at the first the chip does not take.
bool WriteAll(SimSaa711x& chip, std::initializer_list<std::pair<uint8_t, int64_t>> writes) {
    for (const auto& [reg, value] : writes) {
        if (!chip.Write(reg, Byte(value))) {
            return false;
        }
    }
    return true;
}

}  // namespace

uint32_t SimSaaOfferedMask(SimSaa711x::Kind kind, bool progressive, uint32_t group) {
    const bool is7115 = kind == SimSaa711x::Kind::SAA7115;
    switch (group) {
        case C::GROUP_GENERAL: {
            // The automatic chroma detection slot is offered only on the SAA7115, and slots 1-3
            // only when progressive.
            uint32_t mask = Bits({0, 4, 5, 6, 7, 8, 9, 11});
            if (is7115) {
                mask |= Bits({C::GENERAL_AUTOMATIC_CHROMA_DETECTION});
            }
            if (progressive) {
                mask |= Bits({1, 2, 3});
            }
            return mask;
        }
        case C::GROUP_PICTURE:
            return Bits({0, 1, 2, 3});
        case C::GROUP_GAIN:
            return Bits({0, 1, 2, 3, 4, 5});
        case C::GROUP_SAA7115_FILTERS:
            return is7115 ? Bits({0, 1, 2, 3, 4, 5, 6, 7}) : 0;
        case C::GROUP_SAA7115_SYNC:
            return is7115 ? Bits({0, 1, 2}) : 0;
        case C::GROUP_SAA7113_FILTERS:
            return is7115 ? 0 : Bits({0, 1, 2, 3, 4, 5});
        default:
            return 0;
    }
}

bool SimProgramSaa(SimSaa711x& chip, uint32_t group, std::span<const int64_t> v) {
    // A block shorter than the group's setting list fails before any write.
    if (v.size() < C::SettingsOf(group).size()) {
        return false;
    }
    switch (group) {
        case C::GROUP_GENERAL: {
            uint8_t input = 0;
            // Reads INPUT first so its upper nibble survives the write. In reset the read fails
            // and leaves input at 0, and the first write then fails too. v[1] to v[3] are not
            // written.
            chip.Read(INPUT, input);
            return WriteAll(chip, {{INPUT, (input & 0xF0) | v[0]},
                                   {SYNC, v[4] << 7 | v[5] << 6 | v[6] << 3 | v[7]},
                                   {CHROMA_CONTROL, v[9] << 4 | v[8] << 3 | v[10]}});
        }
        case C::GROUP_PICTURE:
            return WriteAll(
                chip, {{BRIGHTNESS, v[0]}, {CONTRAST, v[1]}, {SATURATION, v[2]}, {HUE, v[3]}});
        case C::GROUP_GAIN:
            return WriteAll(chip,
                            {{GAIN_CONTROL, v[0] | v[1] << 1 | (v[2] >> 8) << 2 | (v[3] >> 8) << 3},
                             {GAIN_1, v[2]},
                             {GAIN_2, v[3]},
                             {CHROMA_GAIN, v[4] << 7 | v[5]}});
        case C::GROUP_SAA7115_FILTERS:
            return WriteAll(chip, {{LUMINANCE, v[0] | v[2] << 6 | v[1] << 7},
                                   {CHROMA_BANDWIDTH, v[5] | v[4] << 3},
                                   {COLOUR_KILLERS, v[7] << 6 | v[6] << 4 | v[3]}});
        case C::GROUP_SAA7113_FILTERS:
            return WriteAll(chip, {{LUMINANCE, v[0] | v[1] << 4 | v[2] << 6 | v[3] << 7},
                                   {CHROMA_BANDWIDTH, v[4] | v[5] << 3}});
        case C::GROUP_SAA7115_SYNC:
            return WriteAll(chip, {{VSYNC_START, v[1]},
                                   {VSYNC_STOP, v[2]},
                                   {VSYNC_CONTROL, v[0] | (v[1] >> 8) << 2 | (v[2] >> 8) << 4}});
        default:
            return false;
    }
}

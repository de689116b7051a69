/*
 * Models the TVP5145 decoder on top of the shared chip base. SelectedPins decodes the input and
 * mode registers into luma and chroma pins, and Standard picks a forced or detected standard.
 * Picture combines both with the picture registers, and Status recomputes its values from Picture
 * on every read. Registers 0x80 to 0x8F are status, so writes never reach their stored values.
 */
#include "SimTvp5145.h"

using namespace SimTvpReg;

namespace {

// Pins index the wiring: bank 1 is pins 0-1, bank 2 is pins 2-3, and bank 3 is pins 4-5.
constexpr int PIN_1A = 0, PIN_1B = 1, PIN_2A = 2, PIN_3A = 4;
// The BT.601 codes automatic detection reports.
constexpr uint8_t DETECTED_525 = 2;
constexpr uint8_t DETECTED_625 = 4;

// A pin of bank 2 or 3: bit 3 of the input picks 3x, bit 0 picks B.
int UpperPin(uint8_t input) {
    // Input 0x09 gives PIN_3A + 1 = 5, and input 0x00 gives PIN_2A.
    return ((input & 0x08) ? PIN_3A : PIN_2A) + (input & 0x01);
}
int LowerPin(uint8_t input, uint8_t bBit) {
    return (input & bBit) ? PIN_1B : PIN_1A;
}

}  // namespace

SimTvp5145::SimTvp5145(uint8_t address, const SimWiring& wiring) : SimDecoderChip(address, wiring) {
    PowerUp();
}

void SimTvp5145::PowerUp() {
    m_Registers[BRIGHTNESS] = 0x80;
    m_Registers[SATURATION] = 0x80;
    m_Registers[CONTRAST] = 0x80;
}

bool SimTvp5145::IsStatus(uint8_t reg) const {
    return reg >= 0x80 && reg <= 0x8F;
}

SimTvp5145::Pins SimTvp5145::SelectedPins() const {
    const uint8_t input = m_Registers[INPUT] & 0x0F;
    const uint8_t mode = m_Registers[INPUT_MODE] & 0x03;
    // In modes 1 and 2, input bit 2 picks a bank-1/bank-2 pair, with bit 0 choosing A or B: input
    // 0x05 gives luma pin 1 and chroma pin 3.
    if ((mode == 1 || mode == 2) && (input & 0x04)) {
        const int b = input & 0x01;
        return {PIN_1A + b, PIN_2A + b};
    }
    // Mode 0 uses one bank-1 pin and mode 3 one upper pin. Mode 2 takes luma from bank 1 and
    // chroma from above, and mode 1 does the reverse.
    switch (mode) {
        case 0: {
            const int pin = LowerPin(input, 0x02);
            return {pin, pin};
        }
        case 3: {
            const int pin = UpperPin(input);
            return {pin, pin};
        }
        case 2:
            return {LowerPin(input, 0x02), UpperPin(input)};
        default:
            return {UpperPin(input), LowerPin(input, 0x02)};
    }
}

SimVideoStandard SimTvp5145::Standard(uint8_t& code) const {
    // A code SimTvpStandard knows is forced and reported as is. Otherwise the luma signal's line
    // count decides, and no signal gives the non-625 standard with code 0.
    const uint8_t wanted = m_Registers[STANDARD] & 0x0F;
    if (const auto forced = SimTvpStandard(wanted)) {
        code = wanted;
        return *forced;
    }
    const auto& luma = Wiring()[static_cast<size_t>(SelectedPins().m_nLuma)];
    if (!luma) {
        code = 0;
        return SimItuStandard(false);
    }
    code = luma->m_b625Lines ? DETECTED_625 : DETECTED_525;
    return SimItuStandard(luma->m_b625Lines);
}

uint8_t SimTvp5145::Status(uint8_t reg) const {
    const SimDecoderPicture picture = Picture();
    if (reg == STATUS_1) {
        if (!picture.HasSignal()) {
            return 0;
        }
        return H_LOCK | V_LOCK |
               (picture.m_Chroma && picture.m_Chroma->m_bColour ? COLOUR_LOCK : 0);
    }
    if (reg == STANDARD_STATUS) {
        uint8_t code = 0;
        Standard(code);
        // A register value of 0 means automatic. The standard code is reported only while a signal
        // is present.
        const bool automatic = (m_Registers[STANDARD] & 0x0F) == 0;
        return static_cast<uint8_t>((picture.HasSignal() ? code : 0) |
                                    (automatic ? AUTOMATIC_STANDARD : 0));
    }
    return 0;
}

SimDecoderPicture SimTvp5145::Picture() const {
    SimDecoderPicture picture;
    const Pins pins = SelectedPins();
    picture.m_Luma = Wiring()[static_cast<size_t>(pins.m_nLuma)];
    picture.m_Chroma = Wiring()[static_cast<size_t>(pins.m_nChroma)];
    uint8_t code = 0;
    picture.m_Standard = Standard(code);
    picture.m_bOutputEnabled = (m_Registers[MISC_CONTROLS] & OUTPUT_ENABLE) != 0;
    picture.m_dBrightness = m_Registers[BRIGHTNESS] - 128.0;
    picture.m_dContrast = m_Registers[CONTRAST] / 128.0;
    picture.m_dSaturation = m_Registers[SATURATION] / 128.0;
    picture.m_dHueDegrees = SimHueDegrees(m_Registers[HUE]);
    // The killer mode is bits 5-6 of COLOUR_KILLER, and only mode 2 kills chroma.
    const uint8_t killer = (m_Registers[COLOUR_KILLER] >> 5) & 0x03;
    // Automatic killing follows the subcarrier; a signal without one gives
    // no colour whatever the killer does.
    picture.m_bKillChroma = killer == 2;
    return picture;
}

/*
 * Models the SAA7113 and SAA7115 decoders on top of the shared chip base. PowerUp seeds register
 * defaults, PinsOf maps an input number to luma and chroma pins, and Picture turns registers and
 * wired signals into a SimDecoderPicture. Status derives both status registers from that picture
 * on every read, so they follow wiring and settings live.
 */
#include "SimSaa711x.h"

using namespace SimSaaReg;

namespace {
constexpr double NOMINAL_CHROMA_GAIN = 42;
// Signal returns a reference, so a pin with nothing on it needs an empty optional that outlives
// the call.
const std::optional<SimAnalogSignal> NOTHING;
}  // namespace

SimSaa711x::SimSaa711x(Kind kind, uint8_t address, const SimWiring& wiring)
    : SimDecoderChip(address, wiring), m_eKind(kind) {
    PowerUp();
}

void SimSaa711x::PowerUp() {
    m_Registers[GAIN_CONTROL] = 0x01;
    m_Registers[SYNC] = AUTOMATIC_FIELD;
    m_Registers[BRIGHTNESS] = 0x80;
    m_Registers[CONTRAST] = 0x40;
    m_Registers[SATURATION] = 0x40;
    m_Registers[CHROMA_GAIN] = AUTOMATIC_CHROMA_GAIN | 42;
    m_Registers[CHROMA_BANDWIDTH] = 0x09;
    if (m_eKind == Kind::SAA7115) {
        m_Registers[COLOUR_KILLERS] = 0x01;
    }
}

bool SimSaa711x::IsStatus(uint8_t reg) const {
    return reg == STATUS_1 || reg == STATUS_2;
}

SimSaa711x::Pins SimSaa711x::PinsOf(uint8_t input) const {
    // Inputs 0-5 use one pin for both luma and chroma. For inputs 6-9, 6 and 8 take pins 0 and 2,
    // while 7 and 9 take pins 1 and 3. Any other input selects no pin.
    if (input <= 5) {
        return {input, input};
    }
    if (input <= 9) {
        const int odd = (input - 6) % 2;
        return {odd, 2 + odd};
    }
    return {};
}

const std::optional<SimAnalogSignal>& SimSaa711x::Signal(int pin) const {
    // The SAA7113 sees 4 pins and the SAA7115 sees 6, so input 4 or 5 on an SAA7113 has no signal.
    const int pins = m_eKind == Kind::SAA7113 ? 4 : 6;
    return pin >= 0 && pin < pins ? Wiring()[static_cast<size_t>(pin)] : NOTHING;
}

bool SimSaa711x::InputHasSignal(uint8_t input) const {
    return Signal(PinsOf(input).m_nLuma).has_value();
}

uint8_t SimSaa711x::Status(uint8_t reg) const {
    const SimDecoderPicture picture = Picture();
    if (reg == STATUS_1) {
        return picture.m_Chroma && picture.m_Chroma->m_bColour ? COLOUR_DETECTED : 0;
    }
    if (!picture.HasSignal()) {
        return NO_LOCK;
    }
    return picture.m_Luma->m_b625Lines ? 0 : INPUT_60HZ;
}

SimDecoderPicture SimSaa711x::Picture() const {
    SimDecoderPicture picture;
    const uint8_t input = m_Registers[INPUT] & 0x0F;
    const Pins pins = PinsOf(input);
    picture.m_Luma = Signal(pins.m_nLuma);
    picture.m_Chroma = Signal(pins.m_nChroma);
    // The FIELD_60HZ bit forces 525 lines. With AUTOMATIC_FIELD set, a present luma signal's line
    // count overrides it.
    bool lines625 = (m_Registers[SYNC] & FIELD_60HZ) == 0;
    if ((m_Registers[SYNC] & AUTOMATIC_FIELD) && picture.m_Luma) {
        lines625 = picture.m_Luma->m_b625Lines;
    }
    picture.m_Standard = SimItuStandard(lines625);
    picture.m_dBrightness = m_Registers[BRIGHTNESS] - 128.0;
    // 0x40 gives 1.0 for both contrast and saturation; bit 7 is ignored.
    picture.m_dContrast = (m_Registers[CONTRAST] & 0x7F) / 64.0;
    picture.m_dSaturation = (m_Registers[SATURATION] & 0x7F) / 64.0;
    picture.m_dHueDegrees = SimHueDegrees(m_Registers[HUE]);
    // The S-Video inputs 6 and 7 always take the manual chroma gain, 8 and 9
    // never; the composite inputs follow the register.
    const uint8_t chromaGain = m_Registers[CHROMA_GAIN];
    const bool manual =
        input == 6 || input == 7 || (input <= 5 && !(chromaGain & AUTOMATIC_CHROMA_GAIN));
    if (manual) {
        // The power-up gain of 42 leaves saturation unchanged, while 84 doubles it.
        picture.m_dSaturation *= (chromaGain & 0x7F) / NOMINAL_CHROMA_GAIN;
    }
    return picture;
}

#pragma once
// The SAA7113 and SAA7115 video decoders as the capture module's firmware
// and the host see them. Both deliver 720 samples a line. Registers (power-up
// value in brackets; "7113"/"7115" mark what one chip only has):
//
//   0x02 analog input [0]    bits 3..0 the input: 0 .. 5 composite on pin
//                            AI1 .. AI6 (the SAA7113 has AI1 .. AI4), 6 and 8
//                            S-Video luma AI1 chroma AI3, 7 and 9 luma AI2
//                            chroma AI4 (6 and 7 always with the manual chroma
//                            gain of 0x0F, 8 and 9 always automatic)
//   0x03 gain control [1]    bit 0 automatic gain, bit 1 static gain, bits 2
//                            and 3 bit 8 of static gain 1 and 2
//   0x04, 0x05 static gain 1 and 2 [0], bits 7..0
//   0x08 sync control [0x80] bit 7 automatic field detection, bit 6 field
//                            selection (1 = 60 Hz), bits 4..3 horizontal time
//                            constant, bits 1..0 vertical noise reduction
//   0x09 luminance control [0]  7113: bits 1..0 aperture factor, 5..4
//                            aperture bandpass, bit 6 prefilter, bit 7 chroma
//                            trap bypass; 7115: bits 3..0 luma filter, bit 6
//                            luma comb filter, bit 7 chroma trap/comb bypass
//   0x0A brightness [0x80]   added to Y: value - 128
//   0x0B contrast [0x40]     luma gain value / 64
//   0x0C saturation [0x40]   chroma gain value / 64
//   0x0D hue [0]             signed: chroma rotation value x 180 / 128 degrees
//   0x0E chroma control [0]  bits 6..4 colour standard, bit 3 fast colour time
//                            constant, 7115: bits 1..0 automatic chroma detection
//   0x0F chroma gain [0xAA]  bit 7 automatic chroma gain (composite inputs);
//                            manual gain scales chroma by bits 6..0 / 42
//   0x10 chroma bandwidth [0x09]  7113: bits 1..0 chrominance bandwidth, bit 3
//                            automatic colour killer; 7115: bits 2..0 chroma
//                            luma bandwidth adjust, bit 3 large bandwidth
//   0x12 colour killers [0x01] 7115: bits 7..6 PAL/NTSC level, 5..4 SECAM
//                            level, bit 0 chroma comb filter
//   0x15, 0x16 vertical sync start and stop [0] 7115, bits 7..0; 0x17 [0]:
//                            bit 0 vertical sync on, bits 3..2 and 5..4 bits
//                            9..8 of start and stop
//   0x1E status 1 (read-only)  bit 0 colour detected
//   0x1F status 2 (read-only)  bit 6 no horizontal lock (no video), bit 5 the
//                            input runs at 60 Hz
// Without video, automatic field detection keeps 50 Hz.

#include "SimDecoderChip.h"

namespace SimSaaReg {
inline constexpr uint8_t INPUT = 0x02;
inline constexpr uint8_t GAIN_CONTROL = 0x03;
inline constexpr uint8_t GAIN_1 = 0x04;
inline constexpr uint8_t GAIN_2 = 0x05;
inline constexpr uint8_t SYNC = 0x08;
inline constexpr uint8_t LUMINANCE = 0x09;
inline constexpr uint8_t BRIGHTNESS = 0x0A;
inline constexpr uint8_t CONTRAST = 0x0B;
inline constexpr uint8_t SATURATION = 0x0C;
inline constexpr uint8_t HUE = 0x0D;
inline constexpr uint8_t CHROMA_CONTROL = 0x0E;
inline constexpr uint8_t CHROMA_GAIN = 0x0F;
inline constexpr uint8_t CHROMA_BANDWIDTH = 0x10;
inline constexpr uint8_t COLOUR_KILLERS = 0x12;
inline constexpr uint8_t VSYNC_START = 0x15;
inline constexpr uint8_t VSYNC_STOP = 0x16;
inline constexpr uint8_t VSYNC_CONTROL = 0x17;
inline constexpr uint8_t STATUS_1 = 0x1E;
inline constexpr uint8_t STATUS_2 = 0x1F;

inline constexpr uint8_t AUTOMATIC_FIELD = 0x80;
inline constexpr uint8_t FIELD_60HZ = 0x40;
inline constexpr uint8_t AUTOMATIC_CHROMA_GAIN = 0x80;
inline constexpr uint8_t COLOUR_DETECTED = 0x01;
inline constexpr uint8_t NO_LOCK = 0x40;
inline constexpr uint8_t INPUT_60HZ = 0x20;
inline constexpr uint8_t INPUT_COUNT = 10;
}  // namespace SimSaaReg

class SimSaa711x : public SimDecoderChip {
public:
    enum class Kind { SAA7113, SAA7115 };

    SimSaa711x(Kind kind, uint8_t address, const SimWiring& wiring);

    Kind GetKind() const { return m_eKind; }
    SimDecoderPicture Picture() const override;
    // Whether input n (0 .. 9, as register 0x02) carries video.
    bool InputHasSignal(uint8_t input) const;

protected:
    void PowerUp() override;
    bool IsStatus(uint8_t reg) const override;
    uint8_t Status(uint8_t reg) const override;

private:
    struct Pins {
        int m_nLuma = -1;
        int m_nChroma = -1;
    };
    Pins PinsOf(uint8_t input) const;
    const std::optional<SimAnalogSignal>& Signal(int pin) const;

    Kind m_eKind;
};

#pragma once
// The TVP5145 video decoder as the capture module's firmware and the host
// see it. Registers (power-up value in brackets):
//
//   0x00 input select [0]    with 0x20 input mode [0], the pins (below)
//   0x01 analog channel controls [0]          stored
//   0x02 operating mode [0]  bits 5..4: 0 automatic, 2 VCR, 3 TV
//   0x03 miscellaneous controls [0]  bit 0: the video outputs drive the bus;
//                            until it is set the module sees black frames
//   0x06 colour killer [0]   bits 6..5: 0 automatic (kill without colour
//                            subcarrier), 2 always kill, 3 never kill; bits
//                            4..0 the threshold, 0 = -18 dB .. 31 = -30 dB
//   0x08 luminance processing [0]  bit 6 chroma trap filter (else comb),
//                            bits 3..2 peaking gain
//   0x09 brightness [0x80]   added to Y: value - 128
//   0x0A saturation [0x80]   chroma gain value / 128
//   0x0B hue [0]             signed: chroma rotation value x 180 / 128 degrees
//   0x0C contrast [0x80]     luma gain value / 128
//   0x0D output formatter [0], 0x0E trap filter select [0] (bits 1..0),
//   0x1A, 0x25, 0xC0, 0xC2, 0x7F (processor restart) stored
//   0x28 video standard [0]  0 automatic (the BT.601 standard of the line
//                            count the input carries), 1 .. 12 as SimTvpStandard
//   0x88 status 1 (read-only)  bit 1 horizontal lock, bit 2 vertical lock,
//                            bit 3 colour subcarrier lock
//   0x8C video standard status (read-only)  bits 3..0 the standard decoded
//                            (0 without video), bit 7 automatic detection on
//
// Pins 1A, 1B, 2A, 2B, 3A, 3B are wiring entries 0 .. 5. Input modes:
//   0 composite on 1x: input bit 1 picks B
//   3 composite on 2x or 3x: input bit 3 picks 3x, bit 0 picks B
//   2 S-Video, luma on 1x (bit 1 picks B), chroma on 2x or 3x (bits 3 and 0)
//   1 S-Video, chroma on 1x (bit 1 picks B), luma on 2x or 3x (bits 3 and 0)
//   modes 1 and 2 with input bit 2 set: component, luma on 1x, colour on 2x
//   (bit 0 picks B)

#include "SimDecoderChip.h"

namespace SimTvpReg {
inline constexpr uint8_t INPUT = 0x00;
inline constexpr uint8_t OPERATING_MODE = 0x02;
inline constexpr uint8_t MISC_CONTROLS = 0x03;
inline constexpr uint8_t COLOUR_KILLER = 0x06;
inline constexpr uint8_t LUMINANCE = 0x08;
inline constexpr uint8_t BRIGHTNESS = 0x09;
inline constexpr uint8_t SATURATION = 0x0A;
inline constexpr uint8_t HUE = 0x0B;
inline constexpr uint8_t CONTRAST = 0x0C;
inline constexpr uint8_t TRAP_FILTER = 0x0E;
inline constexpr uint8_t INPUT_MODE = 0x20;
inline constexpr uint8_t STANDARD = 0x28;
inline constexpr uint8_t STATUS_1 = 0x88;
inline constexpr uint8_t STANDARD_STATUS = 0x8C;

inline constexpr uint8_t OUTPUT_ENABLE = 0x01;
inline constexpr uint8_t H_LOCK = 0x02;
inline constexpr uint8_t V_LOCK = 0x04;
inline constexpr uint8_t COLOUR_LOCK = 0x08;
inline constexpr uint8_t AUTOMATIC_STANDARD = 0x80;
}  // namespace SimTvpReg

class SimTvp5145 : public SimDecoderChip {
public:
    SimTvp5145(uint8_t address, const SimWiring& wiring);

    SimDecoderPicture Picture() const override;

protected:
    void PowerUp() override;
    bool IsStatus(uint8_t reg) const override;
    uint8_t Status(uint8_t reg) const override;

private:
    struct Pins {
        int m_nLuma = -1;  // wiring entries; -1: none
        int m_nChroma = -1;
    };
    Pins SelectedPins() const;
    // The standard decoded: the register's, or the one the input carries.
    SimVideoStandard Standard(uint8_t& code) const;
};

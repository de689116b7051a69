#pragma once
// The capture module's controller for the SAA711x modules: which settings
// each block offers, and how a block's values become decoder registers
// (SimSaa711x.h names them):
//
//   general   0x02 bits 3..0 = video source; 0x08 = automatic field detection
//             << 7 | field selection << 6 | horizontal time constant << 3 |
//             vertical noise reduction; 0x0E = colour standard << 4 | fast
//             colour time constant << 3 | automatic chroma detection (7115).
//             The progressive settings and the switching mask stay in the
//             module.
//   picture   0x0A brightness, 0x0B contrast, 0x0C saturation, 0x0D hue
//   gain      0x03 = automatic gain | static gain << 1 | gain 1 bit 8 << 2 |
//             gain 2 bit 8 << 3; 0x04, 0x05 the low bytes of gains 1 and 2;
//             0x0F = automatic chroma gain << 7 | chroma gain
//   7115 filters  0x09 = luma filter | luma comb << 6 | trap/comb bypass << 7;
//             0x10 = bandwidth adjust | large bandwidth << 3; 0x12 = PAL/NTSC
//             killer level << 6 | SECAM level << 4 | chroma comb
//   7113 filters  0x09 = aperture factor | bandpass << 4 | prefilter << 6 |
//             trap bypass << 7; 0x10 = chrominance bandwidth | automatic
//             colour killer << 3
//   7115 sync 0x15, 0x16 the low bytes of vertical sync start and stop; 0x17 =
//             vertical sync | start bits 9..8 << 2 | stop bits 9..8 << 4

#include <cstdint>
#include <span>

#include "SimSaa711x.h"

// Bit n set when a block of the group offers parameter n on this chip (0 for
// a group the chip has no block of).
uint32_t SimSaaOfferedMask(SimSaa711x::Kind kind, bool progressive, uint32_t group);
// Programs the decoder from a block's values (one per parameter of the
// group); false when the chip did not acknowledge a write.
bool SimProgramSaa(SimSaa711x& chip, uint32_t group, std::span<const int64_t> values);

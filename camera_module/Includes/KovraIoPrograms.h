#pragma once
// What the camera class programs into the I/O block of the network device:
// the GPIO look-up-table programs 0 to 4 and the arithmetic of the pulse
// generators and the delayer. Pure values here; writing them into the
// device's extensions is the camera's job.

#include <cstdint>
#include <optional>
#include <vector>

#include "KvString.h"

// One input selector of the look-up table: either an enumerated value given
// as a number, or the device signal it is set to by name.
struct KovraSelector {
    uint32_t m_nInput;      // I0 .. I7 (the extension's parameters 0 to 7)
    int64_t m_nValue;       // used when m_pSignal is null
    const char* m_pSignal;  // "Delayer 0 Output", ...
};

struct KovraGpioProgram {
    std::vector<KovraSelector> m_Selectors;
    KvString m_sText;  // the look-up-table program (parameter 8)
};

// The program with its selectors and its text. qZeroProgram is the value of
// "Kovra GPIO Program" that chooses the Q0 line (outside 0..4: no Q0 line);
// risingEdge is "External Trigger Edge" == 1, which inverts every I1 of
// programs 1 to 3. Nothing for a program outside 0..4.
std::optional<KovraGpioProgram> KovraMakeGpioProgram(int64_t program, int64_t qZeroProgram,
                                                     bool risingEdge);

// The pulse generators count in base units of 30 ns x (granularity + 1).
struct KovraPulseFields {
    uint64_t m_nWidth;  // width / unit
    int64_t m_nDelay;   // delay / unit - 1
};
uint64_t KovraPulseUnitNs(uint32_t granularity);
KovraPulseFields KovraPulseFieldsFor(uint64_t widthNs, uint64_t delayNs, uint32_t granularity);
// Back from the fields: width x unit, (delay + 1) x unit.
void KovraPulseTimesFor(const KovraPulseFields& fields, uint32_t granularity, uint64_t& widthNs,
                        uint64_t& delayNs);

// The delayer runs at 990 ticks per 90 us; at least one tick.
int64_t KovraDelayTicksFor(int64_t microseconds);
int64_t KovraDelayMicrosecondsFor(int64_t ticks);

#pragma once
// The CC pulse generator (pulse generators 0, 2 and 3 with counter 0) and the
// external trigger's delays (delayer 0 in microseconds, counter 0 in encoder
// ticks) in the I/O block of the network device a Kovra camera is connected
// to. The camera's own operations (VarkelKovra) work through these; a program
// that holds the device but no camera object of the family drives the same
// blocks with the same values through them.
//
// Every value written is applied: a value left in an extension never reaches
// the device. A failure copies the failing extension's (or the device's)
// error record into `error` and returns its code; what was applied before
// stays applied.

#include <cstdint>

#include "KvErrorInterface.h"

class KvDevice;

// One pulse train of the CC pulse generator: times in ns, the granularity as
// the device counts it (base unit 30 ns x (granularity + 1)), and the number
// of pulses, KOVRA_CONTINUOUS for a train that does not end.
struct KovraPulseTrain {
    int64_t m_nWidthNs = 0;
    int64_t m_nDelayNs = 0;
    uint32_t m_nGranularity = 0;
    unsigned long m_nCount = 0;
};
inline constexpr unsigned long KOVRA_CONTINUOUS = 0xFFFFFFFF;

// Writes the timing into pulse generators 0, 2 and 3 (stopped) and, for a
// counted train, counter 0.
KvResult KovraWriteCCPulseGenerator(KvDevice& device, const KovraPulseTrain& train,
                                    KvErrorInterface& error);
// Reads it back from pulse generator 0 and counter 0.
KvResult KovraReadCCPulseGenerator(KvDevice& device, KovraPulseTrain& train,
                                   KvErrorInterface& error);
// The generator runs under GPIO program 0 (pulse generator 0) or 4 (pulse
// generator 2, counted by counter 0); other programs give 26.
KvResult KovraStartCCPulseGenerator(KvDevice& device, int64_t program, KvErrorInterface& error);
KvResult KovraStopCCPulseGenerator(KvDevice& device, KvErrorInterface& error);
KvResult KovraIsCCPulseGeneratorRunning(KvDevice& device, int64_t program, bool& running,
                                        KvErrorInterface& error);

// The delayer's delay in microseconds (990 ticks per 90 us, at least one).
KvResult KovraWriteProgDelay(KvDevice& device, int64_t microseconds, KvErrorInterface& error);
KvResult KovraReadProgDelay(KvDevice& device, int64_t& microseconds, KvErrorInterface& error);
// The encoder delay: counter 0's count.
KvResult KovraWriteEncoderTicks(KvDevice& device, unsigned long ticks, KvErrorInterface& error);
KvResult KovraReadEncoderTicks(KvDevice& device, unsigned long& ticks, KvErrorInterface& error);

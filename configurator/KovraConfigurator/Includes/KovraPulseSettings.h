#pragma once
// The CC pulse generator as the user edits it: width and delay in ns on the
// device's base block of 30 x G ns (G = granularity + 1), the pulse count or
// a continuous train, and whether it runs. The device counts cycles of the
// base block: width cycles = width / block, delay cycles = delay / block - 1.

#include <cstdint>
#include <string>

struct KovraPulseSettings {
    static constexpr uint64_t BASE_BLOCK_NS = 30;
    static constexpr uint64_t MAX_WIDTH_CYCLES = 65535;
    static constexpr uint64_t MAX_DELAY_CYCLES = 65535;
    static constexpr uint64_t MAX_PERIOD_CYCLES = MAX_WIDTH_CYCLES + MAX_DELAY_CYCLES;
    static constexpr uint32_t CONTINUOUS = 0xFFFFFFFF;

    uint64_t m_nWidthNs = 3000;
    uint64_t m_nDelayNs = 3000;
    uint64_t m_nG = 1;  // granularity + 1
    uint32_t m_nCount = 1;
    bool m_bContinuous = true;
    // 0 stopped; 1 running on GPIO program 0; 2 running on GPIO program 4.
    int m_nRunning = 0;

    uint64_t BlockNs() const { return BASE_BLOCK_NS * m_nG; }
    uint64_t WidthCycles() const { return m_nWidthNs / BlockNs(); }
    uint64_t DelayCycles() const { return m_nDelayNs / BlockNs() - 1; }
    uint64_t PeriodNs() const { return m_nWidthNs + m_nDelayNs; }
    uint64_t PeriodCycles() const { return WidthCycles() + DelayCycles(); }
    double FrequencyHz() const { return 1e9 / static_cast<double>(PeriodNs()); }
    // The count the device is given: 0xFFFFFFFF for a continuous train.
    uint32_t DeviceCount() const { return m_bContinuous ? CONTINUOUS : m_nCount; }

    // Whole blocks within the limits: a width of 1 to 65535 blocks, a delay
    // of 2 to 65536 blocks (1 to 65535 delay cycles). True when anything
    // had to be corrected.
    bool Validate();
};

// A number with its thousands set apart by spaces: "131 070".
std::string KovraGroupedNumber(uint64_t value);
// "(" + cycles + " cycles, Max=65 535)" beside width and delay, and the same
// with the period's maximum beside the period.
std::string KovraCyclesText(uint64_t cycles, uint64_t maximum);
// "%.3f".
std::string KovraFrequencyText(double hertz);
// "x Base Block (30ns) %I64u ns" with the block.
std::string KovraGranularityText(uint64_t blockNs);

/*
 * Keeps pulse width and delay on whole blocks and formats the cycle, frequency and granularity
 * texts shown beside them.
 */
#include "KovraPulseSettings.h"

#include <algorithm>
#include <cstdio>

// Rounds width and delay down to whole blocks, then clamps width to 1..MAX_WIDTH_CYCLES blocks and
// delay to 2..MAX_DELAY_CYCLES+1 blocks. It returns true if either value changed. For example,
// with a 30 ns block, a width of 100 becomes 3 blocks, which is 90 ns.
bool KovraPulseSettings::Validate() {
    // A zero m_nG becomes 1 before the block is computed.
    m_nG = std::max<uint64_t>(m_nG, 1);
    const uint64_t block = BlockNs();
    const uint64_t width = std::clamp<uint64_t>(m_nWidthNs / block, 1, MAX_WIDTH_CYCLES) * block;
    const uint64_t delay =
        std::clamp<uint64_t>(m_nDelayNs / block, 2, MAX_DELAY_CYCLES + 1) * block;
    const bool corrected = width != m_nWidthNs || delay != m_nDelayNs;
    m_nWidthNs = width;
    m_nDelayNs = delay;
    return corrected;
}

std::string KovraGroupedNumber(uint64_t value) {
    std::string digits = std::to_string(value);
    // Inserts a space every three digits counting from the right, so 1234567 becomes "1 234 567".
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<size_t>(at), " ");
    }
    return digits;
}

std::string KovraCyclesText(uint64_t cycles, uint64_t maximum) {
    return "(" + KovraGroupedNumber(cycles) + " cycles, Max=" + KovraGroupedNumber(maximum) + ")";
}

std::string KovraFrequencyText(double hertz) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", hertz);
    return text;
}

std::string KovraGranularityText(uint64_t blockNs) {
    return "x Base Block (30ns) " + std::to_string(blockNs) + " ns";
}

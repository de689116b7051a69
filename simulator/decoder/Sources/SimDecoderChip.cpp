/*
 * Simulated decoder chip register file. Writes are stored and journaled, and reads go through
 * Register, which asks the subclass's Status for status registers. While held in reset, both fail.
 * Releasing reset zeroes every register and reapplies the subclass's PowerUp defaults.
 */
#include "SimDecoderChip.h"

namespace {
// Enough for any exchange a test looks at; a device that runs for days keeps
// no more.
constexpr size_t MAX_JOURNAL = 4096;
}  // namespace

SimDecoderChip::SimDecoderChip(uint8_t address, const SimWiring& wiring)
    : m_nAddress(address), m_Wiring(wiring) {}

// A write to a status register is journaled but leaves the stored copy alone. After MAX_JOURNAL
// entries, writes still succeed but are no longer recorded.
bool SimDecoderChip::Write(uint8_t reg, uint8_t value) {
    if (m_bInReset) {
        return false;
    }
    if (!IsStatus(reg)) {
        m_Registers[reg] = value;
    }
    if (m_Writes.size() < MAX_JOURNAL) {
        m_Writes.emplace_back(reg, value);
    }
    return true;
}

bool SimDecoderChip::Read(uint8_t reg, uint8_t& value) {
    if (m_bInReset) {
        return false;
    }
    value = Register(reg);
    return true;
}

// Only the held-to-released edge restores power-up values. Holding twice, or releasing a chip that
// was not held, changes nothing else.
void SimDecoderChip::HoldInReset(bool hold) {
    if (m_bInReset && !hold) {
        m_Registers.fill(0);
        PowerUp();
    }
    m_bInReset = hold;
}

uint8_t SimDecoderChip::Register(uint8_t reg) const {
    return IsStatus(reg) ? Status(reg) : m_Registers[reg];
}

// The register is read as two's complement: 0x40 gives 64 * 180 / 128 = 90 degrees, and 0xC0 (-64)
// gives -90.
double SimHueDegrees(uint8_t reg) {
    return static_cast<int8_t>(reg) * 180.0 / 128.0;
}

#pragma once
// The registers of the computer's gigabit Ethernet controller that the
// Debug page's status dump reads: name and offset (register number for the
// PHY), in the order they are dumped.

#include <cstdint>
#include <span>

struct KvAdapterRegister {
    const char* m_pName;
    uint32_t m_nOffset;
};

// 51 rows; ICR, ICS and IMC (rows 12, 13 and 15 from 0) clear or raise
// interrupts when read and are never read.
std::span<const KvAdapterRegister> KvAdapterRegisters();
bool KvIsNeverRead(size_t registerRow);
std::span<const KvAdapterRegister> KvAdapterStatistics();    // 55 rows
std::span<const KvAdapterRegister> KvAdapterDiagnostic();    // 11 rows
std::span<const KvAdapterRegister> KvAdapterPhyRegisters();  // 21 rows, MDI

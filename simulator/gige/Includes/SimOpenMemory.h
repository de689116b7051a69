#pragma once
// Memory at every address: what a device that serves a foreign GenICam file
// puts behind the registers that file names. Every word reads 0 until it is
// written and then reads what was written.

#include <unordered_map>

#include "SimRegisterBlock.h"

class SimOpenMemory : public SimRegisterBlock {
public:
    // The most distinct words it keeps; a write past them is refused, so a
    // host writing everywhere cannot take all of the machine's memory.
    static constexpr size_t MAX_WORDS = size_t{1} << 20;

    uint32_t Base() const override { return 0; }
    uint32_t Size() const override { return 0xFFFFFFFF; }
    // Offsets are addresses (the base is 0).
    uint16_t Read(uint32_t offset, std::span<uint8_t> out) override;
    uint16_t Write(uint32_t offset, std::span<const uint8_t> data) override;

private:
    std::unordered_map<uint32_t, uint32_t> m_Words;  // by address, in network order
};

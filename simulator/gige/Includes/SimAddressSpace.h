#pragma once
// The address space of a simulated device: non-overlapping register blocks.
// An access must lie wholly inside one block; anything else is an invalid address.

#include <memory>
#include <vector>

#include "KvGvcp.h"
#include "SimRegisterBlock.h"

// Addresses the device answers with an error status whatever lies there, the
// way a camera answers registers its GenICam file names but its firmware does
// not have (or no longer serves).
struct SimAddressFault {
    uint32_t m_nAddress = 0;
    uint32_t m_nSize = 4;
    uint16_t m_nStatus = Gvcp::Status::INVALID_ADDRESS;
};

class SimAddressSpace {
public:
    // False (and the block is dropped) when it is empty or overlaps another.
    bool AddBlock(std::unique_ptr<SimRegisterBlock> block);
    // What answers an access that lies in no block (none: an invalid
    // address). Its offsets are the addresses themselves.
    void SetFallback(std::unique_ptr<SimRegisterBlock> block) { m_pFallback = std::move(block); }
    // Replaces the faulty ranges; an access touching one gets its status.
    void SetFaults(std::vector<SimAddressFault> faults) { m_Faults = std::move(faults); }

    uint16_t Read(uint32_t address, std::span<uint8_t> out);
    uint16_t Write(uint32_t address, std::span<const uint8_t> data);
    uint16_t Read32(uint32_t address, uint32_t& value);
    uint16_t Write32(uint32_t address, uint32_t value);

private:
    SimRegisterBlock* Find(uint32_t address, size_t size);
    // The status of the first faulty range that [address, address + size) touches.
    const SimAddressFault* FindFault(uint32_t address, size_t size) const;

    std::vector<std::unique_ptr<SimRegisterBlock>> m_Blocks;
    std::vector<SimAddressFault> m_Faults;
    std::unique_ptr<SimRegisterBlock> m_pFallback;
};

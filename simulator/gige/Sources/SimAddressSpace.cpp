/*
 * Routes word-aligned reads and writes to the register block that wholly holds them, checking
 * first alignment and then any injected fault on a byte of the access. Blocks may not overlap. An
 * access that lies in no block goes to the fallback block, if one is set, unless it touches a
 * block's edge or runs past 4 GiB. Read32 and Write32 wrap a single big-endian word around Read
 * and Write.
 */
#include "SimAddressSpace.h"

#include "KvByteOrder.h"
#include "KvGvcp.h"

bool SimAddressSpace::AddBlock(std::unique_ptr<SimRegisterBlock> block) {
    // A null or zero-size block is refused.
    if (!block || block->Size() == 0) {
        return false;
    }
    // Ends are computed in 64 bits, so a block reaching the top of the address space does not
    // wrap. Ranges are half-open, so a block at 0x1000 of size 0x100 and one at 0x1100 may sit
    // side by side.
    const uint64_t begin = block->Base(), end = begin + block->Size();
    for (const auto& other : m_Blocks) {
        const uint64_t otherBegin = other->Base(), otherEnd = otherBegin + other->Size();
        if (begin < otherEnd && otherBegin < end) {
            return false;
        }
    }
    m_Blocks.push_back(std::move(block));
    return true;
}

const SimAddressFault* SimAddressSpace::FindFault(uint32_t address, size_t size) const {
    const uint64_t end = uint64_t{address} + size;
    for (const SimAddressFault& fault : m_Faults) {
        const uint64_t faultEnd = uint64_t{fault.m_nAddress} + fault.m_nSize;
        if (address < faultEnd && fault.m_nAddress < end) {
            return &fault;
        }
    }
    return nullptr;
}

SimRegisterBlock* SimAddressSpace::Find(uint32_t address, size_t size) {
    const uint64_t accessEnd = uint64_t{address} + size;
    bool touchesBlock = false;
    for (const auto& block : m_Blocks) {
        const uint64_t begin = block->Base(), end = begin + block->Size();
        if (address >= begin && accessEnd <= end) {
            return block.get();
        }
        // Any partial overlap is remembered, so the fallback never takes an access that crosses a
        // block's edge.
        touchesBlock = touchesBlock || (address < end && begin < accessEnd);
    }
    // An access straddling a block's edge stays invalid: the block owns its bytes.
    return touchesBlock || accessEnd > 0x100000000ull ? nullptr : m_pFallback.get();
}

uint16_t SimAddressSpace::Read(uint32_t address, std::span<uint8_t> out) {
    if (address % 4 != 0 || out.size() % 4 != 0) {
        return Gvcp::Status::BAD_ALIGNMENT;
    }
    if (const SimAddressFault* fault = FindFault(address, out.size())) {
        return fault->m_nStatus;
    }
    SimRegisterBlock* block = Find(address, out.size());
    if (!block) {
        return Gvcp::Status::INVALID_ADDRESS;
    }
    return block->Read(address - block->Base(), out);
}

uint16_t SimAddressSpace::Write(uint32_t address, std::span<const uint8_t> data) {
    if (address % 4 != 0 || data.size() % 4 != 0) {
        return Gvcp::Status::BAD_ALIGNMENT;
    }
    if (const SimAddressFault* fault = FindFault(address, data.size())) {
        return fault->m_nStatus;
    }
    SimRegisterBlock* block = Find(address, data.size());
    if (!block) {
        return Gvcp::Status::INVALID_ADDRESS;
    }
    return block->Write(address - block->Base(), data);
}

uint16_t SimAddressSpace::Read32(uint32_t address, uint32_t& value) {
    uint8_t bytes[4] = {};
    const uint16_t status = Read(address, bytes);
    // The value is 0 on any failure.
    value = status == Gvcp::Status::SUCCESS ? KvBigEndian::Get32(bytes) : 0;
    return status;
}

uint16_t SimAddressSpace::Write32(uint32_t address, uint32_t value) {
    uint8_t bytes[4];
    KvBigEndian::Put32(bytes, value);
    return Write(address, bytes);
}

/*
 * Provides sparse word memory keyed by address. Words that were never written read as zero, and
 * the total number of distinct stored words is capped at MAX_WORDS. Data is copied in host byte
 * order both ways.
 */
#include "SimOpenMemory.h"

#include <cstring>

#include "KvGvcp.h"

uint16_t SimOpenMemory::Read(uint32_t offset, std::span<uint8_t> out) {
    for (size_t i = 0; i < out.size(); i += 4) {
        const auto it = m_Words.find(offset + static_cast<uint32_t>(i));
        const uint32_t word = it == m_Words.end() ? 0 : it->second;
        std::memcpy(out.data() + i, &word, 4);
    }
    return Gvcp::Status::SUCCESS;
}

// New addresses are counted first, so a write that would pass the cap stores nothing.
uint16_t SimOpenMemory::Write(uint32_t offset, std::span<const uint8_t> data) {
    size_t fresh = 0;
    for (size_t i = 0; i < data.size(); i += 4) {
        fresh += m_Words.contains(offset + static_cast<uint32_t>(i)) ? 0 : 1;
    }
    if (m_Words.size() + fresh > MAX_WORDS) {
        return Gvcp::Status::WRITE_PROTECT;
    }
    for (size_t i = 0; i < data.size(); i += 4) {
        uint32_t word = 0;
        std::memcpy(&word, data.data() + i, 4);
        m_Words[offset + static_cast<uint32_t>(i)] = word;
    }
    return Gvcp::Status::SUCCESS;
}

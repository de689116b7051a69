#pragma once
// Reads a fuzz input as a script of small numbers and byte runs. Past the end
// every number reads 0 and every run is empty, so any input is a complete
// script and a short one simply ends early.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

class KvFuzzInput {
public:
    KvFuzzInput(const uint8_t* data, size_t size) : m_Rest(data, size) {}

    bool Empty() const { return m_Rest.empty(); }
    size_t Left() const { return m_Rest.size(); }

    uint8_t Byte() {
        if (m_Rest.empty()) {
            return 0;
        }
        const uint8_t byte = m_Rest.front();
        m_Rest = m_Rest.subspan(1);
        return byte;
    }
    // Big-endian, as the wire carries numbers.
    uint16_t Word16() {
        const uint16_t high = Byte();
        return static_cast<uint16_t>(high << 8 | Byte());
    }
    uint32_t Word32() {
        const uint32_t high = Word16();
        return high << 16 | Word16();
    }

    // The next count bytes, or fewer at the end.
    std::span<const uint8_t> Bytes(size_t count) {
        const auto run = m_Rest.first(std::min(count, m_Rest.size()));
        m_Rest = m_Rest.subspan(run.size());
        return run;
    }
    // A run whose length comes first, in one byte or in two.
    std::span<const uint8_t> ShortRun() { return Bytes(Byte()); }
    std::span<const uint8_t> Run() { return Bytes(Word16()); }
    std::span<const uint8_t> Rest() { return Bytes(m_Rest.size()); }

    static std::string_view Text(std::span<const uint8_t> bytes) {
        return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
    }

private:
    std::span<const uint8_t> m_Rest;
};

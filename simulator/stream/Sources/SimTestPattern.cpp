/*
 * Fills frames with bytes that depend on the frame id and the position, and finds the first
 * received byte that differs from SimPatternByte. A receiver can thus check that a frame arrived
 * whole and which frame it is.
 */
#include "SimTestPattern.h"

#include "SimGigEDevice.h"

void SimFillPattern(uint64_t frameId, std::span<uint8_t> out) {
    const uint8_t key = static_cast<uint8_t>(frameId * 0x9D + 1);
    uint8_t* p = out.data();
    const size_t size = out.size();
    for (size_t i = 0; i < size; ++i) {
        p[i] = static_cast<uint8_t>((static_cast<uint32_t>(i) * 2654435761u) >> 24) ^ key;
    }
}

size_t SimFindPatternMismatch(uint64_t frameId, std::span<const uint8_t> data) {
    for (size_t i = 0; i < data.size(); ++i) {
        if (data[i] != SimPatternByte(frameId, i)) {
            return i;
        }
    }
    // All bytes matched: the caller compares the result with the size.
    return data.size();
}

SimImageFormat SimPatternSource::NextFormat() {
    return m_Device.ImageFormat();
}

void SimPatternSource::Fill(uint64_t frameId, const SimImageFormat&, std::span<uint8_t> out) {
    SimFillPattern(frameId, out);
}

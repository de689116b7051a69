#pragma once
// The test pattern of the plain GigE camera: every byte is a function of the
// frame id and its offset in the frame, so a receiver can check each image
// byte for byte, and a packet placed at the wrong offset or taken from
// another frame shows at once.

#include <cstddef>
#include <cstdint>
#include <span>

#include "SimImageSource.h"

class SimGigEDevice;

inline uint8_t SimPatternByte(uint64_t frameId, size_t offset) {
    // A multiplicative hash of the offset: neighbouring packets never repeat
    // each other, whatever the packet size.
    const uint32_t hashed = static_cast<uint32_t>(offset) * 2654435761u;
    return static_cast<uint8_t>((hashed >> 24) ^ static_cast<uint8_t>(frameId * 0x9D + 1));
}

void SimFillPattern(uint64_t frameId, std::span<uint8_t> out);
// Offset of the first byte that differs from the pattern, or out.size().
size_t SimFindPatternMismatch(uint64_t frameId, std::span<const uint8_t> data);

// The plain camera as an image source: its features give the format, the
// pattern gives the pixels.
class SimPatternSource : public SimImageSource {
public:
    explicit SimPatternSource(const SimGigEDevice& device) : m_Device(device) {}
    SimImageFormat NextFormat() override;
    void Fill(uint64_t frameId, const SimImageFormat& format, std::span<uint8_t> out) override;

private:
    const SimGigEDevice& m_Device;
};

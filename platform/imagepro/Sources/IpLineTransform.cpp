/*
 * Shrinks one image line to 8-bit grey by averaging each run of factor pixels. It reads the grey
 * value from GRAY8, RGB24, GRAY12 or GRAY16 pixels.
 */
#include "IpLineTransform.h"

#include <cstring>

#include "IpImage.h"

namespace {

// The grey value, in 8 bits, of pixel i of a line of the type.
uint32_t Grey(const uint8_t* line, int32_t type, int32_t i) {
    uint16_t word = 0;
    switch (type) {
        case IpImageType::GRAY8:
            return line[i];
        case IpImageType::RGB24: {
            const uint8_t* rgb = line + 3 * static_cast<size_t>(i);
            // A colour pixel's grey is the plain mean of its three channels, rounded down.
            return (uint32_t{rgb[0]} + rgb[1] + rgb[2]) / 3;
        }
        case IpImageType::GRAY12:
            std::memcpy(&word, line + 2 * static_cast<size_t>(i), 2);
            // GRAY12 keeps the top 8 of its 12 bits: 0xABC becomes 0xAB.
            return (word >> 4) & 0xFF;
        default:  // GRAY16
            std::memcpy(&word, line + 2 * static_cast<size_t>(i), 2);
            return word >> 8;
    }
}

}  // namespace

int32_t IpXfmReduceLine(const void* source, int32_t sourceType, int32_t sourceWidth, int32_t factor,
                        uint8_t* target) {
    const bool greyReadable =
        sourceType == IpImageType::GRAY8 || sourceType == IpImageType::RGB24 ||
        sourceType == IpImageType::GRAY12 || sourceType == IpImageType::GRAY16;
    if (!source || !target || factor < 1 || sourceWidth < 0 || !greyReadable) {
        return -1;
    }
    const auto* line = static_cast<const uint8_t*>(source);
    // Pixels that do not fill a whole run are dropped. For example, 10 pixels with factor 3 give 3
    // grey pixels and leave the last one unused, so target must hold width bytes.
    const int32_t width = sourceWidth / factor;
    for (int32_t i = 0; i < width; ++i) {
        uint32_t sum = 0;
        for (int32_t k = 0; k < factor; ++k) {
            sum += Grey(line, sourceType, i * factor + k);
        }
        target[i] = static_cast<uint8_t>(sum / static_cast<uint32_t>(factor));
    }
    return width;
}

#pragma once
// The host's line transforms that drivers call: reducing a line of an image
// for a small preview.

#include <cstdint>

extern "C" {
// Reduces one line of sourceWidth pixels of an image type (IpImage.h) by an
// integer factor into 8-bit grey: target pixel i is the mean of the source
// pixels i * factor to i * factor + factor - 1, deeper samples taken at their
// top eight bits (12-bit data from GRAY12, 16-bit from GRAY16) and colour
// pixels at the mean of their three channels. Writes sourceWidth / factor
// pixels and answers that number; -1 for a factor below 1, a null line or a
// type without a grey reading.
int32_t IpXfmReduceLine(const void* source, int32_t sourceType, int32_t sourceWidth, int32_t factor,
                        uint8_t* target);
}

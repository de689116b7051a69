#pragma once
// Collecting a reply from the camera's console: bytes are read one at a time
// with a 50 ms time-out until the line falls silent, and the six-byte escape
// sequences the camera's terminal side may send (ESC "[" and four bytes) are
// dropped on the way.

#include <cstdint>
#include <functional>

#include "KvResultCodes.h"
#include "KvString.h"

// Reads up to size bytes, waiting at most timeoutMs; size comes back as the
// number of bytes read. A failure with no byte means nothing arrived in time.
using KovraByteReceiver =
    std::function<KvResult(uint8_t* buffer, uint32_t& size, uint32_t timeoutMs)>;

inline constexpr uint32_t KOVRA_SILENCE_MS = 50;

// Everything received until the first 50 ms of silence; there is no overall
// limit. Bytes of an escape sequence that was cut short are kept.
KvString KovraReceiveConsoleText(const KovraByteReceiver& receive);

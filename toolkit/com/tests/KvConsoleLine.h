#pragma once
// One line to the camera on a ZE Redeze's serial console (port 1) and its
// reply, read byte by byte until the line is silent, for tests that set the
// simulated camera up through its console.

#include <cstdint>
#include <string>

#include "KvDevice.h"

// The reply; empty when the line could not be sent.
inline std::string KvConsoleLine(KvDevice& device, const std::string& line,
                                 uint32_t silenceMs = 100) {
    const std::string bytes = line + "\r";
    if (device.SendCommand(1, bytes.data(), static_cast<uint32_t>(bytes.size())) != KvCode::OK) {
        return {};
    }
    std::string reply;
    for (char byte = 0;;) {
        uint32_t size = 1;
        if (device.ReceiveAnswer(1, &byte, &size, silenceMs) != KvCode::OK) {
            return reply;
        }
        reply += byte;
    }
}

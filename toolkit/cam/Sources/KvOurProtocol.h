#pragma once
// Whether the connected device is ours and speaks our device protocol at
// least up to a minor version (toolkit/protocol/README.md). A device that is
// not, or does not answer, leaves no error behind: lacking a block of our
// protocol is no failure.

#include "KvDevice.h"
#include "KvDeviceRegisters.h"

inline bool KvSpeaksOurProtocol(KvDevice& device, uint32_t minor) {
    uint8_t id[4] = {};
    uint32_t version = 0;
    if (device.GetId(id) != KvCode::OK ||
        device.ReadRegister(KvDeviceReg::EXTENSION_VERSION, &version) != KvCode::OK ||
        (version & 0xFFFF) < minor) {
        device.ClearErrorInfo();
        return false;
    }
    return true;
}

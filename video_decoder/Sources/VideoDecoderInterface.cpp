// What both ways of reaching the TVP5145 share: the reset pulse and the
// start-up values.
#include <chrono>
#include <thread>
#include <utility>

#include "KvCaptureRegisters.h"
#include "KvGrabber.h"
#include "VideoDecoderInterface.h"

// Pulses the decoder's reset through a device register: first the hold value, then 0 to release
// it. A failed hold write returns before the release is written.
KvResult VideoDecoderInterface::ResetChip(KvGrabber* grabber) {
    KvDevice* device = grabber ? grabber->GetDevice() : nullptr;
    if (!device) {
        return SetErrorInfo("No grabber to reach the decoder", KvCode::WRONG_STATE,
                            "VideoDecoderInterface", __LINE__);
    }
    for (const uint32_t value : {KvCaptureReg::DECODER_RESET_HOLD, 0u}) {
        if (device->WriteRegister(KvCaptureReg::DECODER_RESET, value) != KvCode::OK) {
            return SetErrorInfo(*device);
        }
    }
    // Returns only 25 ms after the release.
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    return KvCode::OK;
}

// Writes seven registers in the listed order and stops at the first failure, leaving the rest
// unwritten. Only register 0x0D's value differs between callers: 0x84 over I2C and 0x80 through
// the controller.
KvResult VideoDecoderInterface::InitializeWith(KvGrabber* grabber, uint8_t chip,
                                               uint8_t outputFormatter) {
    const std::pair<uint8_t, uint8_t> writes[] = {
        {0xC2, 0x05}, {0xC0, 0xFF}, {0x0D, outputFormatter}, {0x03, 0x9B}, {0x01, 0x15},
        {0x1A, 0x08}, {0x25, 0x01}};
    for (const auto& [reg, value] : writes) {
        if (const KvResult r = WriteRegister(grabber, chip, reg, value); r != KvCode::OK) {
            return r;
        }
    }
    return KvCode::OK;
}

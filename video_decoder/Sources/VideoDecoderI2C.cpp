// The TVP5145's registers through I2C transfers on the device's port 3: a
// write sends the register and the value to the chip's address, a read sends
// the register alone and takes the one byte the chip answers.
#include "KvGrabber.h"
#include "VideoDecoderInterface.h"

namespace {
constexpr const char* SOURCE = "VideoDecoderI2C";
}

KvResult VideoDecoderI2C::WriteRegister(KvGrabber* grabber, uint8_t chip, uint8_t reg,
                                        uint8_t value) {
    KvDevice* device = grabber ? grabber->GetDevice() : nullptr;
    if (!device) {
        return SetErrorInfo("No grabber to reach the decoder", KvCode::WRONG_STATE, SOURCE,
                            __LINE__);
    }
    const uint8_t bytes[2] = {reg, value};
    if (device->SendCommand(KvDevice::PORT_I2C, bytes, 2, chip) != KvCode::OK) {
        return SetErrorInfo(*device);
    }
    return KvCode::OK;
}

KvResult VideoDecoderI2C::ReadRegister(KvGrabber* grabber, uint8_t chip, uint8_t reg,
                                       uint8_t& value) {
    KvDevice* device = grabber ? grabber->GetDevice() : nullptr;
    if (!device) {
        return SetErrorInfo("No grabber to reach the decoder", KvCode::WRONG_STATE, SOURCE,
                            __LINE__);
    }
    // A byte left over from an earlier read must not pass for this one.
    uint32_t size = 1;
    if (device->ResetAnswerQueue(KvDevice::PORT_I2C) != KvCode::OK ||
        device->SendCommand(KvDevice::PORT_I2C, &reg, 1, chip) != KvCode::OK ||
        device->ReceiveAnswer(KvDevice::PORT_I2C, &value, &size, ANSWER_TIMEOUT_MS) != KvCode::OK) {
        return SetErrorInfo(*device);
    }
    return KvCode::OK;
}

KvResult VideoDecoderI2C::InitializeChip(KvGrabber* grabber, uint8_t chip) {
    return InitializeWith(grabber, chip, 0x84);
}

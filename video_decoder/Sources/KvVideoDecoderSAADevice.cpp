// The SAA711x camera on the device: raw decoder registers over the I2C port,
// the decoders' initialisation and the update.
#include <chrono>
#include <thread>

#include "KvCaptureRegisters.h"
#include "KvDecoderCapture.h"
#include "KvGrabber.h"
#include "KvVideoDecoderSAA.h"
#include "KvVideoDecoderSAARecord.h"

namespace C = KvCaptureReg;

namespace {
constexpr const char* SOURCE_FILE = "KvVideoDecoderSAA";
// Number of reset pulses tried before the decoders count as uninitialised.
constexpr int RESET_ATTEMPTS = 3;
// How long a register read waits for the decoder's one-byte reply.
constexpr uint32_t ANSWER_TIMEOUT_MS = 100;
}  // namespace

// Bits 16 to 23 select the channel, bits 8 to 15 the register, bits 0 to 7 the data. For example,
// writing 0x01A45C sends 0x5C to register 0xA4 of channel 1's decoder. A read returns (register <<
// 8) | byte, so reading 0x0A that holds 0x80 gives 0x0A80, with the channel bits dropped.
KvResult KvVideoDecoderSAA::RawRegister(int64_t& value, bool write) {
    const auto channel = static_cast<uint32_t>((value >> 16) & 0xFF);
    uint8_t bytes[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    // The vector bound also guards the decoder-address lookup below.
    if (channel >= m_pSettings->m_Channels.size()) {
        return SetErrorInfo("Channel ID is invalid", KvCode::INVALID_ARGUMENT, SOURCE_FILE,
                            __LINE__);
    }
    KvDevice* device = GetDevice();
    if (!device) {
        return SetErrorInfo("No device to reach the decoder", KvCode::WRONG_STATE, SOURCE_FILE,
                            __LINE__);
    }
    const uint8_t address = m_pSettings->m_Channels[channel]->GetDecoderAddress();
    if (write) {
        if (device->SendCommand(KvDevice::PORT_I2C, bytes, 2, address) != KvCode::OK) {
            return SetErrorInfo(*device);
        }
        return KvCode::OK;
    }
    uint8_t data = 0;
    uint32_t size = 1;
    // A byte left over from an earlier read must not pass for this one.
    if (device->ResetAnswerQueue(KvDevice::PORT_I2C) != KvCode::OK ||
        device->SendCommand(KvDevice::PORT_I2C, bytes, 1, address) != KvCode::OK ||
        device->ReceiveAnswer(KvDevice::PORT_I2C, &data, &size, ANSWER_TIMEOUT_MS) != KvCode::OK) {
        return SetErrorInfo(*device);
    }
    value = (int64_t{bytes[0]} << 8) | data;
    return KvCode::OK;
}

// Skipped with OK when the device cannot be controlled.
KvResult KvVideoDecoderSAA::ResetCamera() {
    if (!MayControl()) {
        return KvCode::OK;
    }
    KvDevice* device = GetDevice();
    bool done = false;
    // Each attempt pulses the reset register, holding and then releasing it. A failed write
    // records the device error and moves to the next attempt.
    for (int attempt = 0; attempt < RESET_ATTEMPTS && !done; ++attempt) {
        if (device->WriteRegister(C::DECODER_RESET, C::DECODER_RESET_HOLD) != KvCode::OK ||
            device->WriteRegister(C::DECODER_RESET, 0) != KvCode::OK) {
            SetErrorInfo(*device);
            continue;
        }
        // Gives the decoders time after reset before their settings are written.
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        // Every channel gets its settings back; one that took them all is enough
        // to call the decoders initialised.
        for (const auto& channel : m_pSettings->m_Channels) {
            if (channel->ApplyExtensions(true) == KvCode::OK) {
                done = true;
            } else {
                SetErrorInfo(*channel);
            }
        }
    }
    if (!done) {
        return SetErrorInfo("Could not initialize video controller!", KvCode::HARDWARE, SOURCE_FILE,
                            __LINE__);
    }
    // Settling time before callers use the decoders.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return KvCode::OK;
}

// Writes each channel's extensions only when the device is controllable, stopping at the first
// failure. It then applies the capture format for all channels and finally runs the base update,
// in that order.
KvResult KvVideoDecoderSAA::InternalUpdate(bool flag) {
    const bool control = MayControl();
    for (const auto& channel : m_pSettings->m_Channels) {
        if (control && channel->ApplyExtensions(false) != KvCode::OK) {
            return SetErrorInfo(*channel);
        }
    }
    const auto channels = static_cast<uint32_t>(m_pSettings->m_Channels.size());
    if (const KvResult r = KvApplyCaptureFormat(*this, channels, control); r != KvCode::OK) {
        return r;
    }
    if (KvCameraInterface::InternalUpdate(flag) != KvCode::OK) {
        return GetErrorInfo();
    }
    return KvCode::OK;
}

// The TVP5145's registers through the capture module's video controller:
// controller register 0 takes the decoder register's address (and reads it
// into register 1), register 1 the value to write, register 3 reports the
// transfer (0x20 done, 0x10 failed).
#include <string>

#include "KvCaptureRegisters.h"
#include "KvGrabber.h"
#include "KvVideoControllerExtension.h"
#include "VideoDecoderInterface.h"

namespace C = KvCaptureReg;

namespace {
constexpr const char* SOURCE = "VideoDecoderRegister";
// Registers from 0x90 up get a single status read instead of STATUS_READS.
constexpr uint8_t FIRST_ONCE_REGISTER = 0x90;
}  // namespace

// Write form: puts value into controller register n in one saved access.
KvResult VideoDecoderRegister::Controller(KvGrabber* grabber, uint32_t n, uint32_t value) {
    KvVideoControllerExtension access;
    access.SetAddress(n);
    access.SetData(value);
    access.SetWrite(true);
    if (access.Save(grabber) != KvCode::OK) {
        return SetErrorInfo(access);
    }
    return KvCode::OK;
}

// Read form: Save sends the read request for register n and Load fetches the answer, and only then
// is the data taken. If either step fails, value is left untouched.
KvResult VideoDecoderRegister::Controller(KvGrabber* grabber, uint32_t n, uint32_t* value) {
    KvVideoControllerExtension access;
    access.SetRead(true);
    access.SetAddress(n);
    if (access.Save(grabber) != KvCode::OK || access.Load(grabber) != KvCode::OK) {
        return SetErrorInfo(access);
    }
    *value = access.GetData();
    return KvCode::OK;
}

// Polls the status until it shows done or failed. Example: register 0x0A allows up to STATUS_READS
// reads, register 0x90 only one.
KvResult VideoDecoderRegister::WaitForTransfer(KvGrabber* grabber, uint8_t reg) {
    const int reads = reg < FIRST_ONCE_REGISTER ? STATUS_READS : 1;
    for (int i = 0; i < reads; ++i) {
        uint32_t status = 0;
        if (const KvResult r = Controller(grabber, C::VC_STATUS, &status); r != KvCode::OK) {
            return r;
        }
        // The failed bit is tested first, so a status with both bits set counts as a failure.
        if (status & C::VC_FAILED) {
            return SetErrorInfo(
                "The decoder did not answer the access to its register " + std::to_string(reg),
                KvCode::HARDWARE, SOURCE, __LINE__);
        }
        if (status & C::VC_DONE) {
            // On done, VC_DONE is written back to the status register, and the result of that
            // write becomes the call's result.
            return Controller(grabber, C::VC_STATUS, C::VC_DONE);
        }
    }
    // Reached when none of the allowed reads showed either bit.
    return SetErrorInfo(
        "The video controller did not finish the access to decoder register " + std::to_string(reg),
        KvCode::HARDWARE, SOURCE, __LINE__);
}

// The chip argument is ignored because the controller itself reaches the decoder. The address goes
// in before the data, then the transfer is awaited.
KvResult VideoDecoderRegister::WriteRegister(KvGrabber* grabber, uint8_t, uint8_t reg,
                                             uint8_t value) {
    if (const KvResult r = Controller(grabber, C::VC_ADDRESS, uint32_t{reg}); r != KvCode::OK) {
        return r;
    }
    if (const KvResult r = Controller(grabber, C::VC_DATA, uint32_t{value}); r != KvCode::OK) {
        return r;
    }
    return WaitForTransfer(grabber, reg);
}

// Writing the address starts the read into VC_DATA, so the wait must finish before VC_DATA is
// read. Only the low byte of the result is kept.
KvResult VideoDecoderRegister::ReadRegister(KvGrabber* grabber, uint8_t, uint8_t reg,
                                            uint8_t& value) {
    if (const KvResult r = Controller(grabber, C::VC_ADDRESS, uint32_t{reg}); r != KvCode::OK) {
        return r;
    }
    if (const KvResult r = WaitForTransfer(grabber, reg); r != KvCode::OK) {
        return r;
    }
    uint32_t data = 0;
    if (const KvResult r = Controller(grabber, C::VC_DATA, &data); r != KvCode::OK) {
        return r;
    }
    value = static_cast<uint8_t>(data);
    return KvCode::OK;
}

KvResult VideoDecoderRegister::InitializeChip(KvGrabber* grabber, uint8_t chip) {
    return InitializeWith(grabber, chip, 0x80);
}

#pragma once
// How the TVP5145 camera reaches its decoder chip's registers: through the
// capture module's video controller (VideoDecoderRegister) or through I2C
// transfers on the device's port 3 (VideoDecoderI2C). The device's feature
// bits decide which one a camera uses. Failures are recorded here; the
// camera copies them.

#include <cstdint>

#include "KvErrorInterface.h"

class KvGrabber;

class VideoDecoderInterface : public KvErrorInterface {
public:
    ~VideoDecoderInterface() override = default;
    virtual KvResult WriteRegister(KvGrabber* grabber, uint8_t chip, uint8_t reg,
                                   uint8_t value) = 0;
    virtual KvResult ReadRegister(KvGrabber* grabber, uint8_t chip, uint8_t reg,
                                  uint8_t& value) = 0;
    // A pulse on the module's decoder reset line, then 25 ms for the chip to
    // come up with its power-up values.
    virtual KvResult ResetChip(KvGrabber* grabber);
    // The start-up values the chip needs before it delivers video; the first
    // write that fails ends it.
    virtual KvResult InitializeChip(KvGrabber* grabber, uint8_t chip) = 0;

protected:
    // outputFormatter: register 0x0D, which differs between the two boards.
    KvResult InitializeWith(KvGrabber* grabber, uint8_t chip, uint8_t outputFormatter);
};

class VideoDecoderRegister : public VideoDecoderInterface {
public:
    KvResult WriteRegister(KvGrabber* grabber, uint8_t chip, uint8_t reg, uint8_t value) override;
    KvResult ReadRegister(KvGrabber* grabber, uint8_t chip, uint8_t reg, uint8_t& value) override;
    KvResult InitializeChip(KvGrabber* grabber, uint8_t chip) override;

    // Reads of the controller's status while a transfer runs; registers from
    // 0x90 on are looked at once.
    static constexpr int STATUS_READS = 100;

private:
    KvResult Controller(KvGrabber* grabber, uint32_t n, uint32_t value);
    KvResult Controller(KvGrabber* grabber, uint32_t n, uint32_t* value);
    KvResult WaitForTransfer(KvGrabber* grabber, uint8_t reg);
};

class VideoDecoderI2C : public VideoDecoderInterface {
public:
    KvResult WriteRegister(KvGrabber* grabber, uint8_t chip, uint8_t reg, uint8_t value) override;
    KvResult ReadRegister(KvGrabber* grabber, uint8_t chip, uint8_t reg, uint8_t& value) override;
    KvResult InitializeChip(KvGrabber* grabber, uint8_t chip) override;

    // How long a register's byte may take to come back.
    static constexpr uint32_t ANSWER_TIMEOUT_MS = 100;
};

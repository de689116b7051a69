#pragma once
// A video decoder chip on the capture module's I2C bus: a file of 256 byte
// registers with the chip's power-up values, a reset line, and the picture
// its registers make of the signals on its input pins.
//
// Not thread-safe: the capture module serialises every access.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "SimAnalogVideo.h"
#include "SimDecoderPicture.h"

class SimDecoderChip {
public:
    SimDecoderChip(uint8_t address, const SimWiring& wiring);
    virtual ~SimDecoderChip() = default;
    SimDecoderChip(const SimDecoderChip&) = delete;
    SimDecoderChip& operator=(const SimDecoderChip&) = delete;

    uint8_t Address() const { return m_nAddress; }

    // One register transfer on the bus; false when the chip does not
    // acknowledge it (held in reset). Writes to status registers are
    // acknowledged and change nothing.
    bool Write(uint8_t reg, uint8_t value);
    bool Read(uint8_t reg, uint8_t& value);

    // While held in reset the chip answers nothing; on release every register
    // takes its power-up value.
    void HoldInReset(bool hold);
    bool IsInReset() const { return m_bInReset; }

    // The value a register holds now (status registers computed), for the
    // module's controller and for tests.
    uint8_t Register(uint8_t reg) const;

    virtual SimDecoderPicture Picture() const = 0;

    // What a bus analyser on the chip saw: the acknowledged register writes
    // since the last call, oldest first.
    std::vector<std::pair<uint8_t, uint8_t>> TakeWrites() { return std::exchange(m_Writes, {}); }

protected:
    virtual void PowerUp() = 0;
    virtual bool IsStatus(uint8_t reg) const = 0;
    virtual uint8_t Status(uint8_t reg) const = 0;
    const SimWiring& Wiring() const { return m_Wiring; }

    std::array<uint8_t, 256> m_Registers{};

private:
    uint8_t m_nAddress;
    const SimWiring& m_Wiring;
    bool m_bInReset = false;
    std::vector<std::pair<uint8_t, uint8_t>> m_Writes;
};

// Hue registers hold a signed byte for -180 to +180 degrees.
double SimHueDegrees(uint8_t reg);

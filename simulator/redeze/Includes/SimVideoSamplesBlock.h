#pragma once
// The ZE Redeze's choice of how the camera's deep samples leave it on the
// stream (KvDeviceReg::VIDEO_SAMPLES): one read/write register. The video side
// reads the layout for every frame it sends.

#include <atomic>

#include "KvDeviceRegisters.h"
#include "SimRegisterBlock.h"

class SimVideoSamplesBlock : public SimRegisterBlock {
public:
    uint32_t Base() const override { return KvDeviceReg::VIDEO_SAMPLES; }
    uint32_t Size() const override { return 4; }
    uint16_t Read(uint32_t offset, std::span<uint8_t> out) override;
    uint16_t Write(uint32_t offset, std::span<const uint8_t> data) override;

    uint32_t Layout() const { return m_nLayout.load(); }

private:
    std::atomic<uint32_t> m_nLayout{KvDeviceReg::VIDEO_SAMPLES_LOW_BITS};
};

#pragma once
// A decoder capture module (../decoder) fitted to the ZE Redeze: its register
// window joins the device's address space, and its chips answer on the I2C
// port.

#include "SimCaptureModule.h"
#include "SimRegisterBlock.h"
#include "SimSerialPorts.h"

class SimCaptureBlock : public SimRegisterBlock {
public:
    explicit SimCaptureBlock(SimCaptureModule& module) : m_Module(module) {}
    uint32_t Base() const override;
    uint32_t Size() const override;
    uint16_t Read(uint32_t offset, std::span<uint8_t> out) override;
    uint16_t Write(uint32_t offset, std::span<const uint8_t> data) override;

private:
    SimCaptureModule& m_Module;
};

class SimCaptureBus : public SimI2cBus {
public:
    explicit SimCaptureBus(SimCaptureModule& module) : m_Module(module) {}
    std::optional<std::vector<uint8_t>> Transfer(uint8_t address,
                                                 std::span<const uint8_t> bytes) override {
        return m_Module.I2cTransfer(address, bytes);
    }

private:
    SimCaptureModule& m_Module;
};

#pragma once
// The I/O blocks of the simulated ZE Redeze as one register block: pulse
// generators, counter, delayer, control bits, interrupts, the GPIO function
// selections and the GPIO look-up table with its program and signal table.
// Each block keeps what was written to it and reports it; a write the block
// cannot take is refused whole. The layout is KvIoReg in KvDeviceRegisters.h.

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "SimRegisterBlock.h"

class SimIoBlocks : public SimRegisterBlock {
public:
    // Called, with the block's lock released, when a change of the control
    // bits raises an interrupt; status as KvIoReg::PackInterruptStatus.
    using InterruptSink = std::function<void(uint32_t status)>;

    SimIoBlocks();

    uint32_t Base() const override;
    uint32_t Size() const override;
    uint16_t Read(uint32_t offset, std::span<uint8_t> out) override;
    uint16_t Write(uint32_t offset, std::span<const uint8_t> data) override;

    void SetInterruptSink(InterruptSink sink);
    static std::span<const std::string_view> SignalNames();
    // For the carrier: the present value of a parameter and the program text.
    uint64_t Value(uint32_t blockBase, uint32_t parameter) const;
    std::string Program() const;

private:
    struct Block {
        uint32_t m_nBase;  // absolute
        uint32_t m_nParams;
        std::vector<uint64_t> m_Max;  // per parameter; the minimum is in m_Min
        std::vector<uint64_t> m_Min;
        std::vector<bool> m_ReadOnly;
        std::vector<uint64_t> m_Values;
    };

    Block* FindBlock(uint32_t address, size_t size);
    uint16_t WriteBlock(Block& block, uint32_t address, std::span<const uint8_t> data,
                        uint32_t& interrupt);
    uint16_t WriteProgram(uint32_t address, std::span<const uint8_t> data);

    mutable std::mutex m_mLock;
    std::vector<Block> m_Blocks;
    std::array<uint8_t, 0x400> m_Program{};
    InterruptSink m_Sink;
};

// Whether a GPIO program is made of lines "Qn = expression" over I0..I7, the
// operators ! & | ^, parentheses and the constants 0 and 1.
bool SimIsValidGpioProgram(std::string_view text);

#pragma once
// The I/O blocks of the simulated ZE Redeze as one register block: pulse
// generators, counter, delayer, control bits, interrupts, the GPIO function
// selections and the GPIO look-up table with its program and signal table.
// Each block keeps what was written to it and reports it; a write the block
// cannot take is refused whole. The layout is KvIoReg in KvDeviceRegisters.h.
//
// The look-up table runs its program over the signals it selects whenever a
// signal, a selector or the program changes. Of the signals, the inputs
// A0..A3 (SetInputs) and the control bits carry levels; the pulse generators,
// delayer, counter and frame valid are not simulated in time and stay low.
// Output Q0 is the camera's trigger line.

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "SimGpioProgram.h"
#include "SimRegisterBlock.h"

class SimIoBlocks : public SimRegisterBlock {
public:
    // Called, with the block's lock released, when a change of the control
    // bits raises an interrupt; status as KvIoReg::PackInterruptStatus.
    using InterruptSink = std::function<void(uint32_t status)>;
    // Called, with the block's lock released, when output Q0 of the look-up
    // table changes its level.
    using TriggerLineSink = std::function<void(bool level)>;

    SimIoBlocks();

    uint32_t Base() const override;
    uint32_t Size() const override;
    uint16_t Read(uint32_t offset, std::span<uint8_t> out) override;
    uint16_t Write(uint32_t offset, std::span<const uint8_t> data) override;

    void SetInterruptSink(InterruptSink sink);
    void SetTriggerLineSink(TriggerLineSink sink);
    // The levels of the inputs A0..A3 (bits 0..3), as the I/O connector sees them.
    void SetInputs(uint32_t levels);
    bool TriggerLine() const;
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
    // Runs the program over the present signals. When Q0 changed, gives what
    // tells the trigger line's sink, to be called once the lock is released.
    std::function<void()> RunLookUpTable();
    bool SignalLevel(uint64_t signal) const;
    uint64_t& ValueRef(uint32_t blockBase, uint32_t parameter);

    mutable std::mutex m_mLock;
    std::vector<Block> m_Blocks;
    std::array<uint8_t, 0x400> m_Program{};
    SimGpioProgram m_Compiled;  // of the last complete text
    bool m_bTriggerLine = false;
    InterruptSink m_Sink;
    TriggerLineSink m_TriggerSink;
};

// Whether text is a GPIO program (SimGpioProgram.h says what one is).
bool SimIsValidGpioProgram(std::string_view text);

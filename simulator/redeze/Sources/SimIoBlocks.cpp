/*
 * Simulates the I/O register window, which has three areas: blocks of parameters, a look-up table
 * program window above them and a read-only table of signal names above that. Each parameter block
 * keeps a minimum, maximum, read-only flag and value for every parameter, and each parameter fills
 * one SLOT of big-endian bytes. Writes are checked against these limits. A write to the control
 * bits' set or clear parameter changes the bits and can raise an interrupt. After every successful
 * write and every SetInputs, the look-up table is run again, and a change of its output Q0 goes to
 * the trigger sink. Both sinks are called only after m_mLock is released, so they can call back
 * into this object.
 */
#include "SimIoBlocks.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "KvByteOrder.h"
#include "KvDeviceRegisters.h"
#include "KvGvcp.h"

using namespace KvIoReg;
using Gvcp::Status::INVALID_ADDRESS;
using Gvcp::Status::INVALID_PARAMETER;
using Gvcp::Status::SUCCESS;
using Gvcp::Status::WRITE_PROTECT;

namespace {

// The largest values of byte-wide and 32-bit parameters.
constexpr uint64_t U8 = 0xFF, U32 = 0xFFFFFFFF;
// Parameter indices within the control bits block: the host writes set and clear, and the bits and
// the connector inputs are read-only results.
constexpr uint32_t CTRL_SET = 0, CTRL_CLEAR = 1, CTRL_BITS = 4, CTRL_INPUTS = 5;
// Signal numbers, which are indices into SIGNALS_TABLE: inputs A0..A3 are 0..3 and control bits
// 0..3 are 4..7.
constexpr uint32_t INPUT_A0 = 0, CONTROL_BIT_0 = 4, SIGNALS_PER_GROUP = 4;
constexpr uint32_t TRIGGER_OUTPUT = 0;  // Q0
constexpr uint32_t IRQ_MASK = 0, IRQ_STATUS = 1, IRQ_COUNT = 2;

// Look-up table selectors hold indices into this table, and Read serves it as a big-endian count
// followed by fixed-size, zero-padded names.
constexpr std::string_view SIGNALS_TABLE[] = {
    "Input A0",
    "Input A1",
    "Input A2",
    "Input A3",
    "GPIO Control Bit 0",
    "GPIO Control Bit 1",
    "GPIO Control Bit 2",
    "GPIO Control Bit 3",
    "Pulse Generator 0 Output",
    "Pulse Generator 1 Output",
    "Pulse Generator 2 Output",
    "Pulse Generator 3 Output",
    "Delayer 0 Output",
    "Counter 0 Equal",
    "Counter 0 Greater",
    "Camera Frame Valid",
};

}  // namespace

bool SimIsValidGpioProgram(std::string_view text) {
    return SimGpioProgram::Parse(text).has_value();
}

// Each block's parameter count is the size of its maximum vector, so all four vectors given for a
// block must have that length. The control bits' result parameters are read-only, so the host
// changes bits only through set and clear, and changes inputs only through SetInputs. The
// interrupt mask starts at 0x0F, which covers all four control bits.
SimIoBlocks::SimIoBlocks() {
    auto add = [&](uint32_t base, std::vector<uint64_t> min, std::vector<uint64_t> max,
                   std::vector<bool> readOnly, std::vector<uint64_t> values) {
        const uint32_t params = static_cast<uint32_t>(max.size());
        m_Blocks.push_back(
            {base, params, std::move(max), std::move(min), std::move(readOnly), std::move(values)});
    };
    for (uint32_t n = 0; n < PULSE_GENERATOR_COUNT; ++n) {
        add(PulseGeneratorBase(n), {0, 0, 0, 0, 0}, {PULSE_MAX, PULSE_MAX, GRANULARITY_MAX, 1, U8},
            {false, false, false, false, false}, {1, 1, 0, 0, 0});
    }
    add(COUNTER_BASE, {0, 0, 0, 0, 0, 0}, {U8, U8, U8, U8, U32, U32},
        {false, false, false, false, false, true}, {0, 0, 0, 0, 0, 0});
    add(DELAYER_BASE, {1, 0, 0}, {U32, U8, U8}, {false, false, false}, {1, 0, 0});
    add(CONTROL_BITS_BASE, {0, 0, 0, 0, 0, 0}, {15, 15, 1, 0, 15, 15},
        {false, false, false, true, true, true}, {0, 0, 0, 0, 0, 0});
    add(INTERRUPT_BASE, {0, 0, 0}, {U8, U32, U32}, {false, true, true}, {0x0F, 0, 0});
    // GPIO function parameters: the first four are flags (0 or 1), the unused one is fixed at zero
    // and read-only, and the rest are bytes.
    std::vector<uint64_t> functionMax(GPIO_FUNCTION_PARAMS, U8);
    std::fill_n(functionMax.begin(), 4, 1);
    functionMax[GPIO_FUNCTION_UNUSED] = 0;
    std::vector<bool> functionReadOnly(GPIO_FUNCTION_PARAMS, false);
    functionReadOnly[GPIO_FUNCTION_UNUSED] = true;
    add(GPIO_FUNCTION_BASE, std::vector<uint64_t>(GPIO_FUNCTION_PARAMS, 0), std::move(functionMax),
        std::move(functionReadOnly), std::vector<uint64_t>(GPIO_FUNCTION_PARAMS, 0));
    // Each selector can name any signal in the table, from 0 to 15.
    const uint64_t lastSignal = std::size(SIGNALS_TABLE) - 1;
    add(LUT_BASE, std::vector<uint64_t>(LUT_SELECTORS, 0),
        std::vector<uint64_t>(LUT_SELECTORS, lastSignal), std::vector<bool>(LUT_SELECTORS, false),
        std::vector<uint64_t>(LUT_SELECTORS, 0));
}

uint32_t SimIoBlocks::Base() const {
    return KvDeviceReg::IO_BLOCKS_BASE;
}
uint32_t SimIoBlocks::Size() const {
    return 0x1000;
}

std::span<const std::string_view> SimIoBlocks::SignalNames() {
    return SIGNALS_TABLE;
}

void SimIoBlocks::SetInterruptSink(InterruptSink sink) {
    std::lock_guard lock(m_mLock);
    m_Sink = std::move(sink);
}

void SimIoBlocks::SetTriggerLineSink(TriggerLineSink sink) {
    std::lock_guard lock(m_mLock);
    m_TriggerSink = std::move(sink);
}

// Keeps only the low four bits, one per input, and calls the trigger sink only after the lock is
// released.
void SimIoBlocks::SetInputs(uint32_t levels) {
    std::function<void()> notify;
    {
        std::lock_guard lock(m_mLock);
        ValueRef(CONTROL_BITS_BASE, CTRL_INPUTS) = levels & 0xF;
        notify = RunLookUpTable();
    }
    if (notify) {
        notify();
    }
}

bool SimIoBlocks::TriggerLine() const {
    std::lock_guard lock(m_mLock);
    return m_bTriggerLine;
}

// Throws when the block does not exist, or when the parameter is out of range through at(), so a
// wrong constant fails loudly instead of writing elsewhere.
uint64_t& SimIoBlocks::ValueRef(uint32_t blockBase, uint32_t parameter) {
    for (Block& block : m_Blocks) {
        if (block.m_nBase == blockBase) {
            return block.m_Values.at(parameter);
        }
    }
    throw std::logic_error("no I/O block at this base");
}

// The caller holds m_mLock. For example, signal 2 reads bit 2 of the inputs parameter, and signal
// 6 reads bit 2 of the control bits.
bool SimIoBlocks::SignalLevel(uint64_t signal) const {
    auto bit = [&](uint32_t parameter, uint64_t first) {
        for (const Block& block : m_Blocks) {
            if (block.m_nBase == CONTROL_BITS_BASE) {
                return ((block.m_Values[parameter] >> (signal - first)) & 1) != 0;
            }
        }
        return false;
    };
    if (signal >= INPUT_A0 && signal < INPUT_A0 + SIGNALS_PER_GROUP) {
        return bit(CTRL_INPUTS, INPUT_A0);
    }
    if (signal >= CONTROL_BIT_0 && signal < CONTROL_BIT_0 + SIGNALS_PER_GROUP) {
        return bit(CTRL_BITS, CONTROL_BIT_0);
    }
    return false;  // generators, delayer, counter and frame valid are not simulated in time
}

// Needs m_mLock held. It returns the sink call rather than making it, so the sink, which may take
// the camera's lock, runs after the caller unlocks. m_bTriggerLine is updated even when no sink is
// set; a program without a Q0 line keeps the line low, and an unchanged level returns an empty
// function.
std::function<void()> SimIoBlocks::RunLookUpTable() {
    std::array<bool, LUT_SELECTORS> inputs{};
    for (const Block& block : m_Blocks) {
        if (block.m_nBase == LUT_BASE) {
            for (uint32_t i = 0; i < LUT_SELECTORS; ++i) {
                inputs[i] = SignalLevel(block.m_Values[i]);
            }
        }
    }
    const std::map<uint32_t, bool> outputs = m_Compiled.Evaluate(inputs);
    const auto q0 = outputs.find(TRIGGER_OUTPUT);
    const bool level = q0 != outputs.end() && q0->second;
    if (level == m_bTriggerLine || !m_TriggerSink) {
        m_bTriggerLine = level;
        return {};
    }
    m_bTriggerLine = level;
    return [sink = m_TriggerSink, level] { sink(level); };
}

// Returns 0 for a block or parameter that does not exist.
uint64_t SimIoBlocks::Value(uint32_t blockBase, uint32_t parameter) const {
    std::lock_guard lock(m_mLock);
    for (const Block& block : m_Blocks) {
        if (block.m_nBase == blockBase && parameter < block.m_nParams) {
            return block.m_Values[parameter];
        }
    }
    return 0;
}

// The text runs up to the first zero, or fills the whole window if it has none.
std::string SimIoBlocks::Program() const {
    std::lock_guard lock(m_mLock);
    return std::string(reinterpret_cast<const char*>(m_Program.data()),
                       strnlen(reinterpret_cast<const char*>(m_Program.data()), m_Program.size()));
}

// Finds the first block whose slots fully contain the requested range, so an access that runs past
// a block's end matches none.
SimIoBlocks::Block* SimIoBlocks::FindBlock(uint32_t address, size_t size) {
    for (Block& block : m_Blocks) {
        if (address >= block.m_nBase && address + size <= block.m_nBase + block.m_nParams * SLOT) {
            return &block;
        }
    }
    return nullptr;
}

// The areas are checked from the top down: first the signal table, then the program window, then
// the blocks.
uint16_t SimIoBlocks::Read(uint32_t offset, std::span<uint8_t> out) {
    const uint32_t address = Base() + offset;
    std::lock_guard lock(m_mLock);
    if (address >= SIGNALS) {
        // The table is rebuilt on every read.
        std::vector<uint8_t> table(0x800, 0);
        KvBigEndian::Put32(table.data(), static_cast<uint32_t>(std::size(SIGNALS_TABLE)));
        for (size_t i = 0; i < std::size(SIGNALS_TABLE); ++i) {
            std::memcpy(&table[4 + i * SIGNAL_NAME_SIZE], SIGNALS_TABLE[i].data(),
                        SIGNALS_TABLE[i].size());
        }
        std::copy_n(table.begin() + (address - SIGNALS), out.size(), out.begin());
        return SUCCESS;
    }
    if (address >= LUT_PROGRAM) {
        if (address + out.size() > LUT_PROGRAM + LUT_PROGRAM_SIZE) {
            return INVALID_ADDRESS;
        }
        std::copy_n(m_Program.begin() + (address - LUT_PROGRAM), out.size(), out.begin());
        return SUCCESS;
    }
    const Block* block = FindBlock(address, out.size());
    // A block access must start on a slot boundary and cover whole slots. For example, an 8-byte
    // read at the block base plus 16 returns parameter 2, with its high 32 bits first.
    if (!block || (address - block->m_nBase) % SLOT != 0 || out.size() % SLOT != 0) {
        return INVALID_ADDRESS;
    }
    const uint32_t first = (address - block->m_nBase) / SLOT;
    for (size_t i = 0; i < out.size() / SLOT; ++i) {
        const uint64_t value = block->m_Values[first + i];
        KvBigEndian::Put32(&out[i * SLOT], static_cast<uint32_t>(value >> 32));
        KvBigEndian::Put32(&out[i * SLOT + 4], static_cast<uint32_t>(value));
    }
    return SUCCESS;
}

// Both callbacks run after the lock is released, the interrupt first and then the trigger line. A
// write that fails leaves the trigger line as it was.
uint16_t SimIoBlocks::Write(uint32_t offset, std::span<const uint8_t> data) {
    const uint32_t address = Base() + offset;
    uint32_t interrupt = 0;
    InterruptSink sink;
    uint16_t status = SUCCESS;
    std::function<void()> notify;
    {
        std::lock_guard lock(m_mLock);
        if (address >= SIGNALS) {
            return WRITE_PROTECT;
        }
        if (address >= LUT_PROGRAM) {
            status = WriteProgram(address, data);
        } else {
            Block* block = FindBlock(address, data.size());
            if (!block || (address - block->m_nBase) % SLOT != 0 || data.size() % SLOT != 0) {
                return INVALID_ADDRESS;
            }
            status = WriteBlock(*block, address, data, interrupt);
        }
        if (status == SUCCESS) {
            notify = RunLookUpTable();
        }
        sink = m_Sink;
    }
    if (interrupt && sink) {
        sink(interrupt);
    }
    if (notify) {
        notify();
    }
    return status;
}

// Works on a copy of the values, so one value out of range rejects the whole write and changes
// nothing. Values for read-only parameters are skipped without an error.
uint16_t SimIoBlocks::WriteBlock(Block& block, uint32_t address, std::span<const uint8_t> data,
                                 uint32_t& interrupt) {
    const uint32_t first = (address - block.m_nBase) / SLOT;
    const size_t count = data.size() / SLOT;
    std::vector<uint64_t> values = block.m_Values;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = first + static_cast<uint32_t>(i);
        const uint64_t value = (uint64_t{KvBigEndian::Get32(&data[i * SLOT])} << 32) |
                               KvBigEndian::Get32(&data[i * SLOT + 4]);
        if (block.m_ReadOnly[p]) {
            continue;
        }
        if (value < block.m_Min[p] || value > block.m_Max[p]) {
            return INVALID_PARAMETER;
        }
        values[p] = value;
    }
    // Applies set and clear. For example, bits 0b0011 with set 0b0100 and clear 0b0001 become
    // 0b0110.
    if (block.m_nBase == CONTROL_BITS_BASE && first <= CTRL_CLEAR) {
        const uint64_t before = values[CTRL_BITS];
        values[CTRL_BITS] = (before | values[CTRL_SET]) & ~values[CTRL_CLEAR] & 0xF;
        for (Block& irq : m_Blocks) {
            if (irq.m_nBase != INTERRUPT_BASE) {
                continue;
            }
            const uint64_t mask = irq.m_Values[IRQ_MASK];
            // Every changed bit that the mask allows counts, whether it went up or down: 0b0011
            // changing to 0b0110 with mask 0x0F raises 0b0101. The count wraps at 32 bits.
            const uint64_t raised = (before ^ values[CTRL_BITS]) & mask;
            if (raised) {
                interrupt =
                    PackInterruptStatus(static_cast<uint32_t>(raised), static_cast<uint32_t>(mask));
                irq.m_Values[IRQ_STATUS] = interrupt;
                irq.m_Values[IRQ_COUNT] = (irq.m_Values[IRQ_COUNT] + 1) & U32;
            }
        }
    }
    block.m_Values = std::move(values);
    return SUCCESS;
}

// Works on a copy of the window, so a refused piece leaves the stored text as it was. The compiled
// program in use changes only when a piece that holds a zero completes a valid text.
uint16_t SimIoBlocks::WriteProgram(uint32_t address, std::span<const uint8_t> data) {
    const uint32_t at = address - LUT_PROGRAM;
    if (at + data.size() > m_Program.size()) {
        return INVALID_ADDRESS;
    }
    std::array<uint8_t, 0x400> program = m_Program;
    std::copy(data.begin(), data.end(), program.begin() + at);
    const char* text = reinterpret_cast<const char*>(program.data());
    const size_t length = strnlen(text, program.size());
    // A program that fills the window has no terminating zero: refused, as is one
    // that is not a program. A host writes the text in pieces; a piece that ends
    // inside a line is checked once the zero arrives, so only a text that holds
    // its zero is judged.
    if (length == program.size()) {
        return INVALID_PARAMETER;
    }
    const bool complete = std::find(data.begin(), data.end(), uint8_t{0}) != data.end();
    if (complete) {
        std::optional<SimGpioProgram> compiled =
            SimGpioProgram::Parse(std::string_view(text, length));
        if (!compiled) {
            return INVALID_PARAMETER;
        }
        m_Compiled = std::move(*compiled);
    }
    m_Program = program;
    return SUCCESS;
}

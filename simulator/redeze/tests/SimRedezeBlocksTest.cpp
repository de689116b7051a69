/*
 * Tests the serial port block, the I/O blocks, the GPIO program parser and device identity. Line
 * wraps a SimSerialPorts whose console port has a camera peer and a clock moved by hand, so tests
 * set m_nNow and then read to see which bytes have crossed the line. Frames and register words are
 * built big-endian, as the blocks expect. The I/O block tests write 8-byte parameter slots through
 * WriteSlots and check both the status and the values kept.
 */
#include <gtest/gtest.h>

#include <string>

#include "KvByteOrder.h"
#include "KvDeviceRegisters.h"
#include "KvGvcp.h"
#include "KvGvcpCodec.h"
#include "SimGpioProgram.h"
#include "SimIoBlocks.h"
#include "SimRedezeDevice.h"

using namespace KvSerialReg;
using Gvcp::Status::SUCCESS;

namespace {

// Line adds this base to every register and window offset it touches.
constexpr uint32_t CONSOLE = PORT_CONSOLE * PORT_STRIDE;  // offsets inside the block

// Writes values into consecutive 8-byte parameter slots of an I/O block, from base on.
uint16_t WriteSlots(SimIoBlocks& io, uint32_t base, const std::vector<uint64_t>& values) {
    // Each 64-bit value is split into its high word, then its low word, both big-endian, so
    // 0x100000002 becomes 00 00 00 01 00 00 00 02. base is an absolute address, so the block base
    // is subtracted to get the write offset.
    std::vector<uint8_t> bytes(values.size() * KvIoReg::SLOT);
    for (size_t i = 0; i < values.size(); ++i) {
        KvBigEndian::Put32(&bytes[i * KvIoReg::SLOT], static_cast<uint32_t>(values[i] >> 32));
        KvBigEndian::Put32(&bytes[i * KvIoReg::SLOT + 4], static_cast<uint32_t>(values[i]));
    }
    return io.Write(base - io.Base(), bytes);
}
constexpr int64_t MS = 1000000;

// The serial block with a Kovra camera on the console and a clock the test moves.
struct Line {
    // m_nNow is declared before m_Peer and m_Ports, so it is initialised before the clock lambda
    // can read it.
    Line()
        : m_Peer(*FindKovraModel("VKR-Q1"), KovraCameraOptions{}),
          m_Ports([this] { return m_nNow; }, &m_Peer, nullptr) {}

    uint16_t Send(std::string_view bytes, uint32_t sequence) {
        // The payload is padded with zeros to whole 32-bit words while the count field carries the
        // true length. "gmn\r" gives TX_HEADER + 4 bytes, and a 5-byte string would give TX_HEADER
        // + 8.
        std::vector<uint8_t> frame(TX_HEADER + (bytes.size() + 3) / 4 * 4, 0);
        KvBigEndian::Put32(&frame[0], sequence);
        KvBigEndian::Put32(&frame[4], static_cast<uint32_t>(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), frame.begin() + TX_HEADER);
        return m_Ports.Write(CONSOLE + TX_WINDOW, frame);
    }
    // Reads the receive window: position and bytes, without consuming.
    std::string Peek(uint32_t& position) {
        // The read spans the whole receive window, so up to RX_WINDOW_SIZE - RX_HEADER waiting
        // bytes come back.
        std::vector<uint8_t> frame(RX_WINDOW_SIZE);
        EXPECT_EQ(m_Ports.Read(CONSOLE + RX_WINDOW, frame), SUCCESS);
        position = KvBigEndian::Get32(&frame[0]);
        const uint32_t count = KvBigEndian::Get32(&frame[4]);
        return std::string(frame.begin() + RX_HEADER, frame.begin() + RX_HEADER + count);
    }
    std::string Take() {
        uint32_t position = 0;
        const std::string bytes = Peek(position);
        // Acknowledging position plus the count read consumes exactly what was returned and leaves
        // bytes that arrived later.
        EXPECT_EQ(Register(RX_ACK, position + static_cast<uint32_t>(bytes.size())), SUCCESS);
        return bytes;
    }
    uint16_t Register(uint32_t offset, uint32_t value) {
        uint8_t bytes[4];
        KvBigEndian::Put32(bytes, value);
        return m_Ports.Write(CONSOLE + offset, bytes);
    }
    uint32_t Read(uint32_t offset) {
        uint8_t bytes[4] = {};
        EXPECT_EQ(m_Ports.Read(CONSOLE + offset, bytes), SUCCESS);
        return KvBigEndian::Get32(bytes);
    }

    int64_t m_nNow = 0;
    SimKovraPeer m_Peer;
    SimSerialPorts m_Ports;
};

}  // namespace

TEST(SimSerialPorts, BytesCrossTheLineAtTheConfiguredRate) {
    Line line;
    ASSERT_EQ(line.Send("gmn\r", 1), SUCCESS);
    // Each byte takes 1.04 ms to the camera and its echo 1.04 ms back: "g" is in
    // at 1.04 ms and echoed by 2.08, "m" in at 2.08 and echoed by 3.13.
    line.m_nNow = 3 * MS;
    // At 3 ms only the echo of "g" is in; "m" is still on its way back.
    EXPECT_EQ(line.Take(), "g");
    line.m_nNow = 3 * MS + MS / 2;
    EXPECT_EQ(line.Take(), "m");
    line.m_nNow = 400 * MS;
    const std::string rest = line.Take();
    // By 400 ms the rest of the echo and the peer's whole reply have arrived, with nothing lost to
    // line errors.
    EXPECT_EQ(rest, "n\r\n\r\nVKR-Q1-GE-1M\r\n\r\n:");
    EXPECT_EQ(line.Read(LINE_ERRORS), 0u);
}

TEST(SimSerialPorts, RetriedFramesAndReadsLoseAndDoubleNothing) {
    Line line;
    ASSERT_EQ(line.Send("gmn\r", 7), SUCCESS);
    ASSERT_EQ(line.Send("gmn\r", 7), SUCCESS);  // the same frame again: not queued twice
    line.m_nNow = 400 * MS;
    uint32_t first = 0, again = 0;
    const std::string reply = line.Peek(first);
    EXPECT_EQ(line.Peek(again), reply);  // reading consumes nothing
    EXPECT_EQ(first, again);
    EXPECT_EQ(reply, "gmn\r\n\r\nVKR-Q1-GE-1M\r\n\r\n:");
    // An acknowledge beyond what waits is ignored; a partial one drops just that.
    EXPECT_EQ(line.Register(RX_ACK, first + 1000), SUCCESS);
    EXPECT_EQ(line.Read(RX_COUNT), reply.size());
    // Acknowledging first + 5 drops the first five bytes, "gmn\r\n", and Take returns the rest.
    EXPECT_EQ(line.Register(RX_ACK, first + 5), SUCCESS);
    EXPECT_EQ(line.Take(), reply.substr(5));
    EXPECT_EQ(line.Read(RX_COUNT), 0u);
}

TEST(SimSerialPorts, SettingsAndQueueControl) {
    Line line;
    struct Case {
        uint32_t m_nOffset, m_nValue;
        uint16_t m_nStatus;
    };
    // Each case writes one register through Line::Register and expects the listed status. A
    // refused value keeps the previous setting, as the read-back of 19200 after the 9601 attempt
    // shows.
    const Case cases[] = {
        {BAUD_RATE, 19200, SUCCESS},
        {BAUD_RATE, 9601, Gvcp::Status::INVALID_PARAMETER},
        {FORMAT, PackFormat(7, 'E', 2), SUCCESS},
        {FORMAT, PackFormat(9, 'N', 1), Gvcp::Status::INVALID_PARAMETER},
        {FORMAT, PackFormat(8, 'X', 1), Gvcp::Status::INVALID_PARAMETER},
        {FORMAT, PackFormat(8, 'N', 3), Gvcp::Status::INVALID_PARAMETER},
        {RX_COUNT, 1, Gvcp::Status::WRITE_PROTECT},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(line.Register(c.m_nOffset, c.m_nValue), c.m_nStatus) << c.m_nOffset;
    }
    EXPECT_EQ(line.Read(BAUD_RATE), 19200u);
    // The camera runs at 8N1-9600: with another setting nothing gets through.
    ASSERT_EQ(line.Send("gmn\r", 1), SUCCESS);
    line.m_nNow = 400 * MS;
    EXPECT_EQ(line.Read(RX_COUNT), 0u);
    // Each of the four bytes sent counts as a line error because baud and format differ from the
    // peer's. Having received nothing, the peer sends nothing back.
    EXPECT_EQ(line.Read(LINE_ERRORS), 4u);

    // Restoring 9600 8N1 makes the settings match again, so the next command gets a reply.
    ASSERT_EQ(line.Register(BAUD_RATE, 9600), SUCCESS);
    ASSERT_EQ(line.Register(FORMAT, FORMAT_8N1), SUCCESS);
    ASSERT_EQ(line.Send("gsv\r", 2), SUCCESS);
    line.m_nNow = 800 * MS;
    EXPECT_GT(line.Read(RX_COUNT), 0u);
    // Resetting the receive side empties the queue whatever is waiting.
    ASSERT_EQ(line.Register(CONTROL, CONTROL_RESET_RX), SUCCESS);
    EXPECT_EQ(line.Read(RX_COUNT), 0u);
    // Ports 0 and 2 do not exist.
    uint8_t word[4];
    EXPECT_EQ(line.m_Ports.Read(0, word), Gvcp::Status::INVALID_ADDRESS);
    EXPECT_EQ(line.m_Ports.Read(2 * PORT_STRIDE, word), Gvcp::Status::INVALID_ADDRESS);
}

TEST(SimIoBlocks, KeepsWhatWasWrittenAndRefusesBadValuesWhole) {
    using namespace KvIoReg;
    SimIoBlocks io;
    auto write = [&](uint32_t base, std::vector<uint64_t> values) {
        return WriteSlots(io, base, values);
    };
    // A valid write is kept whole. The next one, with one parameter over GRANULARITY_MAX, is
    // refused and leaves every slot as it was, as the reads below check.
    EXPECT_EQ(write(PulseGeneratorBase(2), {100, 99, 1, 1, 0}), SUCCESS);
    EXPECT_EQ(write(PulseGeneratorBase(2), {5, 5, GRANULARITY_MAX + 1, 0, 0}),
              Gvcp::Status::INVALID_PARAMETER);
    EXPECT_EQ(io.Value(PulseGeneratorBase(2), 0), 100u);  // the refused write changed nothing
    EXPECT_EQ(io.Value(PulseGeneratorBase(2), 2), 1u);
    EXPECT_EQ(write(DELAYER_BASE, {0, 2, 4}), Gvcp::Status::INVALID_PARAMETER);
    // The 77 written to the sixth slot is dropped without refusing the write.
    EXPECT_EQ(write(COUNTER_BASE, {1, 0, 2, 4, 500, 77}), SUCCESS);
    EXPECT_EQ(io.Value(COUNTER_BASE, 5), 0u);  // current count is read-only
    // GPIO function selections: outputs take 0 or 1, slot 8 stays 0.
    std::vector<uint64_t> functions(GPIO_FUNCTION_PARAMS, 0);
    functions[3] = 2;
    EXPECT_EQ(write(GPIO_FUNCTION_BASE, functions), Gvcp::Status::INVALID_PARAMETER);
    functions[3] = 1;
    // The unused slot takes a write of 9 without refusal but keeps 0, and slot 12 keeps 200, so
    // the 0-or-1 limit does not apply to every slot.
    functions[GPIO_FUNCTION_UNUSED] = 9;
    functions[12] = 200;
    EXPECT_EQ(write(GPIO_FUNCTION_BASE, functions), SUCCESS);
    EXPECT_EQ(io.Value(GPIO_FUNCTION_BASE, 3), 1u);
    EXPECT_EQ(io.Value(GPIO_FUNCTION_BASE, GPIO_FUNCTION_UNUSED), 0u);
    EXPECT_EQ(io.Value(GPIO_FUNCTION_BASE, 12), 200u);

    std::vector<uint32_t> raised;
    // The sink collects each interrupt status the block raises. A write that leaves the control
    // bits as they were raises none, so three writes give two statuses.
    io.SetInterruptSink([&](uint32_t status) { raised.push_back(status); });
    EXPECT_EQ(write(CONTROL_BITS_BASE, {0x5, 0, 0}), SUCCESS);
    EXPECT_EQ(write(CONTROL_BITS_BASE, {0x5, 0, 0}), SUCCESS);  // no change, no interrupt
    EXPECT_EQ(write(CONTROL_BITS_BASE, {0, 0x4, 0}), SUCCESS);
    EXPECT_EQ(io.Value(CONTROL_BITS_BASE, 4), 0x1u);
    EXPECT_EQ(raised, (std::vector<uint32_t>{PackInterruptStatus(0x5, 0x0F),
                                             PackInterruptStatus(0x4, 0x0F)}));
}

TEST(SimIoBlocks, GpioPrograms) {
    // I8, a name other than Q, a missing "=" or expression, an open parenthesis and "+" are
    // refused, while an empty program is valid.
    const std::pair<const char*, bool> cases[] = {
        {"Q1 = I5\r\nQ5 = I1\r\nQ4 = I7\r\nQ0 = I7\r\n", true},
        {"Q1 = I5\r\nQ4 = I1\r\nQ11 = I0\r\nQ17 = I1\r\nQ10=I3 & !I6\r\nQ0 = I1\r\n", true},
        {"Q17 = I0 & !(I2 | 1)", true},
        {"", true},
        {"Q1 = I8", false},
        {"X1 = I1", false},
        {"Q1 I1", false},
        {"Q1 = ", false},
        {"Q1 = (I1", false},
        {"Q1 = I1 + I2", false},
    };
    for (const auto& [text, valid] : cases) {
        EXPECT_EQ(SimIsValidGpioProgram(text), valid) << text;
    }
    SimIoBlocks io;
    const std::string good = "Q0 = !I2\r\n";
    std::vector<uint8_t> bytes(good.begin(), good.end());
    // The program is padded with zero bytes to a whole word; io.Program() returns it without the
    // padding, and the refused write below leaves it in place.
    bytes.resize(12, 0);
    EXPECT_EQ(io.Write(KvIoReg::LUT_PROGRAM - io.Base(), bytes), SUCCESS);
    std::vector<uint8_t> bad = {'Q', '0', '=', '?', 0, 0, 0, 0};
    EXPECT_EQ(io.Write(KvIoReg::LUT_PROGRAM - io.Base(), bad), Gvcp::Status::INVALID_PARAMETER);
    EXPECT_EQ(io.Program(), good);
}

TEST(SimGpioProgram, OperatorsBindNotAndXorOrInThatOrder) {
    struct Case {
        const char* text;
        uint8_t inputs;  // bit n: In
        bool q0;
    };
    const Case cases[] = {
        {"Q0 = I0 | I1 & I2", 0b001, true},  // & before |
        {"Q0 = I0 | I1 & I2", 0b010, false},
        {"Q0 = (I0 | I1) & I2", 0b001, false},
        {"Q0 = I0 ^ I1 | I2", 0b101, true},  // ^ before |: (1 ^ 0) | 1
        {"Q0 = I0 ^ I1 & I2", 0b011, true},  // & before ^: 1 ^ (1 & 0)
        {"Q0 = !I0 & I1", 0b011, false},     // ! binds to its operand only
        {"Q0 =!I7", 0, true},
        {"Q0 = 1\r\nQ0 = 0\r\n", 0, false},  // the last line wins
    };
    for (const Case& c : cases) {
        const auto program = SimGpioProgram::Parse(c.text);
        ASSERT_TRUE(program.has_value()) << c.text;
        // Bit i of the case's inputs becomes input Ii, so 0b011 sets I0 and I1.
        std::array<bool, 8> inputs{};
        for (size_t i = 0; i < inputs.size(); ++i) {
            inputs[i] = (c.inputs >> i) & 1;
        }
        EXPECT_EQ(program->Evaluate(inputs).at(0), c.q0) << c.text << " " << int(c.inputs);
    }
}

TEST(SimIoBlocks, LookUpTableDrivesTheTriggerLineFromTheSignalsItSelects) {
    using namespace KvIoReg;
    SimIoBlocks io;
    std::vector<bool> line;
    io.SetTriggerLineSink([&](bool level) { line.push_back(level); });
    auto write = [&](uint32_t base, std::vector<uint64_t> values) {
        return WriteSlots(io, base, values);
    };
    auto program = [&](std::string text) {
        std::vector<uint8_t> bytes(text.begin(), text.end());
        bytes.resize((bytes.size() / 4 + 1) * 4, 0);
        return io.Write(LUT_PROGRAM - io.Base(), bytes);
    };
    // I1 = "Input A2" (2), I3 = "GPIO Control Bit 1" (5).
    ASSERT_EQ(write(LUT_BASE, {0, 2, 0, 5, 0, 0, 0, 0}), SUCCESS);
    ASSERT_EQ(program("Q1 = I1\r\nQ0 =!I1 & I3\r\n"), SUCCESS);
    EXPECT_TRUE(line.empty()) << "A2 low, control bit 1 low: Q0 stays low";
    // Setting control bit 1 makes I3 high while I1 stays low, so Q0 = !I1 & I3 rises and the sink
    // records true.
    ASSERT_EQ(write(CONTROL_BITS_BASE, {0x2, 0, 0}), SUCCESS);
    EXPECT_EQ(line, (std::vector<bool>{true}));
    // A2 high makes I1 high and Q0 fall. A2 low again makes Q0 rise, and A0 going high changes
    // nothing because the program reads no input that selects it.
    io.SetInputs(0x4);  // A2 high
    io.SetInputs(0x1);  // A2 low again, A0 is not selected
    EXPECT_EQ(line, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(io.Value(CONTROL_BITS_BASE, 5), 0x1u) << "the inputs read back";
    // A new selector is a new signal: I1 = "Input A0", which is high.
    ASSERT_EQ(write(LUT_BASE, {0, 0, 0, 5, 0, 0, 0, 0}), SUCCESS);
    // A0 is still high from the last SetInputs, so I1 goes high and Q0 falls at once.
    EXPECT_EQ(line.back(), false);
    // A refused program leaves the running one in place.
    EXPECT_NE(program("Q0 = I9"), SUCCESS);
    // With A0 low, I1 falls and Q0 rises under the old program, which shows the refused one never
    // took effect.
    io.SetInputs(0);
    EXPECT_EQ(line.back(), true);
    EXPECT_TRUE(io.TriggerLine());
}

// kvsim hands the same identity options to whichever device it plays: each
// must still answer discovery with its own product's model name.
TEST(SimDeviceIdentity, EachDeviceNamesItsOwnModelFromSharedOptions) {
    // Both devices are built from the same identity options, so only the model name may differ
    // while the shared serial number appears in both replies.
    SimRedezeOptions options;
    options.m_Device.m_Identity.m_sSerialNumber = "SHARED7";
    SimRedezeDevice redeze(options);
    SimGigEDevice plain(options.m_Device);
    const struct {
        SimGigEDevice& m_Device;
        const char* m_pModel;
    } cases[] = {{redeze.Device(), "ZE Redeze"}, {plain, "KvSim GigE Camera"}};
    for (const auto& c : cases) {
        // Each device gets the same discovery command and must answer with an acknowledgement
        // whose payload parses as discovery information.
        const Gvcp::Bytes reply =
            c.m_Device.HandlePacket(Gvcp::EncodeDiscoveryCommand(1, false), {0x7F000002, 50000},
                                    SimGigEDevice::Clock::now());
        const auto ack = Gvcp::ParseAck(reply);
        ASSERT_TRUE(ack) << c.m_pModel;
        const auto info = Gvcp::ParseDiscoveryAckPayload(ack->m_Payload);
        ASSERT_TRUE(info) << c.m_pModel;
        EXPECT_EQ(info->m_sModel, c.m_pModel);
        EXPECT_EQ(info->m_sSerialNumber, "SHARED7") << c.m_pModel;
    }
}

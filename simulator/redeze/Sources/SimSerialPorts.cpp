/*
 * Simulates a block of serial ports as memory-mapped registers, each port taking PORT_STRIDE bytes
 * that hold settings registers, a transmit window and a receive window. A frame written to the
 * transmit window is queued and drains one byte per byte time on the injected clock to the console
 * peer. The peer's output collects in a bounded receive queue, which the host reads and then
 * acknowledges by stream position. The I2C port instead hands each frame to its bus at once and
 * queues the reply. Every access first advances the addressed port to the clock's time under
 * m_mLock, and Advance does the same for every present port.
 */
#include "SimSerialPorts.h"

#include <algorithm>

#include "KvByteOrder.h"
#include "KvDeviceRegisters.h"
#include "KvGvcp.h"

using namespace KvSerialReg;
using Gvcp::Status::INVALID_ADDRESS;
using Gvcp::Status::INVALID_PARAMETER;
using Gvcp::Status::SUCCESS;
using Gvcp::Status::WRITE_PROTECT;

namespace {
// Only the most recent FRAMES_KEPT transmit frames are logged per port for ReceivedFrames;
// Transmit drops the oldest when the log is full.
constexpr size_t FRAMES_KEPT = 64;
constexpr uint16_t BUSY = 0x8007;

// The format packs data bits in the low byte, the parity letter in the next byte and stop bits in
// the third, and the top byte must be zero. For example 8 | 'E' << 8 | 1 << 16 passes, while 9
// data bits, parity 'X' or 3 stop bits fail.
bool ValidFormat(uint32_t format) {
    const uint32_t data = format & 0xFF, parity = (format >> 8) & 0xFF,
                   stop = (format >> 16) & 0xFF;
    return (format >> 24) == 0 && (data == 7 || data == 8) &&
           (parity == 'N' || parity == 'O' || parity == 'E') && (stop == 1 || stop == 2);
}
}  // namespace

// Only the console and I2C ports are marked present, both starting at FORMAT_8N1, so every other
// port answers each access with INVALID_ADDRESS. The console port talks to a peer and the I2C port
// to a bus, and either pointer may be null.
SimSerialPorts::SimSerialPorts(Clock clock, SimSerialPeer* console, SimI2cBus* i2c)
    : m_Clock(std::move(clock)) {
    for (uint32_t n : {PORT_CONSOLE, PORT_I2C}) {
        Port& port = m_Ports[n];
        port.m_bPresent = true;
        port.m_nFormat = FORMAT_8N1;
    }
    m_Ports[PORT_CONSOLE].m_pPeer = console;
    m_Ports[PORT_I2C].m_pBus = i2c;
}

uint32_t SimSerialPorts::Base() const {
    return KvDeviceReg::SERIAL_PORTS_BASE;
}
uint32_t SimSerialPorts::Size() const {
    return PORT_COUNT * PORT_STRIDE;
}

// Returns a copy of the port's (clock time, byte count) log taken under the lock, so the caller
// can use it while the simulation keeps running.
std::vector<std::pair<int64_t, uint32_t>> SimSerialPorts::ReceivedFrames(uint32_t port) {
    std::lock_guard lock(m_mLock);
    const std::deque<std::pair<int64_t, uint32_t>>& frames = m_Ports[port % 4].m_Frames;
    return {frames.begin(), frames.end()};
}

// Brings every present port's line up to the clock's time, so receive queues fill even when the
// host is not polling.
void SimSerialPorts::Advance() {
    std::lock_guard lock(m_mLock);
    const int64_t now = m_Clock();
    for (Port& port : m_Ports) {
        if (port.m_bPresent) {
            AdvancePort(port, now);
        }
    }
}

uint16_t SimSerialPorts::Read(uint32_t offset, std::span<uint8_t> out) {
    // The block offset splits into a port index and an offset inside that port. An access that
    // would run past the port's stride is refused as a whole.
    const uint32_t n = offset / PORT_STRIDE, local = offset % PORT_STRIDE;
    if (n >= PORT_COUNT || !m_Ports[n].m_bPresent || local + out.size() > PORT_STRIDE) {
        return INVALID_ADDRESS;
    }
    std::lock_guard lock(m_mLock);
    // The line is advanced first so that RX_COUNT, TX_SPACE and the receive window reflect every
    // byte due by now.
    AdvancePort(m_Ports[n], m_Clock());
    return ReadPort(m_Ports[n], local, out);
}

uint16_t SimSerialPorts::Write(uint32_t offset, std::span<const uint8_t> data) {
    const uint32_t n = offset / PORT_STRIDE, local = offset % PORT_STRIDE;
    if (n >= PORT_COUNT || !m_Ports[n].m_bPresent || local + data.size() > PORT_STRIDE) {
        return INVALID_ADDRESS;
    }
    std::lock_guard lock(m_mLock);
    // Advancing before the write means a new frame queues behind only the bytes still due, and
    // RX_ACK sees every byte received by now.
    AdvancePort(m_Ports[n], m_Clock());
    return WritePort(m_Ports[n], local, data);
}

uint16_t SimSerialPorts::ReadPort(Port& port, uint32_t offset, std::span<uint8_t> out) {
    if (offset == RX_WINDOW) {
        if (out.size() < RX_HEADER) {
            return INVALID_PARAMETER;
        }
        // The header carries the stream position of the first waiting byte and how many bytes
        // follow. Bytes that don't fit after the header are left for a later read, and the rest of
        // out is zeroed. Reading consumes nothing; only RX_ACK does.
        const size_t count = std::min(port.m_Rx.size(), out.size() - RX_HEADER);
        std::fill(out.begin(), out.end(), uint8_t{0});
        KvBigEndian::Put32(&out[0], port.m_nRxPosition);
        KvBigEndian::Put32(&out[4], static_cast<uint32_t>(count));
        std::copy_n(port.m_Rx.begin(), count, out.begin() + RX_HEADER);
        return SUCCESS;
    }
    if (offset + out.size() > TX_WINDOW) {
        return INVALID_ADDRESS;  // the windows are read whole, from their start
    }
    // Registers are 32-bit big-endian words read in order from offset, and offsets with no
    // register read as zero.
    for (size_t i = 0; i < out.size(); i += 4) {
        uint32_t value = 0;
        switch (offset + i) {
            case BAUD_RATE:
                value = port.m_nBaud;
                break;
            case FORMAT:
                value = port.m_nFormat;
                break;
            case RX_COUNT:
                value = static_cast<uint32_t>(port.m_Rx.size());
                break;
            case TX_SPACE:
                value = static_cast<uint32_t>(TX_CAPACITY - port.m_Tx.size());
                break;
            case RX_ACK:
                value = port.m_nRxPosition;
                break;
            case LINE_ERRORS:
                value = port.m_nLineErrors;
                break;
            default:
                break;
        }
        KvBigEndian::Put32(&out[i], value);
    }
    return SUCCESS;
}

uint16_t SimSerialPorts::WritePort(Port& port, uint32_t offset, std::span<const uint8_t> data) {
    if (offset == TX_WINDOW) {
        return Transmit(port, data);
    }
    if (offset + data.size() > TX_WINDOW) {
        // A write running into the windows is write-protected if it starts at or beyond the
        // receive window, and an invalid address otherwise.
        return offset >= RX_WINDOW ? WRITE_PROTECT : INVALID_ADDRESS;
    }
    // Words are applied in order and the first refusal stops the loop, so earlier words of the
    // same write stay applied.
    for (size_t i = 0; i < data.size(); i += 4) {
        const uint16_t status =
            WriteRegister(port, offset + static_cast<uint32_t>(i), KvBigEndian::Get32(&data[i]));
        if (status != SUCCESS) {
            return status;
        }
    }
    return SUCCESS;
}

uint16_t SimSerialPorts::WriteRegister(Port& port, uint32_t offset, uint32_t value) {
    switch (offset) {
        case BAUD_RATE:
            // Only rates listed in BAUD_RATES are accepted; a refused rate leaves the previous one
            // in force.
            if (std::find(std::begin(BAUD_RATES), std::end(BAUD_RATES), value) ==
                std::end(BAUD_RATES)) {
                return INVALID_PARAMETER;
            }
            port.m_nBaud = value;
            return SUCCESS;
        case FORMAT:
            if (!ValidFormat(value)) {
                return INVALID_PARAMETER;
            }
            port.m_nFormat = value;
            return SUCCESS;
        case CONTROL:
            if (value & CONTROL_RESET_RX) {
                // Discarding the receive queue still advances the stream position by its length,
                // so positions stay continuous for later acknowledgements.
                port.m_nRxPosition += static_cast<uint32_t>(port.m_Rx.size());
                port.m_Rx.clear();
            }
            if (value & CONTROL_RESET_TX) {
                port.m_Tx.clear();
            }
            return SUCCESS;
        case RX_ACK: {
            // Unsigned subtraction lets positions wrap: with position 0xFFFFFFFE and value 3,
            // consumed is 5. An acknowledgement past the waiting bytes, or one behind the position
            // (which wraps to a huge count), is ignored but still answers SUCCESS.
            const uint32_t consumed = value - port.m_nRxPosition;  // modulo 2^32
            if (consumed <= port.m_Rx.size()) {
                port.m_Rx.erase(port.m_Rx.begin(), port.m_Rx.begin() + consumed);
                port.m_nRxPosition = value;
            }
            return SUCCESS;
        }
        default:
            return WRITE_PROTECT;
    }
}

uint16_t SimSerialPorts::Transmit(Port& port, std::span<const uint8_t> frame) {
    if (frame.size() < TX_HEADER) {
        return INVALID_PARAMETER;
    }
    const uint32_t sequence = KvBigEndian::Get32(&frame[0]);
    const uint32_t count = KvBigEndian::Get32(&frame[4]);
    // count may be smaller than the payload the host padded to whole words; bytes past count are
    // ignored.
    if (count > frame.size() - TX_HEADER) {
        return INVALID_PARAMETER;
    }
    // Only the last accepted sequence is remembered, so an immediate retry is not queued twice,
    // but a repeat after another frame is treated as new.
    if (port.m_nLastTxSequence == sequence) {
        return SUCCESS;  // a retry of a frame already queued
    }
    if (port.m_pBus) {
        // A transfer no chip acknowledged is refused, so the host learns of it.
        const auto read = port.m_pBus->Transfer(static_cast<uint8_t>(KvBigEndian::Get32(&frame[8])),
                                                frame.subspan(TX_HEADER, count));
        if (!read) {
            ++port.m_nLineErrors;
            return Gvcp::Status::ERROR;
        }
        // The sequence is recorded only after a successful transfer, so a retry of a refused one
        // is attempted again.
        port.m_nLastTxSequence = sequence;
        for (const uint8_t byte : *read) {
            if (port.m_Rx.size() < RX_CAPACITY) {
                port.m_Rx.push_back(byte);
            } else {
                ++port.m_nLineErrors;
            }
        }
        return SUCCESS;
    }
    // A frame is accepted whole or not at all. On BUSY nothing is queued and the sequence is not
    // recorded, so resending the same frame later is tried afresh.
    if (count > TX_CAPACITY - port.m_Tx.size()) {
        return BUSY;
    }
    const int64_t now = m_Clock();
    if (port.m_Frames.size() == FRAMES_KEPT) {
        port.m_Frames.pop_front();
    }
    port.m_Frames.emplace_back(now, count);
    // When the queue was idle, the first byte finishes one byte time from now; otherwise the new
    // bytes follow the queued ones, whose schedule stands.
    if (port.m_Tx.empty()) {
        port.m_nTxNextNs = now + ByteTimeNs(port);
    }
    port.m_Tx.insert(port.m_Tx.end(), frame.begin() + TX_HEADER, frame.begin() + TX_HEADER + count);
    port.m_nLastTxSequence = sequence;
    return SUCCESS;
}

bool SimSerialPorts::Matches(const Port& port) const {
    if (!port.m_pPeer) {
        return false;
    }
    const auto baud = port.m_pPeer->BaudRate();
    // A peer reporting no baud rate accepts any setting; otherwise both baud and format must equal
    // the port's.
    return !baud || (*baud == port.m_nBaud && port.m_pPeer->Format() == port.m_nFormat);
}

int64_t SimSerialPorts::ByteTimeNs(const Port& port) const {
    const uint32_t data = port.m_nFormat & 0xFF, parity = (port.m_nFormat >> 8) & 0xFF,
                   stop = (port.m_nFormat >> 16) & 0xFF;
    // The count is start bit, data bits, an optional parity bit and stop bits. 8N1 gives 10 bits,
    // and at 9600 baud 10 * 10^9 / 9600 = 1,041,666 ns per byte.
    const int64_t bits = 1 + data + (parity == 'N' ? 0 : 1) + stop;
    return bits * 1000000000 / port.m_nBaud;
}

void SimSerialPorts::AdvancePort(Port& port, int64_t nowNs) {
    // Matching is judged once per advance, from the settings in force on entry.
    const bool matches = Matches(port);
    std::deque<uint8_t> sent;
    // Moves the peer's output into the receive queue. When the settings don't match, or the queue
    // is at RX_CAPACITY, each byte is counted as a line error instead.
    auto collect = [&] {
        for (uint8_t byte : sent) {
            if (matches && port.m_Rx.size() < RX_CAPACITY) {
                port.m_Rx.push_back(byte);
            } else {
                ++port.m_nLineErrors;
            }
        }
        sent.clear();
    };
    while (!port.m_Tx.empty() && port.m_nTxNextNs <= nowNs) {
        if (port.m_pPeer) {
            // The peer is advanced to this byte's time and its output collected before the byte is
            // delivered, so peer replies and host bytes keep their order in time.
            port.m_pPeer->AdvanceTo(port.m_nTxNextNs, sent);
            collect();
            if (matches) {
                port.m_pPeer->Receive(port.m_Tx.front());
            } else {
                ++port.m_nLineErrors;
            }
        }
        // Without a peer the byte still leaves at line rate and is simply dropped.
        port.m_Tx.pop_front();
        port.m_nTxNextNs += ByteTimeNs(port);
    }
    if (port.m_pPeer) {
        // After the last due byte the peer runs on to now, so output it produces while the host is
        // silent still arrives.
        port.m_pPeer->AdvanceTo(nowNs, sent);
        collect();
    }
}

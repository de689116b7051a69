#pragma once
// The serial ports of the simulated ZE Redeze as one register block: transmit
// and receive queues per port, framed through device memory, and bytes carried
// to and from the device on the far end of the line at the configured rate.
// The layout is KvSerialReg in KvDeviceRegisters.h.
//
// Time is read from the clock given at construction whenever the host touches
// a port, so the line is always brought up to the present before it answers.

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "SimRegisterBlock.h"

// What sits on the far end of a serial line.
class SimSerialPeer {
public:
    virtual ~SimSerialPeer() = default;
    // The setting the peer's own UART runs at; bytes pass only when the port's
    // setting matches. No value: the peer takes any setting.
    virtual std::optional<uint32_t> BaudRate() const = 0;
    virtual uint32_t Format() const = 0;
    // A byte arrives from the device at the peer's present time.
    virtual void Receive(uint8_t byte) = 0;
    // Lets the peer's time run to nowNs and takes what it has sent by then.
    virtual void AdvanceTo(int64_t nowNs, std::deque<uint8_t>& sent) = 0;
};

// What sits on the I2C port: every transmit frame is one transfer to the chip
// address its flags carry, done at once. The bytes a chip answers go to the
// receive queue; a transfer no chip acknowledged is refused (and counted as a
// line error).
class SimI2cBus {
public:
    virtual ~SimI2cBus() = default;
    // The bytes read, or no value when no chip acknowledged the address.
    virtual std::optional<std::vector<uint8_t>> Transfer(uint8_t address,
                                                         std::span<const uint8_t> bytes) = 0;
};

class SimSerialPorts : public SimRegisterBlock {
public:
    using Clock = std::function<int64_t()>;  // nanoseconds, never going back

    static constexpr size_t TX_CAPACITY = 1024;
    static constexpr size_t RX_CAPACITY = 8192;

    // The device on the console's line and the bus on the I2C port, or null for
    // nothing there (bytes sent there are lost, nothing is received).
    SimSerialPorts(Clock clock, SimSerialPeer* console, SimI2cBus* i2c);

    uint32_t Base() const override;
    uint32_t Size() const override;
    uint16_t Read(uint32_t offset, std::span<uint8_t> out) override;
    uint16_t Write(uint32_t offset, std::span<const uint8_t> data) override;

    // Brings every line up to the present (for a carrier that ticks).
    void Advance();
    // When the host's frames for a port arrived (clock nanoseconds) and how
    // many bytes each carried: the last 64, oldest first.
    std::vector<std::pair<int64_t, uint32_t>> ReceivedFrames(uint32_t port);

private:
    struct Port {
        bool m_bPresent = false;
        SimSerialPeer* m_pPeer = nullptr;
        SimI2cBus* m_pBus = nullptr;
        uint32_t m_nBaud = 9600;
        uint32_t m_nFormat = 0;
        std::deque<uint8_t> m_Tx;
        int64_t m_nTxNextNs = 0;  // when the first queued byte has crossed the line
        std::optional<uint32_t> m_nLastTxSequence;
        std::deque<uint8_t> m_Rx;
        uint32_t m_nRxPosition = 0;  // stream position of m_Rx.front()
        uint32_t m_nLineErrors = 0;
        std::deque<std::pair<int64_t, uint32_t>> m_Frames;  // arrival, byte count
    };

    uint16_t ReadPort(Port& port, uint32_t offset, std::span<uint8_t> out);
    uint16_t WritePort(Port& port, uint32_t offset, std::span<const uint8_t> data);
    uint16_t WriteRegister(Port& port, uint32_t offset, uint32_t value);
    uint16_t Transmit(Port& port, std::span<const uint8_t> frame);
    void AdvancePort(Port& port, int64_t nowNs);
    bool Matches(const Port& port) const;
    int64_t ByteTimeNs(const Port& port) const;

    Clock m_Clock;
    std::mutex m_mLock;
    Port m_Ports[4];
};

// The host side of the ZE Redeze's own registers: a device connected through
// the real control channel whose serial-port and I/O-block registers and
// memory answer with the input's bytes (the signal table read at connect, the
// receive frames of the serial ports, the value slots and the program of the
// I/O blocks), while the rest of the device is the simulator's. Whatever a
// device answers there, the host reports an error or takes the values; it
// never reads outside what arrived, takes more bytes than a frame holds, or
// keeps a value its parameter cannot hold.
//
// Opens sockets on 127.0.131.200: run it (and its replay) in the private
// network namespace.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "GvcpUdpSocket.h"
#include "KvConfig.h"
#include "KvDevice.h"
#include "KvDeviceExtension.h"
#include "KvDeviceRegisters.h"
#include "KvFuzzInput.h"
#include "SimRedezeDevice.h"

namespace {

constexpr const char* ADDRESS = "127.0.131.200";

bool IsHostParsed(uint32_t address) {
    return address >= KvDeviceReg::SERIAL_PORTS_BASE &&
           address < KvDeviceReg::IO_BLOCKS_BASE + 0x1000;
}

// The simulated device on the control port, its answers from the two
// register ranges rewritten with the bytes of the current input.
class HostileDevice {
public:
    HostileDevice() : m_Sim(Options()) {
        if (m_Socket.Open({*Gvcp::ParseIp(ADDRESS), Gvcp::PORT}) != 0) {
            std::abort();  // not in the private namespace, or the port is taken
        }
        m_Thread = std::thread([this] { Serve(); });
    }
    ~HostileDevice() {
        m_bStop = true;
        m_Thread.join();
    }

    void SetAnswers(std::span<const uint8_t> bytes) {
        std::lock_guard lock(m_mAnswers);
        m_Answers.assign(bytes.begin(), bytes.end());
        m_nUsed = 0;
    }

private:
    static SimRedezeOptions Options() {
        SimRedezeOptions options;
        options.m_Device.m_Identity.m_nIp = *Gvcp::ParseIp(ADDRESS);
        options.m_Camera.m_nBaudRate = 0;
        return options;
    }

    uint8_t NextByte() { return m_nUsed < m_Answers.size() ? m_Answers[m_nUsed++] : 0; }

    void Rewrite(const Gvcp::Command& command, Gvcp::Bytes& ack) {
        std::lock_guard lock(m_mAnswers);
        if (m_nUsed >= m_Answers.size()) {
            return;  // the input is used up: the device answers as itself
        }
        const uint16_t code = command.m_Header.m_nCommand;
        if (code == Gvcp::Cmd::READMEM && ack.size() > Gvcp::HEADER_SIZE + 4) {
            const auto request = Gvcp::ParseReadMemPayload(command.m_Payload);
            if (request && IsHostParsed(request->m_nAddress)) {
                for (size_t i = Gvcp::HEADER_SIZE + 4; i < ack.size(); ++i) {
                    ack[i] = NextByte();
                }
            }
        } else if (code == Gvcp::Cmd::READREG) {
            const auto addresses = Gvcp::ParseReadRegPayload(command.m_Payload);
            for (size_t i = 0; addresses && i < addresses->size(); ++i) {
                const size_t at = Gvcp::HEADER_SIZE + 4 * i;
                if (IsHostParsed((*addresses)[i]) && at + 4 <= ack.size()) {
                    for (size_t b = 0; b < 4; ++b) {
                        ack[at + b] = NextByte();
                    }
                }
            }
        }
    }

    void Serve() {
        std::vector<uint8_t> buffer(Gvcp::MAX_PACKET);
        while (!m_bStop) {
            GvcpEndpoint from;
            const auto deadline = GvcpUdpSocket::Clock::now() + std::chrono::milliseconds(20);
            const auto size = m_Socket.ReceiveFrom(buffer, from, deadline);
            if (!size) {
                continue;
            }
            const Gvcp::ByteView packet(buffer.data(), *size);
            Gvcp::Bytes ack = m_Sim.Device().HandlePacket(packet, {from.m_nIp, from.m_nPort},
                                                          SimGigEDevice::Clock::now());
            if (const auto command = Gvcp::ParseCommand(packet); command && !ack.empty()) {
                Rewrite(*command, ack);
            }
            if (!ack.empty()) {
                m_Socket.SendTo(ack, from);
            }
        }
    }

    SimRedezeDevice m_Sim;
    GvcpUdpSocket m_Socket;
    std::mutex m_mAnswers;
    std::vector<uint8_t> m_Answers;
    size_t m_nUsed = 0;
    std::atomic<bool> m_bStop{false};
    std::thread m_Thread;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static HostileDevice device;
    KvFuzzInput in(data, size);
    const uint8_t script = in.Byte();
    device.SetAnswers(in.Rest());

    KvConfig config;
    config.AddDevice();
    config.SetParameter(KvConfigParam::IP_ADDRESS, KvString(std::string("[") + ADDRESS + "]"));
    config.SetParameter(KvConfigParam::ANSWER_TIMEOUT, int64_t{200});
    KvDevice host;
    if (host.Connect(config, KvDevice::FLAG_NO_INTERRUPT_KEEP_ALIVE) != KvCode::OK) {
        return 0;
    }
    for (const uint32_t id : {0u, 1u, 2u, 3u, 32u, 48u, 4096u, 4098u, 4101u}) {
        if (KvDeviceExtension* extension = host.GetExtension(id)) {
            extension->Refresh();
        }
    }
    // The console and the I2C port, with a receive as large as the script asks.
    for (const uint32_t port : {KvDevice::PORT_CONSOLE, KvDevice::PORT_I2C}) {
        std::vector<uint8_t> answer(size_t{script} + 1);
        uint32_t got = static_cast<uint32_t>(answer.size());
        host.ReceiveAnswer(port, answer.data(), &got, 5);
        if (got > answer.size()) {
            std::abort();
        }
    }
    host.Disconnect();
    return 0;
}

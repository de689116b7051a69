// KvDevice and the ZE Redeze: what connecting and disconnecting set up for the
// serial ports, the extensions and the PLC interrupt channel, and the serial
// link to a local pseudo-terminal.
#include "KvDeviceRedeze.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <random>

#include "GvcpClient.h"
#include "KvByteOrder.h"
#include "KvDeviceRegisters.h"
#include "KvGvcpEvent.h"
#include "KvSerialLink.h"

namespace {

// The local address the system uses to reach the device (the control socket is
// bound to any address, so it does not tell); 0 when there is none.
uint32_t LocalAddressTowards(const GvcpEndpoint& device) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return 0;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(device.m_nPort);
    to.sin_addr.s_addr = htonl(device.m_nIp);
    sockaddr_in local{};
    socklen_t length = sizeof local;
    uint32_t ip = 0;
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0) {
        ip = ntohl(local.sin_addr.s_addr);
    }
    close(fd);
    return ip;
}

}  // namespace

KvDevice::RedezeState::RedezeState() {
    // A fresh start for the transmit sequences, so that the first frame of this
    // connection never equals the last one the device saw from an earlier one
    // (which it would take for a retry and drop).
    std::random_device random;
    for (Port& port : m_Ports) {
        port.m_nTxSequence = random();
    }
}

KvDevice::RedezeState::~RedezeState() = default;

KvResult KvDevice::OpenRedeze() {
    if (!m_pRedeze) {
        m_pRedeze = std::make_shared<RedezeState>();
    }
    RedezeState& r = *m_pRedeze;
    int64_t control = 1;
    GetParameter(KvDeviceParam::CONTROL, control);
    r.m_bSlave = control == 0;
    r.m_bOurs = false;
    {
        std::lock_guard lock(r.m_mSerial);
        for (auto& port : r.m_Ports) {
            port.m_Received.clear();
            port.m_Unconfirmed.clear();
        }
    }
    if (m_bOurDevice) {
        uint32_t version = 0;
        if (m_pClient->ReadRegister(KvDeviceReg::EXTENSION_VERSION, version) != KvCode::OK) {
            return SetErrorInfo(*m_pClient);
        }
        // Serial ports and I/O blocks came with 1.2; another major is another protocol.
        r.m_bOurs = (version >> 16) == (KvDeviceReg::EXTENSION_VERSION_VALUE >> 16) &&
                    (version & 0xFFFF) >= KvDeviceReg::MINOR_SERIAL_AND_IO;
        r.m_nMinor = version & 0xFFFF;
    }
    if (r.m_Extensions.find(8192) == r.m_Extensions.end()) {
        r.m_Extensions[8192] = MakeDeviceInfoExtension();
    }
    if (r.m_bOurs && r.m_Extensions.size() == 1 && BuildExtensions() != KvCode::OK) {
        // A device that announces the blocks but does not serve them is driven
        // as a plain GigE Vision device.
        r.m_Extensions.erase(r.m_Extensions.upper_bound(8192), r.m_Extensions.end());
        r.m_Extensions.erase(r.m_Extensions.begin(), r.m_Extensions.find(8192));
        r.m_bOurs = false;
        ClearErrorInfo();
    }
    if (r.m_Extensions[8192]->Refresh() != KvCode::OK) {
        return SetErrorInfo(*r.m_Extensions[8192]);
    }
    if (!r.m_bOurs || r.m_bSlave) {
        return KvCode::OK;
    }
    // The interrupt channel: our socket on the address that reaches the device.
    uint16_t port = 0;
    GetParameter(KvDeviceParam::INTERRUPT_PORT, port);
    GvcpEndpoint local{m_pClient->Local().m_nIp, port};
    if (local.m_nIp == 0) {
        local.m_nIp = LocalAddressTowards(m_pClient->Device());
    }
    if (const int error = r.m_Interrupts.Open(local); error != 0) {
        return KV_ERROR(
            "Cannot open the interrupt port " + std::to_string(port) + ": " + std::strerror(error),
            KvCode::NETWORK);
    }
    const Gvcp::RegisterWrite writes[] = {{Gvcp::Reg::MCDA, local.m_nIp},
                                          {Gvcp::Reg::MCP, r.m_Interrupts.Local().m_nPort}};
    if (m_pClient->WriteRegisters(writes) != KvCode::OK) {
        r.m_Interrupts.Close();
        return SetErrorInfo(*m_pClient);
    }
    int64_t interval = 0;
    GetParameter(KvDeviceParam::HEARTBEAT_INTERVAL, interval);
    r.m_nKeepAliveMs =
        (m_nFlags & FLAG_NO_INTERRUPT_KEEP_ALIVE) ? 0 : static_cast<uint32_t>(interval);
    r.m_bStopInterrupts = false;
    r.m_InterruptThread = std::thread(&KvDevice::InterruptLoop, this);
    return KvCode::OK;
}

void KvDevice::CloseRedeze() {
    if (!m_pRedeze) {
        return;
    }
    RedezeState& r = *m_pRedeze;
    r.m_pLink.reset();
    if (r.m_InterruptThread.joinable()) {
        r.m_bStopInterrupts = true;
        r.m_InterruptThread.join();
        if (!m_bLost) {
            m_pClient->WriteRegister(Gvcp::Reg::MCP, 0);  // no more messages to a closed port
        }
    }
    r.m_Interrupts.Close();
}

void KvDevice::InterruptLoop() {
    using Clock = std::chrono::steady_clock;
    RedezeState& r = *m_pRedeze;
    const GvcpEndpoint device = m_pClient->Device();
    const auto keepAlive = std::chrono::milliseconds(r.m_nKeepAliveMs);
    auto nextKeepAlive = Clock::now();
    uint8_t buffer[Gvcp::MAX_PACKET + 64];
    while (!r.m_bStopInterrupts) {
        if (r.m_nKeepAliveMs > 0 && Clock::now() >= nextKeepAlive) {
            SendKeepAlive(r, device);
            nextKeepAlive = Clock::now() + keepAlive;
        }
        auto deadline = Clock::now() + std::chrono::milliseconds(50);
        if (r.m_nKeepAliveMs > 0) {
            deadline = std::min(deadline, nextKeepAlive);
        }
        GvcpEndpoint from;
        const auto size = r.m_Interrupts.ReceiveFrom(buffer, from, deadline);
        if (!size || from.m_nIp != device.m_nIp) {
            continue;
        }
        const auto event = Gvcp::ParseEventDataCommand(std::span(buffer, *size));
        if (!event || event->m_nEventId != KvIoReg::PLC_INTERRUPT_EVENT ||
            event->m_Data.size() < 4) {
            continue;
        }
        Raise(CALLBACK_INTERRUPT, KvBigEndian::Get32(event->m_Data.data()),
              static_cast<uint32_t>(event->m_nTimestamp));
    }
}

void KvDevice::SendKeepAlive(RedezeState& r, const GvcpEndpoint& device) {
    // A read of the keep-alive register that asks for no acknowledge, from
    // the port the device sends its messages to (toolkit/protocol/README.md).
    const uint32_t address = KvDeviceReg::MESSAGE_KEEP_ALIVE;
    Gvcp::Bytes packet = Gvcp::EncodeReadRegCommand(++r.m_nKeepAliveId, std::span(&address, 1));
    packet[1] &= static_cast<uint8_t>(~Gvcp::FLAG_ACK_REQUIRED);
    r.m_Interrupts.SendTo(packet, device);  // a lost one is followed by the next
}

KvResult KvDevice::EnableSystemSerialPort(uint32_t port, uint32_t localPort, const char* settings) {
    if (localPort < 1 || localPort > 16) {
        return KV_ERROR("The local serial port number must lie between 1 and 16",
                        KvCode::INVALID_ARGUMENT);
    }
    if (SetPortConfig(port, settings) != KvCode::OK) {
        return GetErrorInfo();
    }
    if (m_pRedeze->m_pLink) {
        return KV_ERROR("A serial port link is already enabled", KvCode::WRONG_STATE);
    }
    auto link = std::make_unique<KvSerialLink>(*this, port);
    if (link->Open() != KvCode::OK) {
        return SetErrorInfo(*link);
    }
    m_pRedeze->m_pLink = std::move(link);
    return KvCode::OK;
}

KvResult KvDevice::DisableSystemSerialPort() {
    if (!m_pRedeze || !m_pRedeze->m_pLink) {
        return KV_ERROR("No serial port link is enabled", KvCode::WRONG_STATE);
    }
    m_pRedeze->m_pLink.reset();
    return KvCode::OK;
}

bool KvDevice::IsSystemSerialPortEnabled() const {
    return m_pRedeze && m_pRedeze->m_pLink;
}

KvString KvDevice::GetSystemSerialPortName() const {
    return IsSystemSerialPortEnabled() ? m_pRedeze->m_pLink->Path() : KvString();
}

// KvDevice's serial ports on the ZE Redeze: framed transmit and receive
// through the port windows of KvSerialReg (toolkit/protocol/README.md).
#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "GvcpClient.h"
#include "KvByteOrder.h"
#include "KvDeviceRedeze.h"
#include "KvDeviceRegisters.h"

using namespace KvSerialReg;
using Clock = std::chrono::steady_clock;

namespace {

// Parses "8N1-9600"; false when the text is not such a setting.
bool ParseSettings(std::string_view text, uint32_t& format, uint32_t& baud) {
    if (text.size() < 5 || text[3] != '-') {
        return false;
    }
    const char data = text[0], parity = static_cast<char>(std::toupper(uint8_t(text[1]))),
               stop = text[2];
    if ((data != '7' && data != '8') || (parity != 'N' && parity != 'O' && parity != 'E') ||
        (stop != '1' && stop != '2')) {
        return false;
    }
    const std::string digits(text.substr(4));
    if (digits.empty() || digits.size() > 7 ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    baud = static_cast<uint32_t>(std::stoul(digits));
    if (std::find(std::begin(BAUD_RATES), std::end(BAUD_RATES), baud) == std::end(BAUD_RATES)) {
        return false;
    }
    format =
        PackFormat(static_cast<uint32_t>(data - '0'), parity, static_cast<uint32_t>(stop - '0'));
    return true;
}

// Bytes read before an acknowledge that got no answer: the frame now read
// starts at position; whatever of them lies before it the device dropped on
// that acknowledge and will not send again, so they are kept; what lies from it
// on comes again in the frame. A position outside them (the device restarted,
// its positions counting from 0 again) sends none of them again: all are kept.
void ResolveUnconfirmed(KvDevice::RedezeState::Port& local, uint32_t position) {
    if (local.m_Unconfirmed.empty()) {
        return;
    }
    const uint32_t dropped = position - local.m_nUnconfirmedAt;  // modulo 2^32
    const size_t keep = std::min<size_t>(dropped, local.m_Unconfirmed.size());
    local.m_Received.insert(local.m_Received.end(), local.m_Unconfirmed.begin(),
                            local.m_Unconfirmed.begin() + static_cast<ptrdiff_t>(keep));
    local.m_Unconfirmed.clear();
}

}  // namespace

KvResult KvDevice::CheckSerialPort(uint32_t port) {
    if (const KvResult r = CheckConnected(); r != KvCode::OK) {
        return r;
    }
    if (!m_pRedeze || !m_pRedeze->m_bOurs) {
        return KV_ERROR("The device has no serial ports of the ZE Redeze", KvCode::NOT_SUPPORTED);
    }
    if (port != PORT_CONSOLE && port != PORT_I2C) {
        return KV_ERROR("The device has no serial port " + std::to_string(port),
                        KvCode::INVALID_ARGUMENT);
    }
    if (m_pRedeze->m_bSlave) {
        return KV_ERROR("A multicast slave may not use the serial ports", KvCode::MULTICAST_SLAVE);
    }
    return KvCode::OK;
}

KvResult KvDevice::SendCommand(uint32_t port, const void* bytes, uint32_t size, uint32_t flags) {
    if (const KvResult r = CheckSerialPort(port); r != KvCode::OK) {
        return r;
    }
    if (size > 0 && !bytes) {
        return KV_ERROR("SendCommand: no bytes", KvCode::INVALID_ARGUMENT);
    }
    const auto* data = static_cast<const uint8_t*>(bytes);
    // Long enough for a full transmit queue to drain at the slowest rate.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    for (uint32_t sent = 0; sent < size;) {
        const uint32_t count = std::min(size - sent, TX_MAX_BYTES);
        std::vector<uint8_t> frame(TX_HEADER + (count + 3) / 4 * 4, 0);
        {
            std::lock_guard lock(m_pRedeze->m_mSerial);
            KvBigEndian::Put32(&frame[0], ++m_pRedeze->m_Ports[port].m_nTxSequence);
        }
        KvBigEndian::Put32(&frame[4], count);
        KvBigEndian::Put32(&frame[8], flags);
        std::memcpy(&frame[TX_HEADER], data + sent, count);
        for (;;) {
            const KvResult r = m_pClient->WriteMemory(PortBase(port) + TX_WINDOW, frame);
            if (r == KvCode::OK) {
                break;
            }
            if (r != KvCode::BUSY || Clock::now() > deadline) {
                return SetErrorInfo(*m_pClient);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        sent += count;
    }
    return KvCode::OK;
}

KvResult KvDevice::ReceiveAnswer(uint32_t port, void* buffer, uint32_t* size, uint32_t timeoutMs,
                                 uint32_t) {
    if (!size || (*size > 0 && !buffer)) {
        return KV_ERROR("ReceiveAnswer: no buffer or no size", KvCode::INVALID_ARGUMENT);
    }
    const uint32_t wanted = *size;
    *size = 0;
    if (const KvResult r = CheckSerialPort(port); r != KvCode::OK) {
        return r;
    }
    const KvResult r = Receive(port, static_cast<uint8_t*>(buffer), wanted,
                               timeoutMs ? timeoutMs : DEFAULT_RECEIVE_TIMEOUT_MS, *size);
    if (r == KvCode::TIMEOUT) {
        return KV_ERROR("Nothing arrived on serial port " + std::to_string(port) + " in time",
                        KvCode::TIMEOUT);
    }
    return r;
}

KvResult KvDevice::Receive(uint32_t port, uint8_t* out, uint32_t wanted, uint32_t timeoutMs,
                           uint32_t& got) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    RedezeState::Port& local = m_pRedeze->m_Ports[port];
    got = 0;
    for (;;) {
        size_t arrived = 0;
        // Silence is a poll that began after the deadline and found nothing.
        // A poll that began before it may come back after it (a slow answer,
        // a stalled process), while the device got what was sent meanwhile:
        // deciding on its empty answer would cut a reply in two.
        const bool pastDeadline = Clock::now() >= deadline;
        {
            std::lock_guard lock(m_pRedeze->m_mSerial);
            const size_t take = std::min<size_t>(wanted - got, local.m_Received.size());
            std::copy_n(local.m_Received.begin(), take, out + got);
            local.m_Received.erase(local.m_Received.begin(), local.m_Received.begin() + take);
            got += static_cast<uint32_t>(take);
            if (got == wanted) {
                return KvCode::OK;
            }
            std::vector<uint8_t> frame(RX_WINDOW_SIZE);
            if (m_pClient->ReadMemory(PortBase(port) + RX_WINDOW, frame) != KvCode::OK) {
                return SetErrorInfo(*m_pClient);
            }
            const uint32_t position = KvBigEndian::Get32(&frame[0]);
            arrived = KvBigEndian::Get32(&frame[4]);
            if (arrived > RX_MAX_BYTES) {
                return KV_ERROR("The device sent a malformed receive frame", KvCode::PROTOCOL);
            }
            ResolveUnconfirmed(local, position);
            if (arrived > 0) {
                // Kept aside until the device confirms it dropped them: an
                // acknowledge whose answer is lost may still have reached it.
                local.m_Unconfirmed.assign(frame.begin() + RX_HEADER,
                                           frame.begin() + RX_HEADER + arrived);
                local.m_nUnconfirmedAt = position;
                if (m_pClient->WriteRegister(PortBase(port) + RX_ACK,
                                             position + static_cast<uint32_t>(arrived)) !=
                    KvCode::OK) {
                    return SetErrorInfo(*m_pClient);
                }
                local.m_Received.insert(local.m_Received.end(), local.m_Unconfirmed.begin(),
                                        local.m_Unconfirmed.end());
                local.m_Unconfirmed.clear();
            }
        }
        if (arrived == 0) {
            if (pastDeadline) {
                return got > 0 ? KvCode::OK : KvCode::TIMEOUT;
            }
            const auto now = Clock::now();
            if (now < deadline) {
                std::this_thread::sleep_for(
                    std::min<Clock::duration>(std::chrono::milliseconds(2), deadline - now));
            }
        }
    }
}

KvResult KvDevice::ResetAnswerQueue(uint32_t port) {
    if (const KvResult r = CheckSerialPort(port); r != KvCode::OK) {
        return r;
    }
    std::lock_guard lock(m_pRedeze->m_mSerial);
    m_pRedeze->m_Ports[port].m_Received.clear();
    m_pRedeze->m_Ports[port].m_Unconfirmed.clear();
    if (m_pClient->WriteRegister(PortBase(port) + CONTROL, CONTROL_RESET_RX) != KvCode::OK) {
        return SetErrorInfo(*m_pClient);
    }
    return KvCode::OK;
}

KvResult KvDevice::SetPortConfig(uint32_t port, const char* settings) {
    uint32_t format = 0, baud = 0;
    if (!settings || !ParseSettings(settings, format, baud)) {
        return KV_ERROR(std::string("Not a serial port setting such as \"8N1-9600\": \"") +
                            (settings ? settings : "") + "\"",
                        KvCode::INVALID_ARGUMENT);
    }
    if (const KvResult r = CheckSerialPort(port); r != KvCode::OK) {
        return r;
    }
    const Gvcp::RegisterWrite writes[] = {{PortBase(port) + FORMAT, format},
                                          {PortBase(port) + BAUD_RATE, baud}};
    if (m_pClient->WriteRegisters(writes) != KvCode::OK) {
        return SetErrorInfo(*m_pClient);
    }
    return KvCode::OK;
}

#pragma once
// A UDP relay between a client and a simulated device that lets a test decide
// what becomes of every acknowledge: lost, held back and sent late, duplicated,
// or preceded by foreign and malformed packets.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <functional>
#include <thread>
#include <vector>

#include "GvcpUdpSocket.h"
#include "KvGvcpCodec.h"

class UdpRelay {
public:
    // Decides what the client receives for one acknowledge of the device, in order.
    using Policy = std::function<std::vector<Gvcp::Bytes>(const Gvcp::Bytes& ack)>;

    UdpRelay(const std::string& front, const std::string& device, Policy policy)
        : m_Device{*Gvcp::ParseIp(device), Gvcp::PORT}, m_Policy(std::move(policy)) {
        const uint32_t ip = *Gvcp::ParseIp(front);
        EXPECT_EQ(m_Front.Open({ip, Gvcp::PORT}), 0);
        EXPECT_EQ(m_Back.Open({ip, 0}), 0);
        EXPECT_EQ(m_Foreign.Open({ip, 0}), 0);
        m_nWake = eventfd(0, EFD_CLOEXEC);
        m_Thread = std::thread([this] { Run(); });
    }
    ~UdpRelay() {
        const uint64_t one = 1;
        (void)!write(m_nWake, &one, sizeof one);
        m_Thread.join();
        close(m_nWake);
    }
    // Sends a packet to the client from another port than the device's.
    void SendForeign(const Gvcp::Bytes& packet) { m_Foreign.SendTo(packet, m_Client); }

private:
    void Run() {
        uint8_t buffer[2048];
        for (;;) {
            // Poll the wake fd with a short step; the sockets are read with their own deadlines.
            pollfd wake{m_nWake, POLLIN, 0};
            if (poll(&wake, 1, 0) > 0) {
                return;
            }
            GvcpEndpoint from;
            const auto soon = GvcpUdpSocket::Clock::now() + std::chrono::milliseconds(5);
            if (auto size = m_Front.ReceiveFrom(buffer, from, soon)) {
                m_Client = from;
                m_Back.SendTo(std::span(buffer, *size), m_Device);
            }
            if (auto size = m_Back.ReceiveFrom(
                    buffer, from, GvcpUdpSocket::Clock::now() + std::chrono::milliseconds(1))) {
                for (const Gvcp::Bytes& packet : m_Policy(Gvcp::Bytes(buffer, buffer + *size))) {
                    m_Front.SendTo(packet, m_Client);
                }
            }
        }
    }

    GvcpUdpSocket m_Front, m_Back, m_Foreign;
    GvcpEndpoint m_Device, m_Client;
    Policy m_Policy;
    int m_nWake = -1;
    std::thread m_Thread;
};

#pragma once
// Another sender aiming GVSP packets at a stream channel: an ordinary UDP
// socket on an address of its own (or on the device's address with a port of
// its own), as any other process on the network could. Its packets are well
// formed and carry block ids the camera is about to use; every data byte is
// FORGED, so a forged byte that reaches an image shows in the test pattern.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "KvGvspCodec.h"

class GvspForgingSender {
public:
    static constexpr uint8_t FORGED = 0xEE;

    // Binds address:port (0: any free port) and aims at targetIp:targetPort.
    GvspForgingSender(const std::string& address, uint16_t port, uint32_t targetIp,
                      uint16_t targetPort) {
        m_nSocket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(port);
        local.sin_addr.s_addr = inet_addr(address.c_str());
        EXPECT_EQ(bind(m_nSocket, reinterpret_cast<sockaddr*>(&local), sizeof local), 0)
            << address << ":" << port;
        m_Target.sin_family = AF_INET;
        m_Target.sin_port = htons(targetPort);
        m_Target.sin_addr.s_addr = htonl(targetIp);
    }
    ~GvspForgingSender() { close(m_nSocket); }
    GvspForgingSender(const GvspForgingSender&) = delete;
    GvspForgingSender& operator=(const GvspForgingSender&) = delete;

    // A whole Mono8 image: leader, payload packets of the packet size, trailer.
    void SendImage(uint16_t blockId, uint32_t width, uint32_t height, uint32_t packetSize) {
        Gvsp::ImageLeader leader;
        leader.m_nPixelFormat = 0x01080001;
        leader.m_nSizeX = width;
        leader.m_nSizeY = height;
        std::vector<uint8_t> packet(Gvsp::HEADER_SIZE + Gvsp::IMAGE_LEADER_SIZE);
        Send(std::span(packet).first(Gvsp::EncodeImageLeader(packet, 0, blockId, leader)));
        const size_t bytes = size_t{width} * height;
        const size_t perPacket = Gvsp::PayloadPerPacket(packetSize);
        const uint32_t count = Gvsp::PayloadPacketCount(bytes, packetSize);
        for (uint32_t id = 1; id <= count; ++id) {
            packet.assign(Gvsp::HEADER_SIZE + std::min(perPacket, bytes - (id - 1) * perPacket),
                          FORGED);
            Gvsp::EncodePayloadHeader(packet, 0, blockId, id);
            Send(packet);
        }
        packet.assign(Gvsp::HEADER_SIZE + 8, 0);
        Send(std::span(packet).first(Gvsp::EncodeTrailer(packet, 0, blockId, count + 1,
                                                         {Gvsp::PAYLOAD_TYPE_IMAGE, height})));
    }
    // Payload packets first .. first + count - 1 of a block, each as large
    // as the packet size allows.
    void SendPayload(uint16_t blockId, uint32_t first, uint32_t count, uint32_t packetSize) {
        std::vector<uint8_t> packet(Gvsp::HEADER_SIZE + Gvsp::PayloadPerPacket(packetSize), FORGED);
        for (uint32_t id = first; id < first + count; ++id) {
            Gvsp::EncodePayloadHeader(packet, 0, blockId, id);
            Send(packet);
        }
    }
    // Datagrams that left the socket.
    uint64_t Sent() const { return m_nSent; }

private:
    void Send(std::span<const uint8_t> packet) {
        if (sendto(m_nSocket, packet.data(), packet.size(), 0,
                   reinterpret_cast<const sockaddr*>(&m_Target),
                   sizeof m_Target) == static_cast<ssize_t>(packet.size())) {
            ++m_nSent;
        }
    }

    int m_nSocket = -1;
    sockaddr_in m_Target{};
    std::atomic<uint64_t> m_nSent{0};
};

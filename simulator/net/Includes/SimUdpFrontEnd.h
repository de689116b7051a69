#pragma once
// Puts a simulated device on the network: one UDP socket bound to the address
// given (never to all interfaces) and a thread that hands each datagram to the
// device and sends its answer back to the sender.
//
// When the interface that carries the address can broadcast, a second socket
// bound to its broadcast address takes discovery and force-IP broadcasts; the
// answers leave from the device's own address. When the device takes another
// address (force IP, a restart), the front end moves to it before it answers,
// so the acknowledge already comes from the new address. An address the
// namespace does not hold cannot be served: the device keeps its old one, says
// why on standard error and sends no acknowledge.

#include <atomic>
#include <string>
#include <thread>

#include "SimGigEDevice.h"

class SimUdpFrontEnd {
public:
    explicit SimUdpFrontEnd(SimGigEDevice& device) : m_Device(device) {}
    ~SimUdpFrontEnd() { Stop(); }
    SimUdpFrontEnd(const SimUdpFrontEnd&) = delete;
    SimUdpFrontEnd& operator=(const SimUdpFrontEnd&) = delete;

    // Binds address:port and starts serving; false with a reason otherwise.
    bool Start(const std::string& address, uint16_t port, std::string& error);
    // Stops the thread and closes the socket; safe to call twice.
    void Stop();
    bool IsRunning() const { return m_Thread.joinable(); }

    // The address served now (host order).
    uint32_t Address() const { return m_nAddress.load(); }

private:
    void Serve();
    // Binds the device socket (and the broadcast socket when the interface has
    // one) to address; the old sockets stay when binding fails.
    bool Bind(uint32_t address, std::string& error);
    // Moves to the device's current address when it changed; false (and the
    // device back on the old address) when that address cannot be served.
    bool FollowDevice();

    SimGigEDevice& m_Device;
    uint16_t m_nPort = 0;
    std::atomic<uint32_t> m_nAddress{0};
    uint32_t m_nFollowed = 0;  // the device's address the front end last followed
    int m_nBroadcastSocket = -1;
    int m_nSocket = -1;
    int m_nWakeFd = -1;
    std::thread m_Thread;
};

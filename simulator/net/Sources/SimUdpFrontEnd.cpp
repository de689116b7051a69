/*
 * Serves a simulated GigE device over UDP. Start parses the address, opens an eventfd for waking,
 * binds the sockets through Bind and runs Serve on its own thread. Serve polls the wake descriptor
 * and the one or two sockets with a 100 ms timeout, ticks the device, hands each datagram to
 * HandlePacket and replies from the device socket. FollowDevice runs after each tick and before
 * each reply, rebinding when the device's address has changed and putting the device back on the
 * old one when that fails. Once the thread runs, only Serve's thread calls Bind and replaces the
 * sockets; Stop wakes and joins it before closing any descriptor.
 */
#include "SimUdpFrontEnd.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The broadcast address of the interface that carries address; 0 when it has none.
uint32_t BroadcastOf(uint32_t address) {
    // A failed interface query gives 0, so the front end then runs with the device socket alone.
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return 0;
    }
    uint32_t broadcast = 0;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // The first IPv4 interface entry whose own address equals address and that can broadcast
        // decides; later matches are ignored.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET ||
            !(entry->ifa_flags & IFF_BROADCAST) || !entry->ifa_broadaddr ||
            ntohl(reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr) != address) {
            continue;
        }
        broadcast = ntohl(reinterpret_cast<sockaddr_in*>(entry->ifa_broadaddr)->sin_addr.s_addr);
        break;
    }
    freeifaddrs(list);
    return broadcast;
}

// A UDP socket bound to address:port, or -1 with errno set.
int BoundSocket(uint32_t address, uint16_t port, bool shared) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    const int one = 1;
    // Every device on a subnet listens on the same broadcast address and port.
    if (shared) {
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = htonl(address);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        // close may overwrite errno, so it is saved and put back for the caller's strerror.
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

}  // namespace

bool SimUdpFrontEnd::Start(const std::string& address, uint16_t port, std::string& error) {
    // A second Start first ends the running thread and releases the old descriptors.
    Stop();
    const auto ip = Gvcp::ParseIp(address);
    if (!ip) {
        error = "not an IPv4 address: " + address;
        return false;
    }
    // Stop writes to this descriptor to end Serve's poll; nonblocking so that write never waits.
    m_nWakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_nWakeFd < 0) {
        error = std::string("cannot create a socket: ") + std::strerror(errno);
        Stop();
        return false;
    }
    m_nPort = port;
    if (!Bind(*ip, error)) {
        Stop();
        return false;
    }
    // Following starts from the device's own current address, so the first FollowDevice in Serve
    // rebinds nothing even if that differs from the bound address.
    m_nFollowed = m_Device.CurrentIp();
    m_Thread = std::thread(&SimUdpFrontEnd::Serve, this);
    return true;
}

bool SimUdpFrontEnd::Bind(uint32_t address, std::string& error) {
    const int device = BoundSocket(address, m_nPort, false);
    if (device < 0) {
        error = "cannot bind " + Gvcp::FormatIp(address) + ":" + std::to_string(m_nPort) + ": " +
                std::strerror(errno);
        return false;
    }
    int broadcast = -1;
    // Both new sockets are bound before any old one is closed; a failure on the broadcast socket
    // closes the new device socket and leaves the old pair serving.
    if (const uint32_t to = BroadcastOf(address); to != 0) {
        broadcast = BoundSocket(to, m_nPort, true);
        if (broadcast < 0) {
            error = "cannot bind the broadcast address " + Gvcp::FormatIp(to) + ": " +
                    std::strerror(errno);
            close(device);
            return false;
        }
    }
    if (m_nSocket >= 0) {
        close(m_nSocket);
    }
    if (m_nBroadcastSocket >= 0) {
        close(m_nBroadcastSocket);
    }
    m_nSocket = device;
    m_nBroadcastSocket = broadcast;
    m_nAddress = address;
    return true;
}

bool SimUdpFrontEnd::FollowDevice() {
    const uint32_t current = m_Device.CurrentIp();
    if (current == m_nFollowed) {
        return true;
    }
    std::string error;
    // When the device has returned to the address already bound, only m_nFollowed moves. Example:
    // bound to A and followed A, the device is forced to B; Bind(B) fails, so the device is
    // restored to A and false makes Serve send no acknowledge.
    if (current != m_nAddress && !Bind(current, error)) {
        std::fprintf(stderr, "kvsim: cannot take the address %s, stays on %s: %s\n",
                     Gvcp::FormatIp(current).c_str(), Gvcp::FormatIp(m_nAddress).c_str(),
                     error.c_str());
        m_Device.RestoreCurrentIp(m_nFollowed);
        return false;
    }
    m_nFollowed = current;
    return true;
}

void SimUdpFrontEnd::Stop() {
    if (m_Thread.joinable()) {
        const uint64_t one = 1;
        (void)!write(m_nWakeFd, &one, sizeof one);
        // Joining before the descriptors are closed keeps Serve from polling a closed one.
        m_Thread.join();
    }
    for (int* fd : {&m_nSocket, &m_nBroadcastSocket, &m_nWakeFd}) {
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
    }
}

void SimUdpFrontEnd::Serve() {
    // Larger than any valid packet, so an oversized one arrives whole and is refused
    // by the parser rather than cut to something that might look valid.
    uint8_t buffer[2048];
    for (;;) {
        pollfd fds[3] = {
            {m_nWakeFd, POLLIN, 0}, {m_nSocket, POLLIN, 0}, {m_nBroadcastSocket, POLLIN, 0}};
        // Wake at least every 100 ms so a silent controller's heartbeat can expire.
        const int ready = poll(fds, m_nBroadcastSocket >= 0 ? 3 : 2, 100);
        // One timestamp, taken after poll returns, serves the tick and every packet of this round.
        const auto now = SimGigEDevice::Clock::now();
        // An interrupted poll still ticks the device; any other poll error ends the thread, which
        // stays joinable until Stop.
        if (ready < 0 && errno != EINTR) {
            return;
        }
        // Any event on the wake descriptor ends the thread before pending datagrams are read.
        if (fds[0].revents) {
            return;
        }
        m_Device.Tick(now);
        FollowDevice();  // a restart may have given the device another address
        // With only two descriptors polled, the third entry's revents stays 0 and is skipped.
        for (int i = 1; i < 3; ++i) {
            if (!(fds[i].revents & POLLIN)) {
                continue;
            }
            sockaddr_in peer{};
            socklen_t peerLength = sizeof peer;
            const ssize_t size = recvfrom(fds[i].fd, buffer, sizeof buffer, 0,
                                          reinterpret_cast<sockaddr*>(&peer), &peerLength);
            if (size < 0 || peer.sin_family != AF_INET) {
                continue;
            }
            const SimPeer from{ntohl(peer.sin_addr.s_addr), ntohs(peer.sin_port)};
            const Gvcp::Bytes answer =
                m_Device.HandlePacket(Gvcp::ByteView(buffer, static_cast<size_t>(size)), from, now);
            // A forced address is taken before the acknowledge goes out from it.
            if (FollowDevice() && !answer.empty()) {
                sendto(m_nSocket, answer.data(), answer.size(), 0,
                       reinterpret_cast<sockaddr*>(&peer), peerLength);
            }
        }
    }
}

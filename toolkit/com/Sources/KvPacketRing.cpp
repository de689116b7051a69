#include "KvPacketRing.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/filter.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

// 256 blocks of 128 KiB: 60 ms of a 500 MB/s stream, several frames of a fast
// camera. The kernel clears the whole ring when the channel opens, which costs
// CPU in proportion, so it is no larger. Small blocks are cheaper to clear
// than large ones: the kernel finds them among recently used memory, while a
// block of 1 MiB or more usually comes from memory not touched for long,
// which on a virtual machine costs several times as much to clear (20 ms for
// 32 MiB in blocks of 1 MiB, 2 to 10 ms in blocks of 128 KiB). The reader
// does not wake per block: it lets a few milliseconds of blocks gather. A
// block is handed over when full or this many milliseconds after it opened,
// so a slow stream still wakes the reader soon.
constexpr uint32_t BLOCK_SIZE = 128u << 10;
constexpr uint32_t BLOCK_COUNT = 256;
constexpr uint32_t FRAME_SIZE = 2048;  // only the ring's bookkeeping: V3 packs datagrams
constexpr uint32_t BLOCK_TIMEOUT_MS = 3;

constexpr size_t IP_HEADER_MIN = 20;
constexpr size_t UDP_HEADER = 8;
constexpr uint8_t PROTOCOL_UDP = 17;

uint16_t Read16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

// The interface a unicast stream from sourceIp to localIp arrives on: the
// loopback when this machine holds both addresses (the system routes such
// traffic there, whatever interface holds them), else the interface whose
// IPv4 address is localIp, else the one whose subnet holds it (all of
// 127.0.0.0/8 is the loopback's); 0 when none. A group's stream arrives on
// the interface that joined it (sourceIp 0).
unsigned InterfaceOf(uint32_t localIp, uint32_t sourceIp) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return 0;
    }
    unsigned exact = 0;
    unsigned subnet = 0;
    unsigned loopback = 0;
    bool sourceIsLocal = false;
    for (const ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || !a->ifa_netmask) {
            continue;
        }
        const uint32_t address =
            ntohl(reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr);
        const uint32_t mask =
            ntohl(reinterpret_cast<const sockaddr_in*>(a->ifa_netmask)->sin_addr.s_addr);
        const unsigned index = if_nametoindex(a->ifa_name);
        if (a->ifa_flags & IFF_LOOPBACK) {
            loopback = index;
            sourceIsLocal = sourceIsLocal || (address & mask) == (sourceIp & mask);
        }
        sourceIsLocal = sourceIsLocal || (sourceIp != 0 && address == sourceIp);
        if (address == localIp && exact == 0) {
            exact = index;
        } else if ((address & mask) == (localIp & mask) && subnet == 0) {
            subnet = index;
        }
    }
    freeifaddrs(list);
    if (sourceIp != 0 && sourceIsLocal && loopback != 0) {
        return loopback;
    }
    return exact ? exact : subnet;
}

// The ones' complement sum of the UDP pseudo header, header and payload; a
// datagram is intact when it folds to 0xFFFF.
bool UdpChecksumHolds(const uint8_t* ip, const uint8_t* udp, size_t udpLength) {
    uint64_t sum = 0;
    for (size_t i = 12; i < 20; i += 2) {
        sum += Read16(ip + i);  // source and destination addresses
    }
    sum += PROTOCOL_UDP;
    sum += udpLength;
    size_t i = 0;
    for (; i + 1 < udpLength; i += 2) {
        sum += Read16(udp + i);
    }
    if (i < udpLength) {
        sum += uint32_t{udp[i]} << 8;
    }
    while (sum >> 16) {
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return sum == 0xFFFF;
}

}  // namespace

KvPacketRing::~KvPacketRing() {
    Close();
}

bool KvPacketRing::Open(uint32_t localIp, uint32_t sourceIp, uint32_t destinationIp, uint16_t port,
                        std::string& error) {
    Close();
    const unsigned interface = InterfaceOf(localIp, destinationIp == localIp ? sourceIp : 0);
    if (interface == 0) {
        error = "no interface holds the stream's address";
        return false;
    }
    // Protocol 0 takes nothing until the bind below, so no datagram gets in
    // before the filter is in place.
    m_nSocket = socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_nSocket < 0) {
        error = std::string("cannot open a packet socket: ") + std::strerror(errno);
        return false;
    }
    // The socket's data starts at the IP header.
    const sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_B | BPF_ABS, 9),  // protocol
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, PROTOCOL_UDP, 0, 8),
        BPF_STMT(BPF_LD | BPF_H | BPF_ABS, 6),               // flags and fragment offset
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, 0x1FFF, 6, 0),  // a later fragment
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, 16),              // destination address
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, destinationIp, 0, 4),
        BPF_STMT(BPF_LDX | BPF_B | BPF_MSH, 0),  // IP header length
        BPF_STMT(BPF_LD | BPF_H | BPF_IND, 2),   // destination port
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, port, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, 0xFFFFFFFF),
        BPF_STMT(BPF_RET | BPF_K, 0),
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(code)),
                             const_cast<sock_filter*>(code)};
    const int version = TPACKET_V3;
    tpacket_req3 request{};
    request.tp_block_size = BLOCK_SIZE;
    request.tp_block_nr = BLOCK_COUNT;
    request.tp_frame_size = FRAME_SIZE;
    request.tp_frame_nr = BLOCK_SIZE / FRAME_SIZE * BLOCK_COUNT;
    request.tp_retire_blk_tov = BLOCK_TIMEOUT_MS;
    if (setsockopt(m_nSocket, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) != 0 ||
        setsockopt(m_nSocket, SOL_PACKET, PACKET_VERSION, &version, sizeof version) != 0 ||
        setsockopt(m_nSocket, SOL_PACKET, PACKET_RX_RING, &request, sizeof request) != 0) {
        error = std::string("cannot set up the receive ring: ") + std::strerror(errno);
        Close();
        return false;
    }
    m_nMapSize = size_t{BLOCK_SIZE} * BLOCK_COUNT;
    void* map = mmap(nullptr, m_nMapSize, PROT_READ | PROT_WRITE, MAP_SHARED, m_nSocket, 0);
    if (map == MAP_FAILED) {
        error = std::string("cannot map the receive ring: ") + std::strerror(errno);
        m_nMapSize = 0;
        Close();
        return false;
    }
    m_pMap = static_cast<uint8_t*>(map);
    m_nBlockSize = BLOCK_SIZE;
    m_nBlocks = BLOCK_COUNT;
    m_nNext = 0;
    m_tForgotten = {};
    sockaddr_ll link{};
    link.sll_family = AF_PACKET;
    link.sll_protocol = htons(ETH_P_IP);
    link.sll_ifindex = static_cast<int>(interface);
    if (bind(m_nSocket, reinterpret_cast<sockaddr*>(&link), sizeof link) != 0) {
        error = std::string("cannot bind the packet socket: ") + std::strerror(errno);
        Close();
        return false;
    }
    return true;
}

void KvPacketRing::Close() {
    if (m_pMap) {
        munmap(m_pMap, m_nMapSize);
        m_pMap = nullptr;
    }
    m_nMapSize = 0;
    if (m_nSocket >= 0) {
        close(m_nSocket);
        m_nSocket = -1;
    }
}

uint8_t* KvPacketRing::ReadyBlock() {
    if (!m_pMap) {
        return nullptr;
    }
    uint8_t* block = m_pMap + m_nNext * m_nBlockSize;
    const auto* descriptor = reinterpret_cast<const tpacket_block_desc*>(block);
    if ((std::atomic_ref(const_cast<uint32_t&>(descriptor->hdr.bh1.block_status))
             .load(std::memory_order_acquire) &
         TP_STATUS_USER) == 0) {
        return nullptr;
    }
    return block;
}

void KvPacketRing::ReleaseBlock(uint8_t* block) {
    auto* descriptor = reinterpret_cast<tpacket_block_desc*>(block);
    std::atomic_ref(descriptor->hdr.bh1.block_status)
        .store(TP_STATUS_KERNEL, std::memory_order_release);
    m_nNext = (m_nNext + 1) % m_nBlocks;
}

const tpacket3_hdr* KvPacketRing::FirstPacket(uint8_t* block) {
    const auto* descriptor = reinterpret_cast<const tpacket_block_desc*>(block);
    return reinterpret_cast<const tpacket3_hdr*>(block + descriptor->hdr.bh1.offset_to_first_pkt);
}

uint32_t KvPacketRing::PacketCount(const uint8_t* block) {
    return reinterpret_cast<const tpacket_block_desc*>(block)->hdr.bh1.num_pkts;
}

const tpacket3_hdr* KvPacketRing::NextPacket(const tpacket3_hdr* packet) {
    return reinterpret_cast<const tpacket3_hdr*>(reinterpret_cast<const uint8_t*>(packet) +
                                                 packet->tp_next_offset);
}

bool KvPacketRing::Parse(const tpacket3_hdr* packet, Datagram& datagram) const {
    if (packet->tp_sec < static_cast<uint32_t>(m_tForgotten.tv_sec) ||
        (packet->tp_sec == static_cast<uint32_t>(m_tForgotten.tv_sec) &&
         packet->tp_nsec < static_cast<uint32_t>(m_tForgotten.tv_nsec))) {
        return false;
    }
    const uint8_t* ip = reinterpret_cast<const uint8_t*>(packet) + packet->tp_net;
    const size_t kept = packet->tp_snaplen;
    if (kept < IP_HEADER_MIN + UDP_HEADER || (ip[0] >> 4) != 4) {
        return false;
    }
    const size_t ipHeader = size_t{ip[0] & 0x0Fu} * 4;
    const size_t ipLength = Read16(ip + 2);
    if (ipHeader < IP_HEADER_MIN || ipLength < ipHeader + UDP_HEADER || ipLength > packet->tp_len ||
        kept < ipHeader + UDP_HEADER) {
        return false;  // the IP layer would drop it too
    }
    if (Read16(ip + 6) & 0x2000) {  // more fragments follow
        datagram.m_bFragment = true;
        return true;
    }
    const uint8_t* udp = ip + ipHeader;
    const size_t udpLength = Read16(udp + 4);
    if (udpLength < UDP_HEADER || udpLength > ipLength - ipHeader) {
        return false;
    }
    const size_t payload = udpLength - UDP_HEADER;
    const bool whole = ipHeader + udpLength <= kept;
    // Datagrams this machine sent carry a checksum still to be filled in;
    // others are checked here unless the interface checked them.
    const bool vouched = (packet->tp_status & (TP_STATUS_CSUMNOTREADY | TP_STATUS_CSUM_VALID)) != 0;
    if (whole && !vouched && Read16(udp + 6) != 0 && !UdpChecksumHolds(ip, udp, udpLength)) {
        return false;
    }
    std::memcpy(&datagram.m_nSourceIp, ip + 12, sizeof datagram.m_nSourceIp);
    std::memcpy(&datagram.m_nSourcePort, udp, sizeof datagram.m_nSourcePort);
    datagram.m_bCut = !whole;
    datagram.m_Payload = {udp + UDP_HEADER, whole ? payload : kept - ipHeader - UDP_HEADER};
    return true;
}

uint32_t KvPacketRing::TakeDrops() {
    tpacket_stats_v3 statistics{};
    socklen_t length = sizeof statistics;
    if (m_nSocket < 0 ||
        getsockopt(m_nSocket, SOL_PACKET, PACKET_STATISTICS, &statistics, &length) != 0) {
        return 0;
    }
    return statistics.tp_drops;  // reading resets the kernel's counters
}

void KvPacketRing::Forget() {
    clock_gettime(CLOCK_REALTIME, &m_tForgotten);
    ReadBlocks(m_nBlocks, [](const Datagram&) {});
}

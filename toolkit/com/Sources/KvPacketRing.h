#pragma once
// A receive ring shared with the kernel (a packet socket with a TPACKET_V3
// ring) for one UDP destination: the kernel packs the datagrams of a stream
// into blocks and wakes the reader once per block, when it is full or a few
// milliseconds after its first datagram, instead of once per datagram.
//
// A socket filter lets in only IPv4 UDP datagrams to the destination address
// and port (of a fragmented one only its first piece, so the reader learns
// that the stream does not fit the network's packets); who sent them is for
// the reader to judge.
// The ring sees datagrams before the IP and UDP layers do, so it checks what
// they would: the headers' lengths and the UDP checksum (unless the interface
// or the kernel vouches for it). Opening needs the right to open packet
// sockets; without it Open fails and the caller receives through its socket.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <span>
#include <string>

struct tpacket3_hdr;

class KvPacketRing {
public:
    // One datagram of a block, valid until the block is handed back.
    struct Datagram {
        uint32_t m_nSourceIp = 0;    // network order, as the socket API reports senders
        uint16_t m_nSourcePort = 0;  // network order
        std::span<const uint8_t> m_Payload;
        bool m_bCut = false;  // the ring kept less than the whole datagram
        // The first piece of a datagram the network cut into fragments: the
        // ring never sees such a datagram whole (the socket's IP layer does).
        bool m_bFragment = false;
    };

    KvPacketRing() = default;
    ~KvPacketRing();
    KvPacketRing(const KvPacketRing&) = delete;
    KvPacketRing& operator=(const KvPacketRing&) = delete;

    // Takes the datagrams to destinationIp:port (host order; the group's
    // address, or localIp) that a stream from sourceIp brings to localIp's
    // interface. False with the reason otherwise.
    bool Open(uint32_t localIp, uint32_t sourceIp, uint32_t destinationIp, uint16_t port,
              std::string& error);
    void Close();
    bool IsOpen() const { return m_nSocket >= 0; }
    int Descriptor() const { return m_nSocket; }

    // Visits the datagrams of every block the kernel has handed over (at most
    // maxBlocks), in order, then hands the blocks back. Datagrams that arrived
    // before the last Forget are left out. Returns the blocks read.
    template <class Visit>
    size_t ReadBlocks(size_t maxBlocks, Visit&& visit) {
        size_t blocks = 0;
        for (; blocks < maxBlocks; ++blocks) {
            uint8_t* block = ReadyBlock();
            if (!block) {
                break;
            }
            const tpacket3_hdr* packet = FirstPacket(block);
            for (uint32_t i = 0, count = PacketCount(block); i < count; ++i) {
                Datagram datagram;
                if (Parse(packet, datagram)) {
                    visit(datagram);
                }
                packet = NextPacket(packet);
            }
            ReleaseBlock(block);
        }
        return blocks;
    }

    // Datagrams the kernel dropped for a full ring since the last call.
    uint32_t TakeDrops();
    // Drops what the ring holds, and what arrived until now but is still in
    // the kernel's open block.
    void Forget();

private:
    uint8_t* ReadyBlock();
    void ReleaseBlock(uint8_t* block);
    static const tpacket3_hdr* FirstPacket(uint8_t* block);
    static uint32_t PacketCount(const uint8_t* block);
    static const tpacket3_hdr* NextPacket(const tpacket3_hdr* packet);
    bool Parse(const tpacket3_hdr* packet, Datagram& datagram) const;

    int m_nSocket = -1;
    uint8_t* m_pMap = nullptr;
    size_t m_nMapSize = 0;
    size_t m_nBlockSize = 0;
    size_t m_nBlocks = 0;
    size_t m_nNext = 0;       // the block to read next
    timespec m_tForgotten{};  // datagrams received before this are dropped
};

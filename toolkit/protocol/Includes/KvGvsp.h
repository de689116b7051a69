#pragma once
// GigE Vision stream-channel (GVSP) packet layouts, kept beside the control
// channel's so the stream receiver and the simulator's sender share them.

#include <cstddef>
#include <cstdint>

namespace Gvsp {

inline constexpr size_t HEADER_SIZE = 8;
// With extended ids a 64-bit block id and a 32-bit packet id follow the
// 8-byte header, whose own block id and packet id fields stay 0.
inline constexpr size_t EXTENDED_HEADER_SIZE = HEADER_SIZE + 8 + 4;
inline constexpr size_t IP_UDP_OVERHEAD = 20 + 8;
constexpr size_t HeaderSize(bool extendedIds) {
    return extendedIds ? EXTENDED_HEADER_SIZE : HEADER_SIZE;
}
// Data bytes per payload packet for a stream channel packet size (SCPS).
constexpr size_t PayloadPerPacket(size_t packetSize, bool extendedIds = false) {
    const size_t overhead = IP_UDP_OVERHEAD + HeaderSize(extendedIds);
    return packetSize > overhead ? packetSize - overhead : 0;
}

namespace Format {
inline constexpr uint8_t LEADER = 1;
inline constexpr uint8_t TRAILER = 2;
inline constexpr uint8_t PAYLOAD = 3;
inline constexpr uint8_t EXTENDED_ID = 0x80;
}  // namespace Format

inline constexpr uint16_t PAYLOAD_TYPE_IMAGE = 0x0001;
inline constexpr uint16_t PAYLOAD_TYPE_CHUNK_FLAG = 0x4000;

// Header: status (16) | block id (16) | format (8) | packet id (24); with
// extended ids (format bit 7) then block id (64) | packet id (32).
struct Header {
    uint16_t m_nStatus = 0;
    uint64_t m_nBlockId = 0;   // 16 bits without extended ids
    uint8_t m_nFormat = 0;     // LEADER, TRAILER or PAYLOAD, without EXTENDED_ID
    uint32_t m_nPacketId = 0;  // 24 bits without extended ids
    bool m_bExtendedIds = false;
};

// Image leader after the header, 36 bytes.
inline constexpr size_t IMAGE_LEADER_SIZE = 36;
struct ImageLeader {
    uint16_t m_nPayloadType = PAYLOAD_TYPE_IMAGE;
    uint64_t m_nTimestamp = 0;
    uint32_t m_nPixelFormat = 0;
    uint32_t m_nSizeX = 0;
    uint32_t m_nSizeY = 0;
    uint32_t m_nOffsetX = 0;
    uint32_t m_nOffsetY = 0;
    uint16_t m_nPaddingX = 0;
    uint16_t m_nPaddingY = 0;
};

// Chunk data closes with a trailer per chunk, read from the end: chunk id
// (32) | length of the chunk's data before it (32).
inline constexpr size_t CHUNK_TRAILER_SIZE = 8;

// Trailer after the header, 8 bytes.
inline constexpr size_t TRAILER_SIZE = 8;
struct Trailer {
    uint16_t m_nPayloadType = PAYLOAD_TYPE_IMAGE;
    uint32_t m_nSizeY = 0;
};

}  // namespace Gvsp

#pragma once
// Builders and parsers of GVSP packets and of the packet-resend command. Like
// the control channel's codec they take and return bytes and know no sockets.
// The builders write into the caller's packet buffer (a sender reuses one per
// packet, no allocation); the parsers treat their input as untrusted.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "KvGvcpCodec.h"
#include "KvGvsp.h"

namespace Gvsp {

using Gvcp::Bytes;
using Gvcp::ByteView;
using MutableBytes = std::span<uint8_t>;

// Writes the header (8 bytes, 20 with extended ids); false when out is
// shorter, or without extended ids when the block id needs more than 16 bits
// or the packet id more than 24.
bool EncodeHeader(MutableBytes out, const Header& header);
// Header and leader, 44 bytes (56 with extended ids); 0 when out is too short
// or the ids do not fit.
size_t EncodeImageLeader(MutableBytes out, uint16_t status, uint64_t blockId,
                         const ImageLeader& leader, bool extendedIds = false);
// Header and trailer, 16 bytes (28); 0 likewise.
size_t EncodeTrailer(MutableBytes out, uint16_t status, uint64_t blockId, uint32_t packetId,
                     const Trailer& trailer, bool extendedIds = false);
// Header only (the data follows it); 0 likewise.
size_t EncodePayloadHeader(MutableBytes out, uint16_t status, uint64_t blockId, uint32_t packetId,
                           bool extendedIds = false);

// The header of a packet, in either form; no value when the packet is
// shorter than its header.
std::optional<Header> ParseHeader(ByteView packet);
// The image leader after the header; no value when it is short or no image.
std::optional<ImageLeader> ParseImageLeader(ByteView afterHeader);
std::optional<Trailer> ParseTrailer(ByteView afterHeader);

struct Chunk {
    uint32_t m_nId = 0;
    ByteView m_Data;
};
// The chunks of the chunk data after an image, read from its end: the last
// chunk first. Stops before a trailer whose length overruns what lies before
// it, so bytes that are no chunk (a damaged tail) give no chunk.
std::vector<Chunk> ParseChunks(ByteView chunkData);

// Number of payload packets of an image of payloadBytes at packetSize (SCPS).
constexpr uint32_t PayloadPacketCount(size_t payloadBytes, size_t packetSize,
                                      bool extendedIds = false) {
    const size_t perPacket = PayloadPerPacket(packetSize, extendedIds);
    return perPacket ? static_cast<uint32_t>((payloadBytes + perPacket - 1) / perPacket) : 0;
}

}  // namespace Gvsp

namespace Gvcp {

struct PacketResendRequest {
    uint16_t m_nChannel = 0;
    uint64_t m_nBlockId = 0;        // 16 bits without extended ids
    uint32_t m_nFirstPacketId = 0;  // 24 bits without extended ids
    uint32_t m_nLastPacketId = 0;
    bool m_bExtendedIds = false;
    bool operator==(const PacketResendRequest&) const = default;
};

// A packet-resend command asks for no acknowledge. The extended form (flag
// FLAG_EXTENDED_IDS) carries 32-bit packet ids and the 64-bit block id after
// them. Empty when an id does not fit the form or first is after last.
Bytes EncodePacketResendCommand(uint16_t requestId, const PacketResendRequest& request);
// flags: those of the command's header, which tell the form.
std::optional<PacketResendRequest> ParsePacketResendPayload(ByteView payload, uint8_t flags = 0);

}  // namespace Gvcp

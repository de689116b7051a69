#pragma once
// Builders and parsers of GVSP packets and of the packet-resend command. Like
// the control channel's codec they take and return bytes and know no sockets.
// The builders write into the caller's packet buffer (a sender reuses one per
// packet, no allocation); the parsers treat their input as untrusted.

#include <cstdint>
#include <optional>
#include <span>

#include "KvGvcpCodec.h"
#include "KvGvsp.h"

namespace Gvsp {

using Gvcp::Bytes;
using Gvcp::ByteView;
using MutableBytes = std::span<uint8_t>;

// Writes the 8-byte header; false when out is shorter or the packet id needs
// more than 24 bits.
bool EncodeHeader(MutableBytes out, const Header& header);
// Header and leader, 44 bytes; 0 when out is too short.
size_t EncodeImageLeader(MutableBytes out, uint16_t status, uint16_t blockId,
                         const ImageLeader& leader);
// Header and trailer, 16 bytes; 0 when out is too short.
size_t EncodeTrailer(MutableBytes out, uint16_t status, uint16_t blockId, uint32_t packetId,
                     const Trailer& trailer);
// Header only (the data follows it); 0 when out is too short.
size_t EncodePayloadHeader(MutableBytes out, uint16_t status, uint16_t blockId, uint32_t packetId);

// The header of a packet; no value when it is shorter than 8 bytes or uses
// extended ids (64-bit block ids), which this receiver does not take.
std::optional<Header> ParseHeader(ByteView packet);
// The image leader after the header; no value when it is short or no image.
std::optional<ImageLeader> ParseImageLeader(ByteView afterHeader);
std::optional<Trailer> ParseTrailer(ByteView afterHeader);

// Number of payload packets of an image of payloadBytes at packetSize (SCPS).
constexpr uint32_t PayloadPacketCount(size_t payloadBytes, size_t packetSize) {
    const size_t perPacket = PayloadPerPacket(packetSize);
    return perPacket ? static_cast<uint32_t>((payloadBytes + perPacket - 1) / perPacket) : 0;
}

}  // namespace Gvsp

namespace Gvcp {

struct PacketResendRequest {
    uint16_t m_nChannel = 0;
    uint16_t m_nBlockId = 0;
    uint32_t m_nFirstPacketId = 0;  // 24 bits
    uint32_t m_nLastPacketId = 0;   // 24 bits
    bool operator==(const PacketResendRequest&) const = default;
};

// A packet-resend command asks for no acknowledge. Empty when a packet id
// needs more than 24 bits or first is after last.
Bytes EncodePacketResendCommand(uint16_t requestId, const PacketResendRequest& request);
std::optional<PacketResendRequest> ParsePacketResendPayload(ByteView payload);

}  // namespace Gvcp

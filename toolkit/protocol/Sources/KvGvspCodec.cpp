#include "KvGvspCodec.h"

#include "KvByteOrder.h"

using namespace KvBigEndian;

namespace Gvsp {

namespace {
constexpr uint32_t MAX_PACKET_ID = 0xFFFFFF;
}

bool EncodeHeader(MutableBytes out, const Header& header) {
    if (out.size() < HEADER_SIZE || header.m_nPacketId > MAX_PACKET_ID) {
        return false;
    }
    Put16(&out[0], header.m_nStatus);
    Put16(&out[2], header.m_nBlockId);
    Put32(&out[4], (uint32_t{header.m_nFormat} << 24) | header.m_nPacketId);
    return true;
}

size_t EncodeImageLeader(MutableBytes out, uint16_t status, uint16_t blockId,
                         const ImageLeader& leader) {
    const size_t size = HEADER_SIZE + IMAGE_LEADER_SIZE;
    if (out.size() < size || !EncodeHeader(out, {status, blockId, Format::LEADER, 0})) {
        return 0;
    }
    uint8_t* p = &out[HEADER_SIZE];
    Put16(p, 0);
    Put16(p + 2, leader.m_nPayloadType);
    Put32(p + 4, static_cast<uint32_t>(leader.m_nTimestamp >> 32));
    Put32(p + 8, static_cast<uint32_t>(leader.m_nTimestamp));
    Put32(p + 12, leader.m_nPixelFormat);
    Put32(p + 16, leader.m_nSizeX);
    Put32(p + 20, leader.m_nSizeY);
    Put32(p + 24, leader.m_nOffsetX);
    Put32(p + 28, leader.m_nOffsetY);
    Put16(p + 32, leader.m_nPaddingX);
    Put16(p + 34, leader.m_nPaddingY);
    return size;
}

size_t EncodeTrailer(MutableBytes out, uint16_t status, uint16_t blockId, uint32_t packetId,
                     const Trailer& trailer) {
    const size_t size = HEADER_SIZE + TRAILER_SIZE;
    if (out.size() < size || !EncodeHeader(out, {status, blockId, Format::TRAILER, packetId})) {
        return 0;
    }
    uint8_t* p = &out[HEADER_SIZE];
    Put16(p, 0);
    Put16(p + 2, trailer.m_nPayloadType);
    Put32(p + 4, trailer.m_nSizeY);
    return size;
}

size_t EncodePayloadHeader(MutableBytes out, uint16_t status, uint16_t blockId, uint32_t packetId) {
    return EncodeHeader(out, {status, blockId, Format::PAYLOAD, packetId}) ? HEADER_SIZE : 0;
}

std::optional<Header> ParseHeader(ByteView packet) {
    if (packet.size() < HEADER_SIZE) {
        return std::nullopt;
    }
    Header header;
    header.m_nStatus = Get16(&packet[0]);
    header.m_nBlockId = Get16(&packet[2]);
    const uint32_t word = Get32(&packet[4]);
    header.m_nFormat = static_cast<uint8_t>(word >> 24);
    header.m_nPacketId = word & MAX_PACKET_ID;
    if (header.m_nFormat & Format::EXTENDED_ID) {
        return std::nullopt;
    }
    return header;
}

std::optional<ImageLeader> ParseImageLeader(ByteView afterHeader) {
    if (afterHeader.size() < IMAGE_LEADER_SIZE) {
        return std::nullopt;
    }
    const uint8_t* p = afterHeader.data();
    ImageLeader leader;
    leader.m_nPayloadType = Get16(p + 2);
    if ((leader.m_nPayloadType & ~PAYLOAD_TYPE_CHUNK_FLAG) != PAYLOAD_TYPE_IMAGE) {
        return std::nullopt;
    }
    leader.m_nTimestamp = (uint64_t{Get32(p + 4)} << 32) | Get32(p + 8);
    leader.m_nPixelFormat = Get32(p + 12);
    leader.m_nSizeX = Get32(p + 16);
    leader.m_nSizeY = Get32(p + 20);
    leader.m_nOffsetX = Get32(p + 24);
    leader.m_nOffsetY = Get32(p + 28);
    leader.m_nPaddingX = Get16(p + 32);
    leader.m_nPaddingY = Get16(p + 34);
    return leader;
}

std::optional<Trailer> ParseTrailer(ByteView afterHeader) {
    if (afterHeader.size() < TRAILER_SIZE) {
        return std::nullopt;
    }
    Trailer trailer;
    trailer.m_nPayloadType = Get16(&afterHeader[2]);
    trailer.m_nSizeY = Get32(&afterHeader[4]);
    return trailer;
}

}  // namespace Gvsp

namespace Gvcp {

inline constexpr size_t PACKET_RESEND_PAYLOAD = 12;

Bytes EncodePacketResendCommand(uint16_t requestId, const PacketResendRequest& request) {
    if (request.m_nFirstPacketId > 0xFFFFFF || request.m_nLastPacketId > 0xFFFFFF ||
        request.m_nFirstPacketId > request.m_nLastPacketId) {
        return {};
    }
    Bytes packet(HEADER_SIZE + PACKET_RESEND_PAYLOAD, 0);
    packet[0] = KEY;
    packet[1] = 0;  // a resend is never acknowledged
    KvBigEndian::Put16(&packet[2], Cmd::PACKETRESEND);
    KvBigEndian::Put16(&packet[4], PACKET_RESEND_PAYLOAD);
    KvBigEndian::Put16(&packet[6], requestId);
    KvBigEndian::Put16(&packet[8], request.m_nChannel);
    KvBigEndian::Put16(&packet[10], request.m_nBlockId);
    KvBigEndian::Put32(&packet[12], request.m_nFirstPacketId);
    KvBigEndian::Put32(&packet[16], request.m_nLastPacketId);
    return packet;
}

std::optional<PacketResendRequest> ParsePacketResendPayload(ByteView payload) {
    if (payload.size() != PACKET_RESEND_PAYLOAD) {
        return std::nullopt;
    }
    PacketResendRequest request;
    request.m_nChannel = KvBigEndian::Get16(&payload[0]);
    request.m_nBlockId = KvBigEndian::Get16(&payload[2]);
    // The top byte of each packet id is reserved with 24-bit ids.
    request.m_nFirstPacketId = KvBigEndian::Get32(&payload[4]) & 0xFFFFFF;
    request.m_nLastPacketId = KvBigEndian::Get32(&payload[8]) & 0xFFFFFF;
    if (request.m_nFirstPacketId > request.m_nLastPacketId) {
        return std::nullopt;
    }
    return request;
}

}  // namespace Gvcp

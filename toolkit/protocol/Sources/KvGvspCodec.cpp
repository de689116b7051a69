/*
 * Builds and parses GVSP stream packets, along with the GVCP packet-resend command. Every stream
 * builder goes through EncodeHeader, which picks the short or extended header form and rejects ids
 * the short form cannot hold. A receiver calls ParseHeader first and then passes the bytes after
 * the header to ParseImageLeader or ParseTrailer, depending on the format. The resend encoder and
 * parser use the same two payload sizes, and the form is chosen by the header's flags.
 */
#include "KvGvspCodec.h"

#include "KvByteOrder.h"

using namespace KvBigEndian;

namespace Gvsp {

namespace {
constexpr uint32_t MAX_PACKET_ID = 0xFFFFFF;
}

bool EncodeHeader(MutableBytes out, const Header& header) {
    if (out.size() < HeaderSize(header.m_bExtendedIds)) {
        return false;
    }
    // In the extended form, bytes 2-3 and the low 24 bits of the word at 4 stay zero, and the real
    // ids follow at 8 and 16.
    Put16(&out[0], header.m_nStatus);
    if (header.m_bExtendedIds) {
        Put16(&out[2], 0);
        // The uint8_t cast keeps format 3 with bit 7 set as 0x83, so the word becomes 0x83000000.
        Put32(&out[4], uint32_t{uint8_t(header.m_nFormat | Format::EXTENDED_ID)} << 24);
        Put32(&out[8], static_cast<uint32_t>(header.m_nBlockId >> 32));
        Put32(&out[12], static_cast<uint32_t>(header.m_nBlockId));
        Put32(&out[16], header.m_nPacketId);
        return true;
    }
    // The extended branch needs no range check because its fields are as wide as the struct's.
    // Here a block id of 0x10000 or a packet id of 0x1000000 is refused.
    if (header.m_nPacketId > MAX_PACKET_ID || header.m_nBlockId > 0xFFFF) {
        return false;
    }
    Put16(&out[2], static_cast<uint16_t>(header.m_nBlockId));
    // The format goes in the top byte and the packet id in the low 24 bits: format 3 with packet 5
    // gives 0x03000005.
    Put32(&out[4], (uint32_t{header.m_nFormat} << 24) | header.m_nPacketId);
    return true;
}

size_t EncodeImageLeader(MutableBytes out, uint16_t status, uint64_t blockId,
                         const ImageLeader& leader, bool extendedIds) {
    const size_t headerSize = HeaderSize(extendedIds);
    const size_t size = headerSize + IMAGE_LEADER_SIZE;
    // The whole size is checked first, so the leader body after the header cannot overrun out. A
    // leader always carries packet id 0.
    if (out.size() < size ||
        !EncodeHeader(out, {status, blockId, Format::LEADER, 0, extendedIds})) {
        return 0;
    }
    uint8_t* p = &out[headerSize];
    // The first two bytes of the leader body are written as zero; the parser skips them.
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
    // 8 + 36 = 44, or 20 + 36 = 56 with extended ids.
    return size;
}

size_t EncodeTrailer(MutableBytes out, uint16_t status, uint64_t blockId, uint32_t packetId,
                     const Trailer& trailer, bool extendedIds) {
    const size_t headerSize = HeaderSize(extendedIds);
    const size_t size = headerSize + TRAILER_SIZE;
    if (out.size() < size ||
        !EncodeHeader(out, {status, blockId, Format::TRAILER, packetId, extendedIds})) {
        return 0;
    }
    uint8_t* p = &out[headerSize];
    Put16(p, 0);
    Put16(p + 2, trailer.m_nPayloadType);
    Put32(p + 4, trailer.m_nSizeY);
    // 8 + 8 = 16, or 20 + 8 = 28 with extended ids.
    return size;
}

size_t EncodePayloadHeader(MutableBytes out, uint16_t status, uint64_t blockId, uint32_t packetId,
                           bool extendedIds) {
    // The return value is the offset at which the caller writes the packet's data.
    return EncodeHeader(out, {status, blockId, Format::PAYLOAD, packetId, extendedIds})
               ? HeaderSize(extendedIds)
               : 0;
}

std::optional<Header> ParseHeader(ByteView packet) {
    if (packet.size() < HEADER_SIZE) {
        return std::nullopt;
    }
    Header header;
    header.m_nStatus = Get16(&packet[0]);
    const uint32_t word = Get32(&packet[4]);
    // The top byte holds both the format and the extended flag, so bit 7 is split off here. For
    // example, 0x83 gives format 3 with extended ids.
    header.m_nFormat = static_cast<uint8_t>((word >> 24) & ~Format::EXTENDED_ID);
    header.m_bExtendedIds = (word >> 24) & Format::EXTENDED_ID;
    if (header.m_bExtendedIds) {
        // A short packet that still announces extended ids is rejected only after the flag is
        // read, because the first 8 bytes cannot say which size applies.
        if (packet.size() < EXTENDED_HEADER_SIZE) {
            return std::nullopt;
        }
        header.m_nBlockId = (uint64_t{Get32(&packet[8])} << 32) | Get32(&packet[12]);
        header.m_nPacketId = Get32(&packet[16]);
    } else {
        header.m_nBlockId = Get16(&packet[2]);
        // In the short form the top byte of this word is the format, so only its low 24 bits are
        // the packet id.
        header.m_nPacketId = word & MAX_PACKET_ID;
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
    // Both 0x0001 and 0x4001 (image with chunk data) pass, and the chunk bit stays in
    // m_nPayloadType. Any other type, such as 0x0002, gives no value.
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
    // Unlike the leader, the trailer's payload type is not checked, so any value is returned.
    trailer.m_nPayloadType = Get16(&afterHeader[2]);
    trailer.m_nSizeY = Get32(&afterHeader[4]);
    return trailer;
}

std::vector<Chunk> ParseChunks(ByteView chunkData) {
    std::vector<Chunk> chunks;
    size_t end = chunkData.size();
    // The loop always ends. Each pass either stops or moves end back by at least 8, and any fewer
    // than 8 bytes left at the front are ignored.
    while (end >= CHUNK_TRAILER_SIZE) {
        const uint8_t* trailer = &chunkData[end - CHUNK_TRAILER_SIZE];
        const uint32_t length = Get32(trailer + 4);
        // The comparison uses a subtraction on end, which is at least 8 here, instead of adding to
        // length, so a length near 0xFFFFFFFF cannot wrap. For example, with 20 bytes and a length
        // of 4, the chunk is [8, 12) and the next trailer is at [0, 8).
        if (length > end - CHUNK_TRAILER_SIZE) {
            break;
        }
        const size_t start = end - CHUNK_TRAILER_SIZE - length;
        // Each chunk views chunkData, so the caller's buffer has to outlive the result.
        chunks.push_back({Get32(trailer), chunkData.subspan(start, length)});
        end = start;
    }
    return chunks;
}

}  // namespace Gvsp

namespace Gvcp {

// The payload is channel, short block id, first and last packet id: 12 bytes. The extended form
// appends the 64-bit block id: 20 bytes.
inline constexpr size_t PACKET_RESEND_PAYLOAD = 12;
inline constexpr size_t EXTENDED_PACKET_RESEND_PAYLOAD = 20;

Bytes EncodePacketResendCommand(uint16_t requestId, const PacketResendRequest& request) {
    const bool extended = request.m_bExtendedIds;
    if (request.m_nFirstPacketId > request.m_nLastPacketId ||
        (!extended && (request.m_nLastPacketId > 0xFFFFFF || request.m_nBlockId > 0xFFFF))) {
        return {};
    }
    const size_t size = extended ? EXTENDED_PACKET_RESEND_PAYLOAD : PACKET_RESEND_PAYLOAD;
    Bytes packet(HEADER_SIZE + size, 0);
    packet[0] = KEY;
    packet[1] = extended ? FLAG_EXTENDED_IDS : 0;  // a resend is never acknowledged
    KvBigEndian::Put16(&packet[2], Cmd::PACKETRESEND);
    KvBigEndian::Put16(&packet[4], static_cast<uint16_t>(size));
    KvBigEndian::Put16(&packet[6], requestId);
    KvBigEndian::Put16(&packet[8], request.m_nChannel);
    if (!extended) {
        // The extended form leaves the short block id field zero.
        KvBigEndian::Put16(&packet[10], static_cast<uint16_t>(request.m_nBlockId));
    }
    KvBigEndian::Put32(&packet[12], request.m_nFirstPacketId);
    KvBigEndian::Put32(&packet[16], request.m_nLastPacketId);
    if (extended) {
        KvBigEndian::Put32(&packet[20], static_cast<uint32_t>(request.m_nBlockId >> 32));
        KvBigEndian::Put32(&packet[24], static_cast<uint32_t>(request.m_nBlockId));
    }
    return packet;
}

std::optional<PacketResendRequest> ParsePacketResendPayload(ByteView payload, uint8_t flags) {
    PacketResendRequest request;
    request.m_bExtendedIds = (flags & FLAG_EXTENDED_IDS) != 0;
    if (payload.size() !=
        (request.m_bExtendedIds ? EXTENDED_PACKET_RESEND_PAYLOAD : PACKET_RESEND_PAYLOAD)) {
        return std::nullopt;
    }
    request.m_nChannel = KvBigEndian::Get16(&payload[0]);
    request.m_nFirstPacketId = KvBigEndian::Get32(&payload[4]);
    request.m_nLastPacketId = KvBigEndian::Get32(&payload[8]);
    if (request.m_bExtendedIds) {
        request.m_nBlockId =
            (uint64_t{KvBigEndian::Get32(&payload[12])} << 32) | KvBigEndian::Get32(&payload[16]);
    } else {
        request.m_nBlockId = KvBigEndian::Get16(&payload[2]);
        // The top byte of each packet id is reserved with 24-bit ids.
        request.m_nFirstPacketId &= 0xFFFFFF;
        request.m_nLastPacketId &= 0xFFFFFF;
    }
    // The order is checked after masking, because reserved top bytes could make an ordered pair
    // look reversed.
    if (request.m_nFirstPacketId > request.m_nLastPacketId) {
        return std::nullopt;
    }
    return request;
}

}  // namespace Gvcp

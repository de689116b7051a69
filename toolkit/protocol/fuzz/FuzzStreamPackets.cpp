// Feeds one datagram to the stream channel's parsers as a host receives it
// (header, then leader or trailer by its format) and, as a device receives
// it on its control port, to the packet-resend parser. Whatever parses must
// encode back to what was read: the two ends share this codec, so a field the
// parser reads differently from the way the builder writes it would garble
// every stream without either end noticing.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "KvGvspCodec.h"

namespace {

void CheckLeader(const Gvsp::Header& header, Gvcp::ByteView afterHeader) {
    const auto leader = Gvsp::ParseImageLeader(afterHeader);
    if (!leader) {
        return;
    }
    const size_t headerSize = Gvsp::HeaderSize(header.m_bExtendedIds);
    std::array<uint8_t, Gvsp::EXTENDED_HEADER_SIZE + Gvsp::IMAGE_LEADER_SIZE> packet{};
    if (Gvsp::EncodeImageLeader(packet, 0, header.m_nBlockId, *leader, header.m_bExtendedIds) !=
        headerSize + Gvsp::IMAGE_LEADER_SIZE) {
        std::abort();
    }
    const auto again = Gvsp::ParseImageLeader(std::span(packet).subspan(headerSize));
    if (!again || again->m_nPayloadType != leader->m_nPayloadType ||
        again->m_nTimestamp != leader->m_nTimestamp ||
        again->m_nPixelFormat != leader->m_nPixelFormat || again->m_nSizeX != leader->m_nSizeX ||
        again->m_nSizeY != leader->m_nSizeY || again->m_nOffsetX != leader->m_nOffsetX ||
        again->m_nOffsetY != leader->m_nOffsetY || again->m_nPaddingX != leader->m_nPaddingX ||
        again->m_nPaddingY != leader->m_nPaddingY) {
        std::abort();
    }
}

void CheckTrailer(const Gvsp::Header& header, Gvcp::ByteView afterHeader) {
    const auto trailer = Gvsp::ParseTrailer(afterHeader);
    if (!trailer) {
        return;
    }
    const size_t headerSize = Gvsp::HeaderSize(header.m_bExtendedIds);
    std::array<uint8_t, Gvsp::EXTENDED_HEADER_SIZE + Gvsp::TRAILER_SIZE> packet{};
    if (Gvsp::EncodeTrailer(packet, header.m_nStatus, header.m_nBlockId, header.m_nPacketId,
                            *trailer, header.m_bExtendedIds) != headerSize + Gvsp::TRAILER_SIZE) {
        std::abort();
    }
    const auto again = Gvsp::ParseTrailer(std::span(packet).subspan(headerSize));
    if (!again || again->m_nPayloadType != trailer->m_nPayloadType ||
        again->m_nSizeY != trailer->m_nSizeY) {
        std::abort();
    }
}

void CheckStreamPacket(Gvcp::ByteView packet) {
    const auto header = Gvsp::ParseHeader(packet);
    if (!header) {
        return;
    }
    // The extended form leaves the short id fields 0: its ids must come back,
    // the short form's bytes too.
    std::array<uint8_t, Gvsp::EXTENDED_HEADER_SIZE> encoded{};
    const size_t headerSize = Gvsp::HeaderSize(header->m_bExtendedIds);
    const auto again = Gvsp::EncodeHeader(encoded, *header)
                           ? Gvsp::ParseHeader(std::span(encoded).first(headerSize))
                           : std::nullopt;
    if (!again || again->m_nStatus != header->m_nStatus ||
        again->m_nBlockId != header->m_nBlockId || again->m_nFormat != header->m_nFormat ||
        again->m_nPacketId != header->m_nPacketId ||
        (!header->m_bExtendedIds &&
         !std::equal(encoded.begin(), encoded.begin() + headerSize, packet.begin()))) {
        std::abort();
    }
    const Gvcp::ByteView afterHeader = packet.subspan(headerSize);
    if (header->m_nFormat == Gvsp::Format::LEADER) {
        CheckLeader(*header, afterHeader);
    } else if (header->m_nFormat == Gvsp::Format::TRAILER) {
        CheckTrailer(*header, afterHeader);
    }
}

void CheckResendCommand(Gvcp::ByteView packet) {
    const auto command = Gvcp::ParseCommand(packet);
    if (!command || command->m_Header.m_nCommand != Gvcp::Cmd::PACKETRESEND) {
        return;
    }
    const auto request =
        Gvcp::ParsePacketResendPayload(command->m_Payload, command->m_Header.m_nFlags);
    if (!request) {
        return;
    }
    const Gvcp::Bytes encoded =
        Gvcp::EncodePacketResendCommand(command->m_Header.m_nRequestId, *request);
    const auto reparsed = Gvcp::ParseCommand(encoded);
    if (!reparsed || Gvcp::ParsePacketResendPayload(reparsed->m_Payload,
                                                    reparsed->m_Header.m_nFlags) != request) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Gvcp::ByteView packet(data, size);
    CheckStreamPacket(packet);
    CheckResendCommand(packet);
    return 0;
}

/*
 * Checks the GVSP stream-packet and GVCP packet-resend codecs against byte layouts built by hand.
 * The encoders write big-endian fields at the given offset and answer the number of bytes written,
 * or 0 when the buffer or an id does not fit. The parsers read the same layouts back and answer an
 * empty result for short or mismatched input. The short header holds a 16-bit block id and a
 * 24-bit packet id. The extended form sets bit 7 of the format byte and appends a 64-bit block id
 * and a 32-bit packet id. Chunk data is parsed backwards from its end.
 */
#include <gtest/gtest.h>

#include "KvGvspCodec.h"

using namespace Gvsp;

namespace {
// Lets expected packets be written as integer lists; each value keeps only its low 8 bits through
// the cast.
Bytes B(std::initializer_list<int> values) {
    Bytes bytes;
    for (int v : values)
        bytes.push_back(static_cast<uint8_t>(v));
    return bytes;
}
}  // namespace

TEST(GvspCodec, PacketsMatchHandBuiltBytes) {
    ImageLeader leader;
    // Eight distinct bytes, so the expected 1..8 at offsets 12 to 19 prove big-endian order.
    leader.m_nTimestamp = 0x0102030405060708ull;
    leader.m_nPixelFormat = 0x01080001;
    leader.m_nSizeX = 640;
    leader.m_nSizeY = 480;
    leader.m_nOffsetX = 16;
    leader.m_nOffsetY = 2;
    // Prefilled with 0xEE, so the zeros expected in the header and padding must have been written
    // by the encoder and not left over from the buffer.
    Bytes packet(64, 0xEE);
    // 44 is the 8-byte header plus the 36-byte leader body; block id 0x1234 lands in bytes 2 and
    // 3, and format 0x01 lands in byte 4.
    ASSERT_EQ(EncodeImageLeader(packet, 0, 0x1234, leader), 44u);
    packet.resize(44);
    EXPECT_EQ(packet,
              B({0,    0,    0x12, 0x34, 0x01, 0, 0, 0,                    // header
                 0,    0,    0,    1,                                      // image
                 1,    2,    3,    4,    5,    6, 7, 8,                    // timestamp
                 0x01, 0x08, 0,    1,    0,    0, 2, 0x80, 0, 0, 1, 0xE0,  // format, size
                 0,    0,    0,    16,   0,    0, 0, 2,    0, 0, 0, 0}));  // offsets, padding

    Bytes trailer(16);
    // Block 0xFFFF is the largest short block id. Packet id 0x0ABCDE fills the three bytes after
    // format byte 0x02. The body holds payload type 1 and the height 480 = 0x01E0.
    ASSERT_EQ(EncodeTrailer(trailer, 0x0100, 0xFFFF, 0x0ABCDE, {PAYLOAD_TYPE_IMAGE, 480}), 16u);
    EXPECT_EQ(trailer, B({0x01, 0, 0xFF, 0xFF, 0x02, 0x0A, 0xBC, 0xDE, 0, 0, 0, 1, 0, 0, 1, 0xE0}));

    Bytes payload(8);
    // Format byte 0x03 is followed by packet id 1 in bytes 5 to 7.
    ASSERT_EQ(EncodePayloadHeader(payload, 0, 7, 1), 8u);
    EXPECT_EQ(payload, B({0, 0, 0, 7, 0x03, 0, 0, 1}));

    // One byte short of 44, so nothing may be written.
    Bytes tooShort(43);
    EXPECT_EQ(EncodeImageLeader(tooShort, 0, 1, leader), 0u);
    // 0x1000000 is 2^24, one past the largest 24-bit packet id.
    EXPECT_EQ(EncodePayloadHeader(payload, 0, 1, 0x1000000), 0u) << "packet id beyond 24 bits";
}

TEST(GvspCodec, ParsersReadBackWhatBuildersWriteAndRefuseBadInput) {
    ImageLeader leader;
    leader.m_nTimestamp = 99;
    leader.m_nPixelFormat = 0x02180014;
    leader.m_nSizeX = 1024;
    leader.m_nSizeY = 768;
    Bytes packet(44);
    EncodeImageLeader(packet, 0, 3, leader);
    const auto header = ParseHeader(packet);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->m_nBlockId, 3);
    EXPECT_EQ(header->m_nFormat, Format::LEADER);
    // The leader body starts right after the short header.
    const auto parsed = ParseImageLeader(ByteView(packet).subspan(HEADER_SIZE));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->m_nTimestamp, 99u);
    EXPECT_EQ(parsed->m_nSizeX, 1024u);
    EXPECT_EQ(parsed->m_nSizeY, 768u);
    EXPECT_EQ(parsed->m_nPixelFormat, 0x02180014u);

    // Seven bytes are one fewer than the 8-byte short header.
    EXPECT_FALSE(ParseHeader(ByteView(packet).first(7)));
    // 35 is one below the 36-byte leader body.
    EXPECT_FALSE(ParseImageLeader(ByteView(packet).subspan(HEADER_SIZE, 35)));
    // Offset 3 of the body is the low byte of the payload type, which the parser requires to be
    // the image type.
    packet[HEADER_SIZE + 3] = 2;  // a payload type other than an image
    EXPECT_FALSE(ParseImageLeader(ByteView(packet).subspan(HEADER_SIZE)));
    // With the extended bit set, the same bytes claim a 20-byte header, so 19 bytes fail even
    // though they would cover a short header.
    packet[4] |= Format::EXTENDED_ID;
    EXPECT_FALSE(ParseHeader(ByteView(packet).first(19))) << "an extended header has 20 bytes";
    EXPECT_FALSE(ParseTrailer(ByteView(packet).first(7)));
}

TEST(GvspCodec, PacketResendCommandRoundTrip) {
    const Gvcp::PacketResendRequest request{0, 0x0102, 5, 0x010203};
    const Bytes bytes = Gvcp::EncodePacketResendCommand(9, request);
    // The 8-byte command header (0x42, flags 0, command 0x0040, length 12, request id 9) comes
    // first. Then come the channel, the 16-bit block id, and the first and last packet ids in four
    // bytes each.
    EXPECT_EQ(bytes, B({0x42, 0, 0, 0x40, 0, 12, 0, 9, 0, 0, 1, 2, 0, 0, 0, 5, 0, 1, 2, 3}));
    const auto command = Gvcp::ParseCommand(bytes);
    ASSERT_TRUE(command);
    EXPECT_EQ(Gvcp::ParsePacketResendPayload(command->m_Payload), request);
    // A first packet id above the last one gives an empty encoding.
    EXPECT_TRUE(Gvcp::EncodePacketResendCommand(1, {0, 1, 6, 5}).empty());
    // Eleven bytes, one short of the 12 that the short payload needs.
    EXPECT_FALSE(Gvcp::ParsePacketResendPayload(command->m_Payload.first(11)));
    // 1500 - 1464 = 36 bytes of headers. 307200 / 1464 = 209.8, rounded up to 210.
    EXPECT_EQ(PayloadPacketCount(640 * 480, 1500), 210u);  // 1464 bytes per packet
    // An empty payload needs no packets, not one.
    EXPECT_EQ(PayloadPacketCount(0, 1500), 0u);
}

// Extended ids: the short block id and packet id fields stay 0, the format
// byte carries bit 7, and a 64-bit block id and a 32-bit packet id follow.
TEST(GvspCodec, ExtendedIdsFollowTheShortHeader) {
    Bytes packet(32, 0xEE);
    // 20 is 8 + 8 + 4: the short header, then the 64-bit block id, then the 32-bit packet id.
    ASSERT_EQ(EncodePayloadHeader(packet, 0x0100, 0x0102030405060708ull, 0x0A0B0C0D, true), 20u);
    packet.resize(20);
    EXPECT_EQ(packet, B({0x01, 0x00, 0,    0,   0x83, 0, 0, 0,  // status, 0, format | bit 7, 0
                         1,    2,    3,    4,   5,    6, 7, 8,  // block id
                         0x0A, 0x0B, 0x0C, 0x0D}));             // packet id
    const auto header = ParseHeader(packet);
    ASSERT_TRUE(header);
    EXPECT_TRUE(header->m_bExtendedIds);
    EXPECT_EQ(header->m_nBlockId, 0x0102030405060708ull);
    EXPECT_EQ(header->m_nPacketId, 0x0A0B0C0Du);
    EXPECT_EQ(header->m_nFormat, Format::PAYLOAD);
    EXPECT_EQ(header->m_nStatus, 0x0100);

    ImageLeader leader;
    // The trailer test showed the image type is 1, so the parsed 0x4001 keeps the chunk flag as
    // 0x4000. The parser accepts the flagged image type, where it refused type 2.
    leader.m_nPayloadType = PAYLOAD_TYPE_IMAGE | PAYLOAD_TYPE_CHUNK_FLAG;
    leader.m_nSizeX = 7;
    Bytes withLeader(56);
    // Block id 65536 needs the extended form; 56 is the 20-byte extended header plus the 36-byte
    // body.
    ASSERT_EQ(EncodeImageLeader(withLeader, 0, 65536, leader, true), 56u);
    const auto parsed = ParseImageLeader(ByteView(withLeader).subspan(EXTENDED_HEADER_SIZE));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->m_nPayloadType, 0x4001);
    EXPECT_EQ(parsed->m_nSizeX, 7u);
    EXPECT_EQ(ParseHeader(withLeader)->m_nBlockId, 65536u);

    // The short form cannot carry such ids.
    Bytes shortForm(16);
    // 65536 is one past the largest 16-bit block id.
    EXPECT_EQ(EncodePayloadHeader(shortForm, 0, 65536, 1), 0u);
    // The trailer refuses the same 24-bit overflow as the payload header.
    EXPECT_EQ(EncodeTrailer(shortForm, 0, 1, 0x1000000, {}), 0u);
    // The extended header is 12 bytes longer than the short one, so 1464 - 12 = 1452.
    EXPECT_EQ(PayloadPerPacket(1500, true), 1452u);
    // Three full packets leave one byte over, which needs a fourth packet.
    EXPECT_EQ(PayloadPacketCount(1452 * 3 + 1, 1500, true), 4u);
}

// The extended packet-resend form: flag 0x10, 32-bit packet ids, the 64-bit
// block id after them, the short block id field 0.
TEST(GvspCodec, ExtendedPacketResendCommand) {
    const Gvcp::PacketResendRequest request{1, 0x0102030405060708ull, 5, 0x01020304, true};
    const Bytes bytes = Gvcp::EncodePacketResendCommand(9, request);
    // Flags 0x10 and length 20: the channel with a zeroed short block id (4 bytes), two 32-bit
    // packet ids (8 bytes) and the 64-bit block id (8 bytes).
    EXPECT_EQ(bytes, B({0x42, 0x10, 0, 0x40, 0, 20, 0, 9,     // header
                        0,    1,    0, 0,                     // channel, short block id 0
                        0,    0,    0, 5,    1, 2,  3, 4,     // first and last packet id
                        1,    2,    3, 4,    5, 6,  7, 8}));  // block id
    const auto command = Gvcp::ParseCommand(bytes);
    ASSERT_TRUE(command);
    // Passing the header's flags selects the 20-byte extended layout.
    EXPECT_EQ(Gvcp::ParsePacketResendPayload(command->m_Payload, command->m_Header.m_nFlags),
              request);
    EXPECT_FALSE(Gvcp::ParsePacketResendPayload(command->m_Payload))
        << "without the flag the payload has the short form's length";
}

// Chunk data read from its end: each chunk closed by its id and length; a
// tail whose length overruns what lies before it is no chunk.
TEST(GvspCodec, ChunksAreReadFromTheEnd) {
    // Walking back from the end: the last 8 bytes give id 0x12345678 and length 2, and the two
    // bytes before them are its data. The next 8 give id 9 with length 0, and the next give id 7
    // with length 4. The lone 0xAA is too short for an id and a length.
    const Bytes data =
        B({0xAA,                                               // not a chunk: left over
           1,    2, 3,    4,    0,    0,    0, 7, 0, 0, 0, 4,  // chunk 7: 01 02 03 04
           0,    0, 0,    9,    0,    0,    0, 0,              // chunk 9: empty
           9,    8, 0x12, 0x34, 0x56, 0x78, 0, 0, 0, 2});      // chunk 0x12345678: 09 08
    // Chunks come out in the order they are met from the end, so the last chunk in memory is
    // first.
    const std::vector<Chunk> chunks = ParseChunks(data);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].m_nId, 0x12345678u);
    EXPECT_EQ(Bytes(chunks[0].m_Data.begin(), chunks[0].m_Data.end()), B({9, 8}));
    EXPECT_EQ(chunks[1].m_nId, 9u);
    EXPECT_TRUE(chunks[1].m_Data.empty());
    EXPECT_EQ(chunks[2].m_nId, 7u);
    EXPECT_EQ(Bytes(chunks[2].m_Data.begin(), chunks[2].m_Data.end()), B({1, 2, 3, 4}));
    // Length 5 claims more than the 2 bytes before the id, so no chunk is yielded.
    const Bytes overrun = B({1, 2, 0, 0, 0, 5, 0, 0, 0, 3});
    EXPECT_TRUE(ParseChunks(overrun).empty());
    // Seven bytes cannot hold a 4-byte id and a 4-byte length.
    EXPECT_TRUE(ParseChunks(ByteView(data).first(7)).empty());
}

#include <gtest/gtest.h>

#include "KvGvspCodec.h"

using namespace Gvsp;

namespace {
Bytes B(std::initializer_list<int> values) {
    Bytes bytes;
    for (int v : values)
        bytes.push_back(static_cast<uint8_t>(v));
    return bytes;
}
}  // namespace

TEST(GvspCodec, PacketsMatchHandBuiltBytes) {
    ImageLeader leader;
    leader.m_nTimestamp = 0x0102030405060708ull;
    leader.m_nPixelFormat = 0x01080001;
    leader.m_nSizeX = 640;
    leader.m_nSizeY = 480;
    leader.m_nOffsetX = 16;
    leader.m_nOffsetY = 2;
    Bytes packet(64, 0xEE);
    ASSERT_EQ(EncodeImageLeader(packet, 0, 0x1234, leader), 44u);
    packet.resize(44);
    EXPECT_EQ(packet,
              B({0,    0,    0x12, 0x34, 0x01, 0, 0, 0,                    // header
                 0,    0,    0,    1,                                      // image
                 1,    2,    3,    4,    5,    6, 7, 8,                    // timestamp
                 0x01, 0x08, 0,    1,    0,    0, 2, 0x80, 0, 0, 1, 0xE0,  // format, size
                 0,    0,    0,    16,   0,    0, 0, 2,    0, 0, 0, 0}));  // offsets, padding

    Bytes trailer(16);
    ASSERT_EQ(EncodeTrailer(trailer, 0x0100, 0xFFFF, 0x0ABCDE, {PAYLOAD_TYPE_IMAGE, 480}), 16u);
    EXPECT_EQ(trailer, B({0x01, 0, 0xFF, 0xFF, 0x02, 0x0A, 0xBC, 0xDE, 0, 0, 0, 1, 0, 0, 1, 0xE0}));

    Bytes payload(8);
    ASSERT_EQ(EncodePayloadHeader(payload, 0, 7, 1), 8u);
    EXPECT_EQ(payload, B({0, 0, 0, 7, 0x03, 0, 0, 1}));

    Bytes tooShort(43);
    EXPECT_EQ(EncodeImageLeader(tooShort, 0, 1, leader), 0u);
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
    const auto parsed = ParseImageLeader(ByteView(packet).subspan(HEADER_SIZE));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->m_nTimestamp, 99u);
    EXPECT_EQ(parsed->m_nSizeX, 1024u);
    EXPECT_EQ(parsed->m_nSizeY, 768u);
    EXPECT_EQ(parsed->m_nPixelFormat, 0x02180014u);

    EXPECT_FALSE(ParseHeader(ByteView(packet).first(7)));
    EXPECT_FALSE(ParseImageLeader(ByteView(packet).subspan(HEADER_SIZE, 35)));
    packet[HEADER_SIZE + 3] = 2;  // a payload type other than an image
    EXPECT_FALSE(ParseImageLeader(ByteView(packet).subspan(HEADER_SIZE)));
    packet[4] |= Format::EXTENDED_ID;
    EXPECT_FALSE(ParseHeader(packet)) << "extended ids are not taken";
    EXPECT_FALSE(ParseTrailer(ByteView(packet).first(7)));
}

TEST(GvspCodec, PacketResendCommandRoundTrip) {
    const Gvcp::PacketResendRequest request{0, 0x0102, 5, 0x010203};
    const Bytes bytes = Gvcp::EncodePacketResendCommand(9, request);
    EXPECT_EQ(bytes, B({0x42, 0, 0, 0x40, 0, 12, 0, 9, 0, 0, 1, 2, 0, 0, 0, 5, 0, 1, 2, 3}));
    const auto command = Gvcp::ParseCommand(bytes);
    ASSERT_TRUE(command);
    EXPECT_EQ(Gvcp::ParsePacketResendPayload(command->m_Payload), request);
    EXPECT_TRUE(Gvcp::EncodePacketResendCommand(1, {0, 1, 6, 5}).empty());
    EXPECT_FALSE(Gvcp::ParsePacketResendPayload(command->m_Payload.first(11)));
    EXPECT_EQ(PayloadPacketCount(640 * 480, 1500), 210u);  // 1464 bytes per packet
    EXPECT_EQ(PayloadPacketCount(0, 1500), 0u);
}

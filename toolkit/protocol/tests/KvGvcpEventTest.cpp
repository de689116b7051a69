/*
 * Pins the event-with-data encoder to exact bytes, checks that parsing gives the fields back, and
 * checks that malformed or foreign packets yield no value.
 */
#include <gtest/gtest.h>

#include "KvGvcpEvent.h"

using namespace Gvcp;

TEST(KvGvcpEvent, EventDataBytesAndBack) {
    EventRecord event;
    event.m_nEventId = 0x9001;
    event.m_nTimestamp = 0x0000000100000203ull;
    event.m_Data = {0x05, 0x0F, 0x00, 0x00};
    const Bytes packet = EncodeEventDataCommand(0x1234, event);
    // The length 0x0014 is the 16-byte record plus 4 data bytes, and the stream channel is its
    // default 0xFFFF.
    const Bytes expected = {0x42, 0x00, 0x00, 0xC2, 0x00, 0x14, 0x12, 0x34,  // header
                            0x00, 0x00, 0x90, 0x01, 0xFF, 0xFF, 0x00, 0x00,  // ids
                            0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x02, 0x03,  // timestamp
                            0x05, 0x0F, 0x00, 0x00};
    EXPECT_EQ(packet, expected);
    const auto parsed = ParseEventDataCommand(packet);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->m_nEventId, 0x9001);
    EXPECT_EQ(parsed->m_nTimestamp, event.m_nTimestamp);
    EXPECT_EQ(parsed->m_Data, event.m_Data);
}

TEST(KvGvcpEvent, RefusesWhatIsNotAnEventWithData) {
    Bytes packet = EncodeEventDataCommand(1, EventRecord{});
    // The header still declares 16 bytes, but only 15 remain.
    const Bytes truncated(packet.begin(), packet.end() - 1);  // length field disagrees
    Bytes plainEvent = packet;
    // This turns the command code from 0x00C2 into 0x00C0.
    plainEvent[3] = 0xC0;
    // The length of 4 matches the payload, so only the record-size check can reject it.
    Bytes shortRecord = {0x42, 0x00, 0x00, 0xC2, 0x00, 0x04, 0x00, 0x01, 0, 0, 0, 0};
    for (const Bytes& bad : {truncated, plainEvent, shortRecord, Bytes{}}) {
        EXPECT_FALSE(ParseEventDataCommand(bad));
    }
}

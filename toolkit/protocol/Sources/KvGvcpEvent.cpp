/*
 * Encodes and decodes the event-with-data command: the GVCP command header, then a 16-byte record
 * (two zero bytes, event id, stream channel, block id, and the timestamp's high and low 32-bit
 * halves, all big-endian), then the event's data. The parser relies on ParseCommand for the header
 * checks and adds only the command code and the record's minimum length.
 */
#include "KvGvcpEvent.h"

#include "KvByteOrder.h"

namespace Gvcp {

namespace {
constexpr size_t RECORD_SIZE = 16;
}

Bytes EncodeEventDataCommand(uint16_t requestId, const EventRecord& event) {
    const size_t length = RECORD_SIZE + event.m_Data.size();
    // A record plus data longer than MAX_PAYLOAD gives an empty packet; 4 data bytes, for example,
    // give a length of 20.
    if (length > MAX_PAYLOAD) {
        return {};
    }
    Bytes packet(HEADER_SIZE + length, 0);
    packet[0] = KEY;
    // Flags 0 leave the acknowledge-required bit clear, so no answer is expected.
    packet[1] = 0;
    KvBigEndian::Put16(&packet[2], Cmd::EVENTDATA);
    KvBigEndian::Put16(&packet[4], static_cast<uint16_t>(length));
    KvBigEndian::Put16(&packet[6], requestId);
    uint8_t* record = &packet[HEADER_SIZE];
    KvBigEndian::Put16(record + 2, event.m_nEventId);
    KvBigEndian::Put16(record + 4, event.m_nStreamChannel);
    KvBigEndian::Put16(record + 6, event.m_nBlockId);
    KvBigEndian::Put32(record + 8, static_cast<uint32_t>(event.m_nTimestamp >> 32));
    KvBigEndian::Put32(record + 12, static_cast<uint32_t>(event.m_nTimestamp));
    std::copy(event.m_Data.begin(), event.m_Data.end(), record + RECORD_SIZE);
    return packet;
}

std::optional<EventRecord> ParseEventDataCommand(ByteView packet) {
    const auto command = ParseCommand(packet);
    if (!command || command->m_Header.m_nCommand != Cmd::EVENTDATA ||
        command->m_Payload.size() < RECORD_SIZE) {
        return std::nullopt;
    }
    const uint8_t* record = command->m_Payload.data();
    EventRecord event;
    event.m_nEventId = KvBigEndian::Get16(record + 2);
    event.m_nStreamChannel = KvBigEndian::Get16(record + 4);
    event.m_nBlockId = KvBigEndian::Get16(record + 6);
    event.m_nTimestamp =
        (uint64_t{KvBigEndian::Get32(record + 8)} << 32) | KvBigEndian::Get32(record + 12);
    // The data is copied, so the record stays valid after the packet buffer that the payload views
    // is gone.
    event.m_Data.assign(command->m_Payload.begin() + RECORD_SIZE, command->m_Payload.end());
    return event;
}

}  // namespace Gvcp

#pragma once
// The GVCP event-with-data command (0x00C2) as our device uses it for PLC
// interrupts on the message channel: one 16-byte event record followed by the
// event's data. Like the rest of the codec it knows no sockets and treats what
// it parses as untrusted.

#include <optional>

#include "KvGvcpCodec.h"

namespace Gvcp {

struct EventRecord {
    uint16_t m_nEventId = 0;
    uint16_t m_nStreamChannel = 0xFFFF;  // 0xFFFF: not tied to a stream channel
    uint16_t m_nBlockId = 0;
    uint64_t m_nTimestamp = 0;
    Bytes m_Data;  // what follows the record
};

// Without the acknowledge-required flag: the sender does not wait for an answer.
Bytes EncodeEventDataCommand(uint16_t requestId, const EventRecord& event);
// A well-formed event-with-data command, or no value.
std::optional<EventRecord> ParseEventDataCommand(ByteView packet);

}  // namespace Gvcp

#pragma once
// A data channel of a device: its identifier (the stream channel number) and
// a name for users.

#include <cstdint>

#include "KvString.h"

class KvChannel {
public:
    explicit KvChannel(uint32_t id = 0, KvString name = {}) : m_nId(id), m_sName(std::move(name)) {}

    uint32_t GetId() const { return m_nId; }
    const KvString& GetName() const { return m_sName; }
    bool operator==(const KvChannel& other) const { return m_nId == other.m_nId; }

private:
    uint32_t m_nId;
    KvString m_sName;
};

// What a caller may tell the receiver of a channel beside the flags: word 0
// bit 3 asks for resends of lost packets (cleared: never ask), word 2 is the
// most receives that may wait at once (0: the receiver's own limit). The
// other words and bits are kept for the receiver's later use.
struct DataReceiverSetting {
    uint32_t m_nWords[4] = {0x8, 0, 0, 0};
};

#pragma once
// The connection page's rules that need no window: how fields show the
// configuration's addresses, which connect flags the page's state asks for,
// which timing defaults a camera model suggests, and what the option dialogs
// accept.

#include <cstdint>
#include <optional>
#include <string_view>

#include "KvString.h"

// The IP field: "[a.b.c.d]" without its brackets; empty for a text that does
// not start with "[".
KvString KvIpField(const KvString& configured);
// A MAC field: "-" separators become ":", then every ":" becomes " : ".
KvString KvMacField(const KvString& configured);

// The page's state that decides the connect flags.
struct KvConnectState {
    bool m_bSetIpOnConnect = false;
    bool m_bInternalReconnection = true;
    bool m_bInterruptKeepAlive = true;
    int64_t m_nMultiTargetMode = 0;
    bool m_bMaster = true;
    bool m_bDoNotJoin = false;
    KvString m_sIp;   // configuration parameter 10
    KvString m_sMac;  // configuration parameter 11
};
// KvDevice::Connect flags; noData tells whether the connection receives no
// image data (a multicast master that does not join its group).
uint32_t KvConnectFlags(const KvConnectState& state, bool& noData);

// The frame size of a model named in the table ("VKR-Q1" ... "VKR-T2",
// compared without regard to case); none for another text.
std::optional<uint32_t> KvModelFrameBytes(std::string_view model);

// The timing defaults suggested for a model's frames with the configured
// packet size and request time-out.
struct KvTimingDefaults {
    uint32_t m_nFirstPacketTimeout = 0;
    uint32_t m_nPacketTimeout = 0;
    uint32_t m_nRequestTimeout = 0;
    uint32_t m_nPacketSize = 0;
};
// None for a model not in the table, and for a packet size of 0 (no packet
// count can be made of it).
std::optional<KvTimingDefaults> KvSuggestTimings(std::string_view model, uint32_t packetSize,
                                                 uint32_t requestTimeoutMs);

// A multicast group address "[a.b.c.d]" (each part 0..255); none otherwise.
std::optional<uint32_t> KvParseGroupAddress(const KvString& text);
KvString KvFormatGroupAddress(uint32_t address);

// The text the stack ports dialog shows for a value it refuses, or empty: a
// port must be 0 (the system chooses) or 1024..65535.
KvString KvCheckStackPort(int64_t value);

// Tessary's further rule for the three ports together (each already
// accepted on its own): the text it shows for ports that would collide on
// the host, or empty. The data port n carries channel 0 and n + 1 channel 1.
KvString KvCheckPortConflict(uint16_t commandPort, uint16_t dataPort, uint16_t interruptPort);

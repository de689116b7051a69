/*
 * Helpers for the connection page that hold no state. They format the configured IP and MAC for
 * display, build KvDevice connect flags from page state, and estimate timeouts from a camera
 * model's frame size. They also parse and format bracketed multicast group addresses and check
 * port numbers. KvDevice appears only for its flag constants and is never called.
 */
#include "KvConnectionRules.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "KvDevice.h"

KvString KvIpField(const KvString& configured) {
    if (!configured.StartsWith("[")) {
        return {};
    }
    KvString ip = configured.Mid(1);
    if (ip.EndsWith("]")) {
        ip = ip.Left(ip.GetLength() - 1);
    }
    return ip;
}

KvString KvMacField(const KvString& configured) {
    // Dashes become colons first, so both MAC forms come out spaced the same, as in "00 : 11 : 22
    // : 33 : 44 : 55".
    KvString mac = configured;
    mac.Replace("-", ":");
    mac.Replace(":", " : ");
    return mac;
}

namespace {

bool ParsesAsIp(const KvString& text) {
    int a, b, c, d;
    return std::sscanf(text.c_str_ascii(), "[%d.%d.%d.%d]", &a, &b, &c, &d) == 4;
}

bool ParsesAsMac(const KvString& text) {
    unsigned m[6];
    // Either colon- or dash-separated MACs pass; each %02X reads up to two hex digits.
    return std::sscanf(text.c_str_ascii(), "%02X:%02X:%02X:%02X:%02X:%02X", &m[0], &m[1], &m[2],
                       &m[3], &m[4], &m[5]) == 6 ||
           std::sscanf(text.c_str_ascii(), "%02X-%02X-%02X-%02X-%02X-%02X", &m[0], &m[1], &m[2],
                       &m[3], &m[4], &m[5]) == 6;
}

struct ModelFrame {
    const char* m_pModel;
    uint32_t m_nBytes;
};
constexpr std::array<ModelFrame, 10> FRAMES = {{{"VKR-Q1", 614400},
                                                {"VKR-Q2", 614400},
                                                {"VKR-R1", 2000000},
                                                {"VKR-R2", 3840000},
                                                {"VKR-R3", 4147200},
                                                {"VKR-S1", 2856576},
                                                {"VKR-R4", 3962560},
                                                {"VKR-S2", 8388608},
                                                {"VKR-T1", 21376000},
                                                {"VKR-T2", 31648512}}};

}  // namespace

// Set-IP is requested only when the page asks for it and both the configured IP and MAC parse.
uint32_t KvConnectFlags(const KvConnectState& state, bool& noData) {
    uint32_t flags = 0;
    if (state.m_bSetIpOnConnect && ParsesAsIp(state.m_sIp) && ParsesAsMac(state.m_sMac)) {
        flags |= KvDevice::FLAG_SET_IP_ON_CONNECT;
    }
    if (!state.m_bInternalReconnection) {
        flags |= KvDevice::FLAG_NO_DATA_LINK_CHECK_ON_ERROR;
    }
    if (!state.m_bInterruptKeepAlive) {
        flags |= KvDevice::FLAG_NO_INTERRUPT_KEEP_ALIVE;
    }
    // noData holds for any mode above 0 (Multicast or Multi-Unicast) when this side is master and
    // does not join.
    noData = state.m_nMultiTargetMode > 0 && state.m_bMaster && state.m_bDoNotJoin;
    if (noData) {
        flags |= KvDevice::FLAG_MULTICAST_NO_DATA;
    }
    return flags;
}

std::optional<uint32_t> KvModelFrameBytes(std::string_view model) {
    for (const ModelFrame& frame : FRAMES) {
        // The first case-insensitive match wins.
        if (KvString(model).CompareNoCase(frame.m_pModel) == 0) {
            return frame.m_nBytes;
        }
    }
    return std::nullopt;
}

// For example, VKR-Q1 (614400 bytes), packet size 1500 and a 1000 ms request: 410 packets,
// first-packet timeout max(20, 1000/410 = 2) = 20, transfer 6 ms, packet timeout 994.
std::optional<KvTimingDefaults> KvSuggestTimings(std::string_view model, uint32_t packetSize,
                                                 uint32_t requestTimeoutMs) {
    const std::optional<uint32_t> bytes = KvModelFrameBytes(model);
    // An unknown model or a zero packet size gives no suggestion, which also keeps the division
    // below from dividing by zero.
    if (!bytes || packetSize == 0) {
        return std::nullopt;
    }
    // Rounds up: a partial last packet still counts as one.
    const uint64_t packets = (*bytes + uint64_t{packetSize} - 1) / packetSize;
    KvTimingDefaults timings;
    timings.m_nFirstPacketTimeout =
        std::max<uint32_t>(20, static_cast<uint32_t>(requestTimeoutMs / packets));
    // The frame's time on the wire at 100 MB/s; a request time-out shorter
    // than that leaves no time between packets rather than a negative one.
    const uint64_t transferMs = uint64_t{*bytes} * 1000 / 100000000;
    timings.m_nPacketTimeout =
        requestTimeoutMs > transferMs ? static_cast<uint32_t>(requestTimeoutMs - transferMs) : 0;
    timings.m_nRequestTimeout = requestTimeoutMs;
    timings.m_nPacketSize = packetSize;
    return timings;
}

std::optional<uint32_t> KvParseGroupAddress(const KvString& text) {
    unsigned a, b, c, d;
    char end = 0;
    if (std::sscanf(text.c_str_ascii(), "[%u.%u.%u.%u%c", &a, &b, &c, &d, &end) != 5 ||
        end != ']' || a > 255 || b > 255 || c > 255 || d > 255) {
        return std::nullopt;
    }
    return (a << 24) | (b << 16) | (c << 8) | d;
}

KvString KvFormatGroupAddress(uint32_t address) {
    return KvString::Format("[%u.%u.%u.%u]", address >> 24, (address >> 16) & 0xFF,
                            (address >> 8) & 0xFF, address & 0xFF);
}

KvString KvCheckPortConflict(uint16_t commandPort, uint16_t dataPort, uint16_t interruptPort) {
    // Widened to 32 bits, so a data port of 65535 gives 65536 and matches no port.
    const uint32_t secondChannel = uint32_t{dataPort} + 1;
    // For example, data 5000 with interrupt 5001 conflicts. Command 0 equal to data 0 does not,
    // because a zero command port skips the equality test.
    const bool conflict =
        (commandPort != 0 && (commandPort == dataPort || commandPort == interruptPort)) ||
        interruptPort == secondChannel || commandPort == secondChannel;
    return conflict ? KvString("One of the selected ports conflict. Please do not select numbers "
                               "that are consecutive or equal to one another.")
                    : KvString();
}

KvString KvCheckStackPort(int64_t value) {
    // 0 is accepted, 1 to 1023 is refused, and 1024 to 65535 is accepted; an empty result means
    // the value passes.
    if (value < 0 || value > 65535) {
        return "Enter an integer between 0 and 65535.";
    }
    if (value >= 1 && value <= 1023) {
        return "Value must not be between 1 and 1023";
    }
    return {};
}

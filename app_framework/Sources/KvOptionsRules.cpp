/*
 * Holds the rules the Options pages check edited settings against, with the messages they show.
 * KvParseUnsigned turns a field's text into a number. KvCheckConnectionDefaults and
 * KvCheckMemoryValues return either an empty refusal or a message with the control to focus. The
 * remaining helpers derive queue sizes and translate stored modes to combo box indexes and back.
 */
#include "KvOptionsRules.h"

#include <cerrno>
#include <cstdlib>

#include "KvAppSettings.h"
#include "KvDevice.h"

namespace {

namespace Id = KvOptionsId;

// The buffer ids of a High Memory Manager run from first to last; fewer than
// this many make no usable queue.
constexpr uint32_t FEWEST_BUFFER_IDS = 5;
constexpr uint32_t FEWEST_SIMPLE_BUFFERS = 5;
constexpr uint32_t MOST_SIMPLE_BUFFERS = 1024;
constexpr uint32_t HIGH_MEMORY_LARGEST_QUEUE = 16;

struct ConnectionField {
    uint32_t m_nParam;  // device parameter whose range applies
    int m_nControl;
    // Pointer to the settings member holding this field's value, so one loop can check every
    // field.
    uint32_t KvAppSettings::*m_pValue;
};

// In the order the values are checked.
constexpr ConnectionField CONNECTION_FIELDS[] = {
    {KvDeviceParam::ANSWER_TIMEOUT, Id::ANSWER_TIMEOUT, &KvAppSettings::m_nAnswerTimeout},
    {KvDeviceParam::RETRY_COUNT, Id::RETRY_COUNT, &KvAppSettings::m_nCommandRetryCount},
    {KvDeviceParam::FIRST_PACKET_TIMEOUT, Id::FIRST_PACKET_TIMEOUT,
     &KvAppSettings::m_nFirstPacketTimeout},
    {KvDeviceParam::PACKET_TIMEOUT, Id::PACKET_TIMEOUT, &KvAppSettings::m_nPacketTimeout},
    {KvDeviceParam::REQUEST_TIMEOUT, Id::REQUEST_TIMEOUT, &KvAppSettings::m_nRequestTimeout},
    {KvDeviceParam::PACKET_SIZE, Id::PACKET_SIZE, &KvAppSettings::m_nPacketSize},
    {KvDeviceParam::HEARTBEAT_INTERVAL, Id::HEARTBEAT_INTERVAL,
     &KvAppSettings::m_nHeartbeatInterval},
    {KvDeviceParam::HEARTBEAT_EXPIRATION, Id::HEARTBEAT_EXPIRATION,
     &KvAppSettings::m_nHeartbeatExpiration},
};

}  // namespace

KvString KvNotANumberMessage() {
    return "Please enter a positive integer.";
}

KvString KvRangeMessage(int64_t min, int64_t max) {
    return "Please enter an integer between " + std::to_string(min) + " and " +
           std::to_string(max) + ".";
}

// Accepts only digits, with optional surrounding spaces or tabs: " 42 " gives 42, while "", "-1",
// "+7" and "4294967296" fail and leave value untouched.
bool KvParseUnsigned(const std::string& text, uint32_t& value) {
    const size_t first = text.find_first_not_of(" \t");
    const size_t last = text.find_last_not_of(" \t");
    if (first == std::string::npos) {
        return false;
    }
    const std::string digits = text.substr(first, last - first + 1);
    if (digits.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    errno = 0;
    const unsigned long long parsed = std::strtoull(digits.c_str(), nullptr, 10);
    if (errno == ERANGE || parsed > UINT32_MAX) {
        return false;
    }
    value = static_cast<uint32_t>(parsed);
    return true;
}

KvOptionsRefusal KvCheckConnectionDefaults(KvDevice& device, const KvAppSettings& values) {
    for (const ConnectionField& field : CONNECTION_FIELDS) {
        int64_t min = 0;
        int64_t max = 0;
        const int64_t value = values.*field.m_pValue;
        // A parameter whose range the device cannot report goes unchecked, and the first field out
        // of range is the one refused.
        if (device.GetParameterRange(field.m_nParam, min, max) == KvCode::OK &&
            (value < min || value > max)) {
            return {KvRangeMessage(min, max), field.m_nControl};
        }
    }
    // The device object knows which expirations a device can tell from a
    // late heartbeat.
    if (device.SetParameter(KvDeviceParam::HEARTBEAT_EXPIRATION,
                            int64_t{values.m_nHeartbeatExpiration}) != KvCode::OK) {
        int64_t min = 0;
        int64_t max = 0;
        device.GetParameterRange(KvDeviceParam::HEARTBEAT_EXPIRATION, min, max);
        return {"Invalid heartbeat expiration value!\nShould be 0, [500 - " + std::to_string(max) +
                    "].",
                Id::HEARTBEAT_EXPIRATION};
    }
    return {};
}

KvOptionsRefusal KvCheckMemoryValues(const KvAppSettings& values) {
    if (values.m_nSimpleMemoryMaxCount < FEWEST_SIMPLE_BUFFERS ||
        values.m_nSimpleMemoryMaxCount > MOST_SIMPLE_BUFFERS) {
        return {KvRangeMessage(FEWEST_SIMPLE_BUFFERS, MOST_SIMPLE_BUFFERS), Id::MAX_COUNT};
    }
    const uint32_t first = values.m_nHighMemoryFirstID;
    const uint32_t last = values.m_nHighMemoryLastID;
    if (first >= last) {
        return {"Last buffer ID must be higher that first buffer ID!", Id::LAST_ID};
    }
    // With first 10 and last 13 the count is 4 and is refused; last 14 gives 5 and passes.
    if (last - first + 1 < FEWEST_BUFFER_IDS) {
        return {"There must be at least 5 buffers!", Id::LAST_ID};
    }
    return {};
}

uint32_t KvLargestQueueSize(const KvAppSettings& values) {
    // With the High Memory Manager the largest queue is fixed at 16, whatever the simple count
    // says.
    return values.m_bHighMemoryManager ? HIGH_MEMORY_LARGEST_QUEUE : values.m_nSimpleMemoryMaxCount;
}

std::vector<uint32_t> KvQueueSizeChoices(uint32_t largest, uint32_t smallest) {
    std::vector<uint32_t> sizes{smallest};
    // Doubles from smallest while not above largest: smallest 1 and largest 20 give 1, 2, 4, 8,
    // 16. The 64-bit counter keeps the doubling from wrapping before the bound stops it, and a
    // smallest above largest yields just smallest.
    for (uint64_t size = uint64_t{smallest} * 2; size <= largest; size *= 2) {
        sizes.push_back(static_cast<uint32_t>(size));
    }
    return sizes;
}

int KvColourOrderIndex(uint32_t rgbMode) {
    // Nonzero modes map to index 0 and zero to index 1. KvRgbModeFromIndex undoes this, with any
    // index other than 1 giving mode 1.
    return rgbMode != 0 ? 0 : 1;
}

uint32_t KvRgbModeFromIndex(int index) {
    return index != 1 ? 1 : 0;
}

int KvMemoryTypeIndex(uint32_t memoryType) {
    // Zero stays index 0 and any nonzero type becomes 1, so a round trip through
    // KvMemoryTypeFromIndex turns every nonzero type into 1.
    return memoryType != 0 ? 1 : 0;
}

uint32_t KvMemoryTypeFromIndex(int index) {
    return index != 0 ? 1 : 0;
}

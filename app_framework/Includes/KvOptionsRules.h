#pragma once
// What the Options pages decide without their widgets: the checks of the
// connection defaults against the device object's ranges, the buffer-id
// checks of the memory page, the queue sizes the buffer page offers, and the
// conversions between stored values and the display page's combo indexes.

#include <cstdint>
#include <string>
#include <vector>

#include "KvString.h"

class KvDevice;
struct KvAppSettings;

// The controls of the Options pages (object names "ctlN").
namespace KvOptionsId {
// Connection Options
inline constexpr int ANSWER_TIMEOUT = 1149;
inline constexpr int RETRY_COUNT = 1054;
inline constexpr int FIRST_PACKET_TIMEOUT = 1049;
inline constexpr int HEARTBEAT_EXPIRATION = 1191;
inline constexpr int HEARTBEAT_INTERVAL = 1192;
inline constexpr int PACKET_SIZE = 1052;
inline constexpr int PACKET_TIMEOUT = 1051;
inline constexpr int REQUEST_TIMEOUT = 1050;
inline constexpr int AUTOMATIC_PACKET_SIZE = 1230;
// Application Options
inline constexpr int CONNECT_AFTER_SELECTION = 1156;
inline constexpr int DETECT_ON_STARTUP = 1151;
inline constexpr int ACQUISITION_AFTER_CONNECT = 1158;
inline constexpr int REUSE_LAST_CONFIGURATION = 1160;
inline constexpr int SELECT_CAMERA_AFTER_DETECT = 1153;
inline constexpr int SELECT_GEV_OVER_ALUVO = 1202;
inline constexpr int AUTO_GENICAM_XML = 1230;
// (Tessary's: medium mode, and the GenICam box under another number)
inline constexpr int MEDIUM_MODE = 1159;
inline constexpr int AUTO_GENICAM_XML_GENERIC = 1240;
// Memory Options
inline constexpr int FIRST_ID = 1162;
inline constexpr int FIRST_ID_LABEL = 1163;
inline constexpr int LAST_ID = 1165;
inline constexpr int LAST_ID_LABEL = 1167;
inline constexpr int RELEASE_MEMORY = 1168;
inline constexpr int SIMPLE_MANAGER = 1169;
inline constexpr int HIGH_MANAGER = 1161;
inline constexpr int MAX_COUNT = 1170;
inline constexpr int MAX_COUNT_LABEL = 1172;
// Buffer Options
inline constexpr int QUEUE_MODE = 1192;
inline constexpr int QUEUE_SIZE = 1194;
inline constexpr int MEMORY_THRESHOLD = 1234;  // Tessary's
// Display Options
inline constexpr int DISPLAY_ENABLED = 1193;
inline constexpr int FULLSCREEN = 1194;
inline constexpr int ADAPTER = 1195;
inline constexpr int BAYER = 1196;
inline constexpr int COLOUR_ORDER = 1197;
inline constexpr int MEMORY_TYPE = 1198;
inline constexpr int DISPLAY_VSYNC = 1230;  // Tessary's, in Bayer interpolation's place
}  // namespace KvOptionsId

// The framework's standard texts for a number field that is refused.
KvString KvNotANumberMessage();
KvString KvRangeMessage(int64_t min, int64_t max);

// Reads an unsigned 32-bit decimal number (spaces around it allowed).
bool KvParseUnsigned(const std::string& text, uint32_t& value);

// A refusal: the message and the control that takes the focus; an empty
// message means accepted.
struct KvOptionsRefusal {
    KvString m_sMessage;
    int m_nControl = 0;
    bool IsAccepted() const { return m_sMessage.IsEmpty(); }
};

// The connection defaults, each against the range the device object gives
// for its parameter (answer time-out, retry count, first packet, packet and
// request time-out, packet size, heartbeat interval and expiration, in this
// order), then the heartbeat expiration as the device object takes it.
// device: a device object kept only for its ranges.
KvOptionsRefusal KvCheckConnectionDefaults(KvDevice& device, const KvAppSettings& values);

// The memory page: the simple manager's maximum count, then the buffer ids
// (checked whichever manager is chosen).
KvOptionsRefusal KvCheckMemoryValues(const KvAppSettings& values);

// The largest queue size the buffer page offers: 16 with the High Memory
// Manager, else the simple manager's maximum count.
uint32_t KvLargestQueueSize(const KvAppSettings& values);
// The powers of two from smallest up to largest (smallest alone when largest
// is smaller).
std::vector<uint32_t> KvQueueSizeChoices(uint32_t largest, uint32_t smallest = 4);

// Display page: combo index of the colour order ("uses RGB" 0, "uses BGR" 1)
// and of the memory type (video memory 0, system memory 1), and back.
int KvColourOrderIndex(uint32_t rgbMode);
uint32_t KvRgbModeFromIndex(int index);
int KvMemoryTypeIndex(uint32_t memoryType);
uint32_t KvMemoryTypeFromIndex(int index);

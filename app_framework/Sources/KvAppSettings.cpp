/*
 * Loads and saves the application settings through a table that maps each settings key to a bool,
 * uint16_t or uint32_t member pointer. Each row is tagged with the key sets it belongs to. Load
 * and Save walk the table in order and skip rows that do not match the given key set, while
 * std::visit moves each value through int64_t. Load then clamps the queue size and the display
 * adapter index.
 */
#include "KvAppSettings.h"
#include <algorithm>

#include <variant>

#include "KvSettings.h"

namespace {

using Member =
    std::variant<bool KvAppSettings::*, uint16_t KvAppSettings::*, uint32_t KvAppSettings::*>;

// Program mask for the rows that both key sets read and write; it is the default of
// Entry::m_nPrograms.
constexpr uint8_t BOTH = 3;
constexpr uint8_t KOVRAGEV = static_cast<uint8_t>(KvSettingsKeys::KovraGEV);
constexpr uint8_t TESSARY = static_cast<uint8_t>(KvSettingsKeys::Tessary);

// One settings key with the member it fills and the key sets it belongs to.
struct Entry {
    const char* m_pKey;
    Member m_Member;
    uint8_t m_nPrograms = BOTH;  // whose key it is
};

// One row per value, in the order the settings are described; the defaults
// are the members' initial values.
const Entry ENTRIES[] = {
    {"DetectOnStartup", &KvAppSettings::m_bDetectOnStartup},
    {"SelectCameraAfterDetect", &KvAppSettings::m_bSelectCameraAfterDetect},
    {"ConnectAfterCameraSelection", &KvAppSettings::m_bConnectAfterCameraSelection},
    {"AcquisitionAfterConnect", &KvAppSettings::m_bAcquisitionAfterConnect},
    {"ReuseLastSettings", &KvAppSettings::m_bReuseLastSettings},
    {"SelectGEVOverALUVO", &KvAppSettings::m_bSelectGEVOverAluvo},
    {"AutoGenicamXMLFromDevice", &KvAppSettings::m_bAutoGenicamXMLFromDevice},
    {"LastOptionsPage", &KvAppSettings::m_nLastOptionsPage},
    {"DefaultCommandRetryCount", &KvAppSettings::m_nCommandRetryCount},
    {"DefaultAnswerTimeout", &KvAppSettings::m_nAnswerTimeout},
    {"DefaultFirstPacketTimeout", &KvAppSettings::m_nFirstPacketTimeout},
    {"DefaultPacketTimeout", &KvAppSettings::m_nPacketTimeout},
    {"DefaultRequestTimeout", &KvAppSettings::m_nRequestTimeout},
    {"DefaultPacketSize", &KvAppSettings::m_nPacketSize},
    {"AutomaticPacketSize", &KvAppSettings::m_bAutomaticPacketSize},
    {"DefaultHeartbeatInterval", &KvAppSettings::m_nHeartbeatInterval},
    {"DefaultHeartbeatExpiration", &KvAppSettings::m_nHeartbeatExpiration},
    {"SaveAdapterAsIndex", &KvAppSettings::m_bSaveAdapterAsIndex, KOVRAGEV},
    {"IgnoreConnectivity", &KvAppSettings::m_bIgnoreConnectivity},
    {"High Memory Manager", &KvAppSettings::m_bHighMemoryManager},
    {"High Memory First ID", &KvAppSettings::m_nHighMemoryFirstID},
    {"High Memory Last ID", &KvAppSettings::m_nHighMemoryLastID},
    {"High Memory Manager Delete Buffers", &KvAppSettings::m_bHighMemoryDeleteBuffers},
    {"Simple Memory Manager Max Count", &KvAppSettings::m_nSimpleMemoryMaxCount, KOVRAGEV},
    {"Buffer Queue Size", &KvAppSettings::m_nBufferQueueSize},
    {"Buffer Queue Mode", &KvAppSettings::m_bBufferQueueMode},
    {"Display Enabled", &KvAppSettings::m_bDisplayEnabled},
    {"Bayer Interpolation", &KvAppSettings::m_bBayerInterpolation, KOVRAGEV},
    {"Display Fullscreen", &KvAppSettings::m_bDisplayFullscreen},
    {"Display Adapter Index", &KvAppSettings::m_nDisplayAdapterIndex},
    // The older key first: the newer one overrides it.
    {"RGB Mode", &KvAppSettings::m_nDisplayRGBMode},
    {"Display RGB Mode", &KvAppSettings::m_nDisplayRGBMode},
    {"Display Memory Type", &KvAppSettings::m_nDisplayMemoryType},
    {"Medium Mode", &KvAppSettings::m_bMediumMode, TESSARY},
    {"Memory Threshold", &KvAppSettings::m_nMemoryThreshold, TESSARY},
    {"Display VSync", &KvAppSettings::m_bDisplayVSync, TESSARY},
    {"Enable GenAPI", &KvAppSettings::m_bEnableGenApi, TESSARY},
};

// An entry matches when the masks share a bit, so BOTH, with value 3, matches any key set whose
// value has bit 0 or bit 1 set.
bool IsKeyOf(const Entry& entry, KvSettingsKeys keys) {
    return (entry.m_nPrograms & static_cast<uint8_t>(keys)) != 0;
}

// The shortest queue the Options sheet offers: 4 in KovraGEV; Tessary's
// list begins with 1.
uint32_t MinQueueSize(KvSettingsKeys keys) {
    return keys == KvSettingsKeys::Tessary ? 1 : 4;
}

}  // namespace

// Each member is read with its current value as the default, so a missing key keeps the previous
// value. That is how "RGB Mode" survives when "Display RGB Mode" is absent. Afterwards the queue
// size is raised to its minimum, and an adapter index of displayCount or more falls back to 0:
// index 2 with 2 displays becomes 0.
void KvAppSettings::Load(const KvSettings& settings, uint32_t displayCount, KvSettingsKeys keys) {
    for (const Entry& entry : ENTRIES) {
        if (!IsKeyOf(entry, keys)) {
            continue;
        }
        std::visit(
            [&](auto member) {
                using Value = std::remove_reference_t<decltype(this->*member)>;
                // A bool becomes 0 or 1 here, and the int read back is cast to the member's own
                // type.
                const int64_t current = static_cast<int64_t>(this->*member);
                this->*member = static_cast<Value>(settings.GetInt("", entry.m_pKey, current));
            },
            entry.m_Member);
    }
    // With a minimum of 4, a stored 2 becomes 4; where MinQueueSize gives 1, it stays 2.
    m_nBufferQueueSize = std::max(m_nBufferQueueSize, MinQueueSize(keys));
    if (m_nDisplayAdapterIndex >= displayCount) {
        m_nDisplayAdapterIndex = 0;
    }
}

// Writes every row of the key set, so both RGB Mode keys receive the same value.
void KvAppSettings::Save(KvSettings& settings, KvSettingsKeys keys) const {
    for (const Entry& entry : ENTRIES) {
        if (!IsKeyOf(entry, keys)) {
            continue;
        }
        std::visit(
            [&](auto member) {
                settings.SetInt("", entry.m_pKey, static_cast<int64_t>(this->*member));
            },
            entry.m_Member);
    }
    if (keys == KvSettingsKeys::KovraGEV) {
        settings.SetInt("", "Medium Mode", 0);  // written only: KovraGEV has no medium mode
    }
}

// Compares only the five memory manager fields, so other changes, such as the queue size, give
// false.
bool KvAppSettings::MemoryManagerDiffers(const KvAppSettings& other) const {
    return m_bHighMemoryManager != other.m_bHighMemoryManager ||
           m_nHighMemoryFirstID != other.m_nHighMemoryFirstID ||
           m_nHighMemoryLastID != other.m_nHighMemoryLastID ||
           m_bHighMemoryDeleteBuffers != other.m_bHighMemoryDeleteBuffers ||
           m_nSimpleMemoryMaxCount != other.m_nSimpleMemoryMaxCount;
}

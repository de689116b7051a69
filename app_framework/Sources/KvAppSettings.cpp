#include "KvAppSettings.h"

#include <variant>

#include "KvSettings.h"

namespace {

using Member =
    std::variant<bool KvAppSettings::*, uint16_t KvAppSettings::*, uint32_t KvAppSettings::*>;

struct Entry {
    const char* m_pKey;
    Member m_Member;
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
    {"SaveAdapterAsIndex", &KvAppSettings::m_bSaveAdapterAsIndex},
    {"IgnoreConnectivity", &KvAppSettings::m_bIgnoreConnectivity},
    {"High Memory Manager", &KvAppSettings::m_bHighMemoryManager},
    {"High Memory First ID", &KvAppSettings::m_nHighMemoryFirstID},
    {"High Memory Last ID", &KvAppSettings::m_nHighMemoryLastID},
    {"High Memory Manager Delete Buffers", &KvAppSettings::m_bHighMemoryDeleteBuffers},
    {"Simple Memory Manager Max Count", &KvAppSettings::m_nSimpleMemoryMaxCount},
    {"Buffer Queue Size", &KvAppSettings::m_nBufferQueueSize},
    {"Buffer Queue Mode", &KvAppSettings::m_bBufferQueueMode},
    {"Display Enabled", &KvAppSettings::m_bDisplayEnabled},
    {"Bayer Interpolation", &KvAppSettings::m_bBayerInterpolation},
    {"Display Fullscreen", &KvAppSettings::m_bDisplayFullscreen},
    {"Display Adapter Index", &KvAppSettings::m_nDisplayAdapterIndex},
    // The older key first: the newer one overrides it.
    {"RGB Mode", &KvAppSettings::m_nDisplayRGBMode},
    {"Display RGB Mode", &KvAppSettings::m_nDisplayRGBMode},
    {"Display Memory Type", &KvAppSettings::m_nDisplayMemoryType},
};

constexpr uint32_t MIN_QUEUE_SIZE = 4;

}  // namespace

void KvAppSettings::Load(const KvSettings& settings, uint32_t displayCount) {
    for (const Entry& entry : ENTRIES) {
        std::visit(
            [&](auto member) {
                using Value = std::remove_reference_t<decltype(this->*member)>;
                const int64_t current = static_cast<int64_t>(this->*member);
                this->*member = static_cast<Value>(settings.GetInt("", entry.m_pKey, current));
            },
            entry.m_Member);
    }
    if (m_nBufferQueueSize < MIN_QUEUE_SIZE) {
        m_nBufferQueueSize = MIN_QUEUE_SIZE;
    }
    if (m_nDisplayAdapterIndex >= displayCount) {
        m_nDisplayAdapterIndex = 0;
    }
}

void KvAppSettings::Save(KvSettings& settings) const {
    for (const Entry& entry : ENTRIES) {
        std::visit(
            [&](auto member) {
                settings.SetInt("", entry.m_pKey, static_cast<int64_t>(this->*member));
            },
            entry.m_Member);
    }
    settings.SetInt("", "Medium Mode", m_bMediumMode ? 1 : 0);
}

bool KvAppSettings::MemoryManagerDiffers(const KvAppSettings& other) const {
    return m_bHighMemoryManager != other.m_bHighMemoryManager ||
           m_nHighMemoryFirstID != other.m_nHighMemoryFirstID ||
           m_nHighMemoryLastID != other.m_nHighMemoryLastID ||
           m_bHighMemoryDeleteBuffers != other.m_bHighMemoryDeleteBuffers ||
           m_nSimpleMemoryMaxCount != other.m_nSimpleMemoryMaxCount;
}

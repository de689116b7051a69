#pragma once
// The persistent settings of the camera programs: the values of the
// program's key itself (the empty section), read when the application object
// starts and written back when it ends. The Options sheet edits a copy and
// hands it back on OK; the pages read them directly.

#include <cstdint>

class KvSettings;

// Whose keys the settings are: the two programs share most of them, and each
// has a few of its own.
enum class KvSettingsKeys : uint8_t { KovraGEV = 1, Tessary = 2 };

struct KvAppSettings {
    // ---- application control ----
    bool m_bDetectOnStartup = false;              // "DetectOnStartup"
    bool m_bSelectCameraAfterDetect = false;      // "SelectCameraAfterDetect"
    bool m_bConnectAfterCameraSelection = false;  // "ConnectAfterCameraSelection"
    bool m_bAcquisitionAfterConnect = false;      // "AcquisitionAfterConnect"
    bool m_bReuseLastSettings = false;            // "ReuseLastSettings"
    bool m_bSelectGEVOverAluvo = false;           // "SelectGEVOverALUVO"
    bool m_bAutoGenicamXMLFromDevice = true;      // "AutoGenicamXMLFromDevice"
    uint32_t m_nLastOptionsPage = 0;              // "LastOptionsPage"
    // ---- connection defaults (ms, bytes) ----
    uint32_t m_nCommandRetryCount = 3;        // "DefaultCommandRetryCount"
    uint32_t m_nAnswerTimeout = 1000;         // "DefaultAnswerTimeout"
    uint32_t m_nFirstPacketTimeout = 0;       // "DefaultFirstPacketTimeout"
    uint32_t m_nPacketTimeout = 500;          // "DefaultPacketTimeout"
    uint32_t m_nRequestTimeout = 5000;        // "DefaultRequestTimeout"
    uint32_t m_nPacketSize = 1440;            // "DefaultPacketSize"
    bool m_bAutomaticPacketSize = true;       // "AutomaticPacketSize"
    uint32_t m_nHeartbeatInterval = 4500;     // "DefaultHeartbeatInterval"
    uint32_t m_nHeartbeatExpiration = 10000;  // "DefaultHeartbeatExpiration"
    // ---- File menu toggles ----
    bool m_bSaveAdapterAsIndex = false;  // "SaveAdapterAsIndex" (KovraGEV)
    bool m_bIgnoreConnectivity = false;  // "IgnoreConnectivity"
    // ---- memory and buffers ----
    bool m_bHighMemoryManager = false;       // "High Memory Manager"
    uint32_t m_nHighMemoryFirstID = 0;       // "High Memory First ID"
    uint32_t m_nHighMemoryLastID = 255;      // "High Memory Last ID"
    bool m_bHighMemoryDeleteBuffers = true;  // "High Memory Manager Delete Buffers"
    uint32_t m_nSimpleMemoryMaxCount = 16;   // "Simple Memory Manager Max Count" (KovraGEV)
    uint32_t m_nBufferQueueSize = 4;         // "Buffer Queue Size", at least 4
    bool m_bBufferQueueMode = false;         // "Buffer Queue Mode": false removes the
                                             // first frame when full, true drops new ones
    // ---- display ----
    bool m_bDisplayEnabled = true;        // "Display Enabled"
    bool m_bBayerInterpolation = true;    // "Bayer Interpolation" (KovraGEV)
    bool m_bDisplayFullscreen = false;    // "Display Fullscreen"
    uint16_t m_nDisplayAdapterIndex = 0;  // "Display Adapter Index"
    uint32_t m_nDisplayRGBMode = 0;       // "Display RGB Mode" (and "RGB Mode")
    uint32_t m_nDisplayMemoryType = 0;    // "Display Memory Type"
    // Camera Link medium mode: always off in KovraGEV, which only writes it.
    bool m_bMediumMode = false;  // "Medium Mode"
    // ---- Tessary's own ----
    uint32_t m_nMemoryThreshold = 50;  // "Memory Threshold": percent of the available
                                       // memory the queues may take before asking
    bool m_bDisplayVSync = false;      // "Display VSync"
    bool m_bEnableGenApi = false;      // "Enable GenAPI": the connection page offers the
                                       // GenICam path

    // Reads every value of the program's keys in the empty section; a value
    // missing or unreadable keeps its default. A queue size below 4 reads as
    // 4, an adapter index not below displayCount as 0.
    void Load(const KvSettings& settings, uint32_t displayCount,
              KvSettingsKeys keys = KvSettingsKeys::KovraGEV);
    void Save(KvSettings& settings, KvSettingsKeys keys = KvSettingsKeys::KovraGEV) const;

    // Whether the memory-manager values differ (they take effect at the next
    // start only).
    bool MemoryManagerDiffers(const KvAppSettings& other) const;
};

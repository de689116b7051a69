// The programs' settings table against a real settings file: every key with
// its default, the values that are corrected when they are read, and the
// keys written only.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "KvAppSettings.h"
#include "KvIniSettings.h"

namespace {

// Every settings test in this file uses the same file name inside its own temporary folder.
KvString PathIn(const QTemporaryDir& folder) {
    return KvString(folder.filePath("settings.ini").toStdString());
}

}  // namespace

// The writer lives in an inner scope, so it is flushed and gone before a second object reads the
// file. The keys must therefore have reached the file itself.
TEST(KvAppSettings, AFreshProgramWritesEveryKeyWithItsDefault) {
    QTemporaryDir folder;
    {
        KvIniSettings empty(PathIn(folder));
        KvAppSettings settings;
        // The file is empty, so Load sees no stored values. The 1 is the number of displays.
        settings.Load(empty, 1);
        settings.Save(empty);
        ASSERT_EQ(empty.Flush(), KvCode::OK);
    }
    const struct {
        const char* m_pKey;
        int64_t m_nDefault;
    } table[] = {
        {"DetectOnStartup", 0},
        {"SelectCameraAfterDetect", 0},
        {"ConnectAfterCameraSelection", 0},
        {"AcquisitionAfterConnect", 0},
        {"ReuseLastSettings", 0},
        {"SelectGEVOverALUVO", 0},
        {"AutoGenicamXMLFromDevice", 1},
        {"LastOptionsPage", 0},
        {"DefaultCommandRetryCount", 3},
        {"DefaultAnswerTimeout", 1000},
        {"DefaultFirstPacketTimeout", 0},
        {"DefaultPacketTimeout", 500},
        {"DefaultRequestTimeout", 5000},
        {"DefaultPacketSize", 1440},
        {"AutomaticPacketSize", 1},
        {"DefaultHeartbeatInterval", 4500},
        {"DefaultHeartbeatExpiration", 10000},
        {"SaveAdapterAsIndex", 0},
        {"IgnoreConnectivity", 0},
        {"RGB Mode", 0},
        {"Medium Mode", 0},
        {"High Memory Manager", 0},
        {"High Memory First ID", 0},
        {"High Memory Last ID", 255},
        {"High Memory Manager Delete Buffers", 1},
        {"Simple Memory Manager Max Count", 16},
        {"Buffer Queue Size", 4},
        {"Buffer Queue Mode", 0},
        {"Display Enabled", 1},
        {"Bayer Interpolation", 1},
        {"Display Fullscreen", 0},
        {"Display Adapter Index", 0},
        {"Display RGB Mode", 0},
        {"Display Memory Type", 0},
    };
    KvIniSettings file(PathIn(folder));
    for (const auto& row : table) {
        EXPECT_TRUE(file.Contains("", row.m_pKey)) << row.m_pKey;
        // The fallback -1 differs from every default, so a missing key cannot pass as its default.
        EXPECT_EQ(file.GetInt("", row.m_pKey, -1), row.m_nDefault) << row.m_pKey;
    }
}

TEST(KvAppSettings, StoredValuesAreReadAndCorrectedWhereTheyCannotBeUsed) {
    QTemporaryDir folder;
    KvIniSettings file(PathIn(folder));
    struct Case {
        int64_t m_nStoredQueue;
        uint32_t m_nQueue;
        int64_t m_nStoredAdapter;
        uint32_t m_nDisplays;
        uint16_t m_nAdapter;
    };
    // Queue sizes 0 and 3 are read as 4, while 4, 8 and 16 are kept. The adapter index is kept
    // only when it is below the display count: 1 with two displays stays 1, while 2 with two
    // displays, 3 with one and 1 with one all become 0.
    const Case cases[] = {
        {0, 4, 0, 1, 0}, {3, 4, 1, 2, 1}, {4, 4, 2, 2, 0}, {8, 8, 3, 1, 0}, {16, 16, 1, 1, 0}};
    // The same file is reused. Each case overwrites both keys before a fresh Load.
    for (const Case& c : cases) {
        file.SetInt("", "Buffer Queue Size", c.m_nStoredQueue);
        file.SetInt("", "Display Adapter Index", c.m_nStoredAdapter);
        KvAppSettings settings;
        settings.Load(file, c.m_nDisplays);
        EXPECT_EQ(settings.m_nBufferQueueSize, c.m_nQueue) << c.m_nStoredQueue;
        EXPECT_EQ(settings.m_nDisplayAdapterIndex, c.m_nAdapter) << c.m_nStoredAdapter;
    }

    // The newer colour-order key wins over the older one; both are written
    // back with the value in use.
    file.SetInt("", "RGB Mode", 1);
    file.SetInt("", "Display RGB Mode", 0);
    file.SetInt("", "DetectOnStartup", 1);
    file.SetInt("", "DefaultPacketSize", 8000);
    KvAppSettings settings;
    settings.Load(file, 1);
    // "Display RGB Mode" is 0 here, and it wins over "RGB Mode" stored as 1.
    EXPECT_EQ(settings.m_nDisplayRGBMode, 0u);
    EXPECT_TRUE(settings.m_bDetectOnStartup);
    // 8000 is read as stored, not corrected back to the 1440 default.
    EXPECT_EQ(settings.m_nPacketSize, 8000u);
    settings.m_nDisplayRGBMode = 1;
    settings.Save(file);
    EXPECT_EQ(file.GetInt("", "RGB Mode", -1), 1);
    // Saving 1 writes it under both the old key and the new one.
    EXPECT_EQ(file.GetInt("", "Display RGB Mode", -1), 1);
}

TEST(KvAppSettings, OnlyTheMemoryManagerValuesAskForARestart) {
    const KvAppSettings before;
    KvAppSettings after = before;
    after.m_nBufferQueueSize = 16;
    after.m_bDisplayFullscreen = true;
    // Changing the queue size or fullscreen does not count as a memory manager change.
    EXPECT_FALSE(after.MemoryManagerDiffers(before));
    // The unary plus turns each captureless lambda into a plain function pointer, so the braced
    // list has a single element type. Each of the five memory-manager fields is then changed
    // alone, from a copy of the defaults.
    for (auto change : {+[](KvAppSettings& s) { s.m_bHighMemoryManager = true; },
                        +[](KvAppSettings& s) { s.m_nHighMemoryFirstID = 3; },
                        +[](KvAppSettings& s) { s.m_nHighMemoryLastID = 9; },
                        +[](KvAppSettings& s) { s.m_bHighMemoryDeleteBuffers = false; },
                        +[](KvAppSettings& s) { s.m_nSimpleMemoryMaxCount = 32; }}) {
        KvAppSettings changed = before;
        change(changed);
        EXPECT_TRUE(changed.MemoryManagerDiffers(before));
    }
}

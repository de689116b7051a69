// The copy helpers of device entry texts into fixed buffers.
#include <gtest/gtest.h>

#include "KvConfig.h"
#include "KvConfigBackwardCompatibility.h"

// Each helper gets a buffer of exactly the text's length plus one, which must be enough for the
// text and its terminating zero. One byte less must be refused without writing anything.
TEST(KvConfigBackwardCompatibility, CopiesATextThatFitsWithItsZeroAndRefusesOneThatDoesNot) {
    KvConfig config;
    config.AddDevice();
    config.SetParameter(KvConfigParam::IP_ADDRESS, KvString("[127.0.20.9]"));
    config.SetParameter(KvConfigParam::MAC_ADDRESS, KvString("00-11-22-33-44-55"));
    config.SetParameter(KvConfigParam::DEVICE_NAME, KvString("Default"));
    config.SetParameter(KvConfigParam::CAMERA_TYPE, KvString("VKR-Q1"));
    using Helper = KvResult (*)(KvConfig&, char*, size_t);
    struct Case {
        Helper m_pHelper;
        std::string m_sText;
        int m_nLine;
    };
    const Case cases[] = {
        {CopyConfigIPAddress, "[127.0.20.9]", 145},
        {CopyConfigMACAddress, "00-11-22-33-44-55", 146},
        {CopyConfigDeviceName, "Default", 147},
        {CopyConfigCameraType, "VKR-Q1", 148},
    };
    for (const Case& c : cases) {
        char buffer[32];
        EXPECT_EQ(c.m_pHelper(config, buffer, c.m_sText.size() + 1), 0u) << c.m_sText;
        EXPECT_EQ(std::string(buffer), c.m_sText);

        // Filling with 'x' first makes any partial copy into the short buffer visible.
        std::fill(std::begin(buffer), std::end(buffer), 'x');
        EXPECT_EQ(c.m_pHelper(config, buffer, c.m_sText.size()), 4u) << c.m_sText;
        EXPECT_EQ(buffer[0], 'x') << "nothing is copied into a short buffer";
        KvErrorInfo info;
        EXPECT_EQ(config.GetErrorInfo(&info), 4u);
        EXPECT_EQ(info.m_sMessage.str(), "Buffer size is too small");
        EXPECT_EQ(info.m_sSourceFile.str(), "KvConfigBackwardCompatibility");
        // Each helper records its own source position in the error info, so the table pairs each
        // helper with the one expected of it.
        EXPECT_EQ(info.m_nLine, c.m_nLine);
    }
    // A name held by the entry gives 0; an unknown name gives a non-zero code.
    EXPECT_EQ(FindDeviceByName(config, "Default"), 0u);
    EXPECT_EQ(FindDeviceByName(config, "Other"), 6u);
}

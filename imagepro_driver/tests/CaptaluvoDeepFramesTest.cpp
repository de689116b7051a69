// A camera of 12 bits: frames delivered in 16-bit words of 12 significant
// bits, their averages limited to 16 frames, their time-lapse files of
// 16-bit samples, and the 8-bit setting switching a frame already held.
#include "CaptaluvoBench.h"
#include "KvPixelType.h"

using namespace captaluvo_test;

TEST(CaptaluvoDeepFrames, TwelveBitFramesComeAsTwelveBitsOrEightOnRequest) {
    Kvsim kvsim("127.0.21.11");
    Folder folder("deep");
    WriteSetup(folder, "127.0.21.11", "VKR-Q1");
    // The camera's pixel type in the file sets the camera to 12 bits when it is loaded.
    ReplaceValue(folder / "Config.xml", "Pixel Type", std::to_string(KvPixelID::GRAY12_NORMALIZED));
    const HostRun run = RunHost(folder,
                                "AcqOpen\n"
                                "AcqControl 14\n"
                                "AcqAdd 17 17 too-many.tif\n"
                                "AcqTimeLapse deep 1 1 2\n"
                                "AcqSnap\n"
                                "AcqGetImage deep.tif\n"
                                "AcqControl 13 1\n"
                                "AcqControl 14\n"
                                "AcqGetImage eight.tif\n"
                                "AcqClose\n");
    EXPECT_EQ(run.m_nStatus, 1) << run.m_sOutput;  // the refused average
    EXPECT_TRUE(Shows(run, "> AcqControl 14\nAcqControl = 12\n")) << run.m_sOutput;
    EXPECT_TRUE(Shows(run, "> AcqAdd 17 17 too-many.tif\nAcqAdd = -6 failed\n")) << run.m_sOutput;
    EXPECT_TRUE(Shows(run, "AcqTimeLapse = 0\n")) << run.m_sOutput;
    EXPECT_TRUE(Shows(run, "saved " + (folder / "deep.tif") + " (640x480, type 4, changed)"))
        << run.m_sOutput;
    EXPECT_TRUE(Shows(run, "> AcqControl 13 1\nAcqControl = 1\n> AcqControl 14\nAcqControl = 8\n"))
        << run.m_sOutput;

    const Picture series = ReadTiff(folder / "deep1.TIF");
    EXPECT_EQ(series.m_nBits, 16);
    EXPECT_EQ(series.m_nSamples, 1);
    EXPECT_EQ(series.m_nWidth, 640u);

    // The held frame, once in 12 bits and once in 8: the same pixels.
    const Picture deep = ReadTiff(folder / "deep.tif");
    const Picture eight = ReadTiff(folder / "eight.tif");
    ASSERT_EQ(deep.m_nBits, 16);
    ASSERT_EQ(eight.m_nBits, 8);
    ASSERT_EQ(deep.m_Data.size(), 2 * eight.m_Data.size());
    size_t wrong = 0;
    uint16_t brightest = 0;
    for (size_t i = 0; i < eight.m_Data.size(); ++i) {
        const uint16_t sample =
            static_cast<uint16_t>(deep.m_Data[2 * i] | deep.m_Data[2 * i + 1] << 8);
        brightest = std::max(brightest, sample);
        wrong += sample > 4095 || eight.m_Data[i] != sample >> 4;
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_GT(brightest, 64);  // not a dark frame, where any two depths agree
}

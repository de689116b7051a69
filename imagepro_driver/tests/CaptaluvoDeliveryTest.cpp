// Frames through the host, as the shipped example script asks for them,
// against the same frames of a fresh camera grabbed with kvtool: the image,
// the lines, the live preview, a frame after closing and opening again, and
// the mean of four frames.
#include "CaptaluvoBench.h"

using namespace captaluvo_test;

namespace {

// The preview of a frame: every second line, every two pixels averaged.
uint8_t Reduced(const Picture& frame, uint32_t x, uint32_t y) {
    return static_cast<uint8_t>((frame.At(2 * x, 2 * y) + frame.At(2 * x + 1, 2 * y)) / 2);
}

}  // namespace

TEST(CaptaluvoDelivery, TheExampleScriptDeliversTheFramesKvtoolGrabs) {
    Folder folder("delivery");
    const std::vector<Picture> frames = KvtoolFrames("127.0.21.2", folder, "VKR-Q1", 7);
    ASSERT_EQ(frames.size(), 7u);
    ASSERT_EQ(frames[0].m_nWidth, 640u);
    ASSERT_EQ(frames[0].m_nHeight, 480u);

    Kvsim kvsim("127.0.21.1");
    WriteSetup(folder, "127.0.21.1", "VKR-Q1");
    const HostRun run = RunHost(folder, ReadText(IMAGEPRO_EXAMPLES_DIR "/deliver.ipscript"));
    ASSERT_EQ(run.m_nStatus, 0) << run.m_sOutput;
    EXPECT_TRUE(Shows(run, "  name \"Quenlo Technologies RD7040-CL(tm)\"")) << run.m_sOutput;
    EXPECT_TRUE(Shows(run, "  preview 320x240")) << run.m_sOutput;

    EXPECT_EQ(Differences(ReadTiff(folder / "frame1-image.tif"), frames[0]), 0u);
    EXPECT_EQ(Differences(ReadTiff(folder / "frame1-lines.tif"), frames[0]), 0u);
    EXPECT_EQ(Differences(ReadTiff(folder / "frame3-reopened.tif"), frames[2]), 0u);

    Picture mean = frames[3];
    for (size_t i = 0; i < mean.m_Data.size(); ++i) {
        uint32_t sum = 0;
        for (size_t f = 3; f < 7; ++f) {
            sum += frames[f].m_Data[i];
        }
        mean.m_Data[i] = static_cast<uint8_t>(sum / 4);
    }
    const Picture averaged = ReadTiff(folder / "frames4to7-mean.tif");
    EXPECT_EQ(Differences(averaged, mean), 0u);
    EXPECT_NE(Differences(averaged, frames[3]), 0u);  // a mean, not one of the frames
    EXPECT_TRUE(Shows(run, "  progress total 484, 484 steps up to 484, done 1")) << run.m_sOutput;

    // The host's window holds the preview at (16, 8); the rest stays black.
    const Picture preview = ReadTiff(folder / "frame2-preview.tif");
    ASSERT_EQ(preview.m_nWidth, 16u + 320);
    ASSERT_EQ(preview.m_nHeight, 8u + 240);
    ASSERT_EQ(preview.m_nSamples, 3);
    size_t wrong = 0;
    for (uint32_t y = 0; y < preview.m_nHeight; ++y) {
        for (uint32_t x = 0; x < preview.m_nWidth; ++x) {
            const bool inside = x >= 16 && y >= 8;
            const uint8_t expected = inside ? Reduced(frames[1], x - 16, y - 8) : 0;
            const uint8_t* rgb =
                &preview.m_Data[(static_cast<size_t>(y) * preview.m_nWidth + x) * 3];
            wrong += rgb[0] != expected || rgb[1] != expected || rgb[2] != expected;
        }
    }
    EXPECT_EQ(wrong, 0u);
}

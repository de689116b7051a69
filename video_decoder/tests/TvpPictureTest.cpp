// What the TVP5145 camera's settings do to the frames it grabs from the
// simulated capture module. Address 127.0.18.9.
#include <gtest/gtest.h>

#include "DecoderBench.h"
#include "KvVideoDecoder.h"

namespace {

constexpr uint64_t YUV8 = 0x40001;

double MeanLuma(const GrabbedFrame& frame) {
    double sum = 0;
    for (size_t i = 1; i < frame.m_Data.size(); i += 2) {
        sum += frame.m_Data[i];
    }
    return sum / (frame.m_Data.size() / 2);
}

bool WithoutChroma(const GrabbedFrame& frame) {
    for (size_t i = 0; i < frame.m_Data.size(); i += 2) {
        if (frame.m_Data[i] != 128) {
            return false;
        }
    }
    return true;
}

uint8_t LumaAt(const GrabbedFrame& frame, uint32_t x, uint32_t y) {
    return frame.m_Data[2 * (size_t{y} * frame.m_nWidth + x) + 1];
}

GrabbedFrame Update(KvVideoDecoder& camera) {
    EXPECT_EQ(camera.UpdateToCamera(true), KvCode::OK) << camera.GetInfoString().str();
    return GrabOne(camera);
}

}  // namespace

TEST(TvpPicture, SourceStandardAndPictureSettingsShowInTheFrames) {
    DecoderBench bench("127.0.18.9", "tvp5145");
    auto camera = bench.Create<KvVideoDecoder>("Video Decoder - TVP5145");
    ASSERT_TRUE(camera);
    ASSERT_EQ(camera->SetParameter(KvCameraParam::PIXEL_TYPE, int64_t{YUV8}), KvCode::OK);

    // Composite 1A carries the moving colour scene in 625 lines; automatic
    // detection decodes it as PAL with BT.601 sampling.
    const GrabbedFrame scene = Update(*camera);
    ASSERT_EQ(scene.m_nWidth, 720u);
    ASSERT_EQ(scene.m_nHeight, 576u);
    int64_t width = 0;
    camera->GetParameter(KvCameraParam::WIDTH, width);
    EXPECT_EQ(width, 720);
    EXPECT_FALSE(WithoutChroma(scene));

    ASSERT_EQ(camera->SetBrightness(200), KvCode::OK);
    EXPECT_GT(MeanLuma(Update(*camera)), MeanLuma(scene) + 40);
    ASSERT_EQ(camera->SetBrightness(128), KvCode::OK);
    ASSERT_EQ(camera->SetColorKiller(2), KvCode::OK);
    EXPECT_TRUE(WithoutChroma(Update(*camera)));
    ASSERT_EQ(camera->SetColorKiller(0), KvCode::OK);

    // Composite 1B: colour bars in 525 lines. The bars' luma, left to right.
    ASSERT_EQ(camera->SetVideoSource(1, false), KvCode::OK);
    const GrabbedFrame bars = Update(*camera);
    ASSERT_EQ(bars.m_nWidth, 720u);
    ASSERT_EQ(bars.m_nHeight, 480u);
    const int luma[8] = {255, 226, 179, 150, 105, 76, 29, 0};
    for (uint32_t bar = 0; bar < 8; ++bar) {
        EXPECT_NEAR(LumaAt(bars, bar * 90 + 45, 240), luma[bar], 1) << "bar " << bar;
    }

    // A standard chosen by hand decides the frame, and cropping trims it.
    const struct {
        uint8_t m_nMode;
        bool m_bCropping;
        uint32_t m_nWidth, m_nHeight;
    } standards[] = {{1, false, 640, 480}, {3, false, 768, 576}, {3, true, 752, 568}};
    for (const auto& s : standards) {
        ASSERT_EQ(camera->SetVideoMode(s.m_nMode), KvCode::OK);
        ASSERT_EQ(camera->SetAutoCropping(s.m_bCropping), KvCode::OK);
        const GrabbedFrame frame = Update(*camera);
        EXPECT_EQ(frame.m_nWidth, s.m_nWidth) << int(s.m_nMode);
        EXPECT_EQ(frame.m_nHeight, s.m_nHeight) << int(s.m_nMode);
    }

    // Composite 2B has nothing connected: black.
    ASSERT_EQ(camera->SetVideoSource(3, false), KvCode::OK);
    const GrabbedFrame nothing = Update(*camera);
    EXPECT_EQ(MeanLuma(nothing), 0);
    uint16_t status = 0x8800;
    ASSERT_EQ(camera->GetParameter(KvString("tvp5145_register"), status), KvCode::OK);
    EXPECT_EQ(status, 0x8800) << "no lock without a signal";
}

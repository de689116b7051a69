// Decoder frames as a display shows them: YUV 4:2:2 and fields converted by
// the toolkit's pixel library. The colour bars the capture module's test
// wiring carries are the fixture with known colours. Address 127.0.18.10.
#include <gtest/gtest.h>

#include <memory>

#include "DecoderBench.h"
#include "KvPixelTypeFactory.h"
#include "KvVideoDecoder.h"

namespace {

std::vector<uint8_t> Convert(const GrabbedFrame& frame, uint64_t from, uint64_t to) {
    std::unique_ptr<KvPixelConverter> converter;
    EXPECT_EQ(KvPixelTypeFactory::CreateConverter(from, to, converter), KvCode::OK);
    const KvPixelType target = KvPixelTypeFactory::GetPixelType(to);
    std::vector<uint8_t> out(target.GetBufferSizeFor(frame.m_nWidth, frame.m_nHeight));
    EXPECT_EQ(converter->Convert(frame.m_Data.data(), frame.m_Data.size(), out.data(), out.size(),
                                 frame.m_nWidth, frame.m_nHeight),
              KvCode::OK);
    return out;
}

}  // namespace

TEST(DecoderDisplay, YuvFramesAndFieldsShowTheBarsInTheirColours) {
    DecoderBench bench("127.0.18.10", "tvp5145");
    auto camera = bench.Create<KvVideoDecoder>("Video Decoder - TVP5145");
    ASSERT_TRUE(camera);
    ASSERT_EQ(camera->SetVideoSource(4, false), KvCode::OK);  // composite 3A: bars, 625 lines
    const uint8_t colours[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                   {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
    for (const uint64_t type : {0x40001, 0x240001, 0x240002, 0x340002}) {
        SCOPED_TRACE(type);
        ASSERT_EQ(camera->SetParameter(KvCameraParam::PIXEL_TYPE, int64_t(type)), KvCode::OK);
        ASSERT_EQ(camera->UpdateToCamera(true), KvCode::OK) << camera->GetInfoString().str();
        const GrabbedFrame frame = GrabOne(*camera);
        ASSERT_EQ(frame.m_nWidth, 720u);
        const std::vector<uint8_t> rgb = Convert(frame, type, 0x20002);
        for (uint32_t bar = 0; bar < 8; ++bar) {
            for (const uint32_t y : {0u, 1u, 287u, 575u}) {
                const uint8_t* pixel = &rgb[3 * (size_t{y} * 720 + bar * 90 + 45)];
                for (int c = 0; c < 3; ++c) {
                    EXPECT_NEAR(pixel[c], colours[bar][c], 3) << "bar " << bar << " row " << y;
                }
            }
        }
    }
}

TEST(DecoderDisplay, FieldsAreWovenBackIntoThePicture) {
    DecoderBench bench("127.0.18.11", "tvp5145");
    auto camera = bench.Create<KvVideoDecoder>("Video Decoder - TVP5145");
    ASSERT_TRUE(camera);
    // The moving scene grows brighter from top to bottom at its left edge.
    ASSERT_EQ(camera->SetParameter(KvCameraParam::PIXEL_TYPE, int64_t{0x210001}), KvCode::OK);
    ASSERT_EQ(camera->UpdateToCamera(true), KvCode::OK);
    const GrabbedFrame fields = GrabOne(*camera);
    ASSERT_EQ(fields.m_nHeight, 576u);
    const std::vector<uint8_t> woven = Convert(fields, 0x210001, 0x10001);
    auto column = [&](const std::vector<uint8_t>& image, uint32_t y) { return image[y * 720 + 2]; };
    // The stored frame holds the first field's lines, then the second's: the
    // top of the picture again after half the lines.
    EXPECT_LT(column(fields.m_Data, 288), column(fields.m_Data, 287));
    // Woven, the left edge brightens from the top row to the bottom one
    // (the rows the moving square may cross left out).
    uint8_t last = 0;
    for (uint32_t y = 0; y < 576; y = y == 215 ? 361 : y + 1) {
        ASSERT_GE(column(woven, y), last) << "row " << y;
        last = column(woven, y);
    }
    EXPECT_GT(last, column(woven, 0) + 100);
}

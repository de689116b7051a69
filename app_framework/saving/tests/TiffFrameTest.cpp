// Grey depths and the zero padding of TIFF frames, checked on the samples
// the file holds.

#include <gtest/gtest.h>

#include <cstring>

#include "KvConversionFlags.h"
#include "KvPixelType.h"
#include "KvTiffFrame.h"

namespace {

std::vector<uint16_t> Words(const uint8_t* bytes, size_t count) {
    std::vector<uint16_t> words(count);
    std::memcpy(words.data(), bytes, count * 2);
    return words;
}

std::vector<uint8_t> Bytes(const std::vector<uint16_t>& words) {
    std::vector<uint8_t> bytes(words.size() * 2);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

}  // namespace

// Two 12-bit samples 0xABC and 0x123 in every grey layout the cameras send,
// with each padding: on the right they end in the top bits, on the left in
// the low bits, whatever the layout they came in. A frame whose words already
// have the padding chosen is written from where it lies, not from a copy.
TEST(TiffFrame, GreySamplesTakeThePaddingChosen) {
    const std::vector<uint8_t> low = Bytes({0x0ABC, 0x0123});
    const std::vector<uint8_t> top = Bytes({0xABC0, 0x1230});
    // The camera link's packing: p0 = b0 | (b1 & 0x0F) << 8, p1 = b1 >> 4 | b2 << 4.
    const std::vector<uint8_t> packed = {0xBC, 0x3A, 0x12};
    struct Case {
        uint64_t m_nType;
        const std::vector<uint8_t>& m_Frame;
        bool m_bRightPad;
        std::vector<uint16_t> m_Written;
        bool m_bFromFrame;
    };
    for (const Case& c : {Case{KvPixelID::GRAY12, low, true, {0xABC0, 0x1230}, false},
                          Case{KvPixelID::GRAY12, low, false, {0x0ABC, 0x0123}, true},
                          Case{KvPixelID::GRAY12_NORMALIZED, top, true, {0xABC0, 0x1230}, true},
                          Case{KvPixelID::GRAY12_NORMALIZED, top, false, {0x0ABC, 0x0123}, false},
                          Case{KvPixelID::GRAY12_PACKED, packed, true, {0xABC0, 0x1230}, false},
                          Case{KvPixelID::GRAY12_PACKED, packed, false, {0x0ABC, 0x0123}, false}}) {
        SCOPED_TRACE(KvPixelType::FromID(c.m_nType).GetName() +
                     std::string(c.m_bRightPad ? ", right" : ", left"));
        const std::vector<uint8_t> before = c.m_Frame;
        KvTiffImage image;
        std::vector<uint8_t> pixels;
        const uint8_t* samples = nullptr;
        std::string error;
        ASSERT_EQ(
            KvPrepareTiffFrame({2, 1, c.m_nType, 0, nullptr}, c.m_Frame.data(), c.m_Frame.size(),
                               c.m_bRightPad, image, pixels, samples, error),
            KvCode::OK)
            << error;
        EXPECT_EQ(image.m_nSamplesPerPixel, 1);
        EXPECT_EQ(image.m_nBitsPerSample, 16);
        ASSERT_NE(samples, nullptr);
        EXPECT_EQ(Words(samples, 2), c.m_Written);
        EXPECT_EQ(samples == c.m_Frame.data(), c.m_bFromFrame);
        EXPECT_EQ(c.m_Frame, before) << "the caller's frame is left as it was";
    }
}

// 8-bit grey is written as it is, whatever the padding; deep colour takes
// 16-bit samples, 8-bit colour 8-bit ones.
TEST(TiffFrame, DepthsOfTheFileFollowTheFrames) {
    const std::vector<uint8_t> grey = {0x01, 0x80, 0xFF, 0x10};
    for (bool rightPad : {true, false}) {
        KvTiffImage image;
        std::vector<uint8_t> pixels;
        const uint8_t* samples = nullptr;
        std::string error;
        ASSERT_EQ(KvPrepareTiffFrame({2, 2, KvPixelID::GRAY8, 0, nullptr}, grey.data(), grey.size(),
                                     rightPad, image, pixels, samples, error),
                  KvCode::OK);
        EXPECT_EQ(image.m_nBitsPerSample, 8);
        EXPECT_EQ(samples, grey.data());
    }
    struct Case {
        uint64_t m_nType;
        uint16_t m_nBits;
    };
    for (const Case& c : {Case{KvPixelID::BAYER8, 8}, Case{KvPixelID::BAYER12, 16},
                          Case{KvPixelID::BAYER10_PACKED, 16}, Case{KvPixelID::RGB24, 8}}) {
        const KvPixelType type = KvPixelType::FromID(c.m_nType);
        SCOPED_TRACE(type.GetName());
        const std::vector<uint8_t> frame(type.GetBufferSizeFor(4, 4), 0x03);
        KvTiffImage image;
        std::vector<uint8_t> pixels;
        const uint8_t* samples = nullptr;
        std::string error;
        ASSERT_EQ(
            KvPrepareTiffFrame({4, 4, c.m_nType, KvConversion::BAYER_GRBG, nullptr}, frame.data(),
                               frame.size(), true, image, pixels, samples, error),
            KvCode::OK)
            << error;
        EXPECT_EQ(image.m_nSamplesPerPixel, 3);
        EXPECT_EQ(image.m_nBitsPerSample, c.m_nBits);
        EXPECT_EQ(pixels.size(), 4u * 4u * 3u * c.m_nBits / 8);
        EXPECT_EQ(samples, pixels.data());
    }
}

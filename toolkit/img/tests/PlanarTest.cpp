// Conversions into three colour planes, the way image-processing hosts keep a
// colour image.
#include <gtest/gtest.h>

#include "ConvertHelper.h"
#include "KvConversionFlags.h"

TEST(KvPlanarRGB, EverySourceLandsAsTheSameColoursPartedIntoPlanes) {
    // Two pixels: the planes are R R, G G, B B.
    EXPECT_EQ(Convert(0x20002, 0x820002, {1, 2, 3, 4, 5, 6}, 2, 1), Bytes({1, 4, 2, 5, 3, 6}));
    EXPECT_EQ(Convert(0x20006, 0x820002, {3, 2, 1, 6, 5, 4}, 2, 1), Bytes({1, 4, 2, 5, 3, 6}))
        << "BGR source";
    EXPECT_EQ(Convert(0x10001, 0x820002, {7, 9}, 2, 1), Bytes({7, 9, 7, 9, 7, 9}));

    // A mosaic interpolates exactly as into RGB 24, then parts.
    const Bytes mosaic = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160};
    const uint32_t flags = KvConversion::BAYER_RGGB | KvConversion::INTERPOLATE;
    const Bytes rgb = Convert(0x20010, 0x20002, mosaic, 4, 4, flags);
    const Bytes planes = Convert(0x20010, 0x820002, mosaic, 4, 4, flags);
    ASSERT_EQ(planes.size(), rgb.size());
    for (size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(planes[i], rgb[3 * i]) << "red of pixel " << i;
        EXPECT_EQ(planes[16 + i], rgb[3 * i + 1]) << "green of pixel " << i;
        EXPECT_EQ(planes[32 + i], rgb[3 * i + 2]) << "blue of pixel " << i;
    }
}

TEST(KvPlanarRGB, IsADestinationWithoutRowPadding) {
    EXPECT_FALSE(KvPixelTypeFactory::HasConverter(0x820002, 0x20002));
    EXPECT_TRUE(KvPixelTypeFactory::HasConverter(0x820002, 0x820002));
    std::unique_ptr<KvPixelConverter> converter;
    ASSERT_EQ(KvPixelTypeFactory::CreateConverter(0x20002, 0x820002, converter), 0u);
    Bytes in(12), out(16);
    EXPECT_EQ(converter->Convert(in.data(), 6, out.data(), out.size(), 2, 1, 0, nullptr, 0, 8),
              18u);
}

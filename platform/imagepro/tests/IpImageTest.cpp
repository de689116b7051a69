// The host's image objects, line transform, surfaces and image files, as a
// driver uses them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>

#include "IpImage.h"
#include "IpImageFile.h"
#include "IpLineTransform.h"
#include "IpSurface.h"
#include "KvTiffFile.h"

TEST(IpImage, LinesAreAddressedOnlyWhileTheDataIsOpenAndWithinTheImage) {
    const int32_t image = IpImgCreate(5, 3, IpImageType::GRAY12, 0);
    ASSERT_GE(image, 0);
    EXPECT_EQ(IpImgInfo(image, IpImageInfo::SIZE, 0), 5 | (3 << 16));
    EXPECT_EQ(IpImgInfo(image, IpImageInfo::TYPE, 0), IpImageType::GRAY12);
    const IpImageAccess access = IpImgOpenData(image, IpImageAccessMode::READ_WRITE, 0);
    ASSERT_NE(access, 0);
    auto* first = static_cast<uint8_t*>(IpImgLineAddress(access, 0));
    auto* last = static_cast<uint8_t*>(IpImgLineAddress(access, 2));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(last - first, 2 * 10);
    EXPECT_EQ(IpImgLineAddress(access, 3), nullptr);
    EXPECT_EQ(IpImgLineAddress(access, -1), nullptr);
    EXPECT_EQ(IpImgCloseData(access), 0);
    EXPECT_EQ(IpImgLineAddress(access, 0), nullptr);

    // The image starts out unchanged. After IpImgInfo with CHANGED and 1, IpImgDescribe reports it
    // as changed.
    IpImageDescription description;
    ASSERT_TRUE(IpImgDescribe(image, description));
    EXPECT_FALSE(description.m_bChanged);
    EXPECT_EQ(IpImgInfo(image, IpImageInfo::CHANGED, 1), 0);
    ASSERT_TRUE(IpImgDescribe(image, description));
    EXPECT_TRUE(description.m_bChanged);

    // A freed handle is dead: a second free returns -1, and both info and open-data fail on it.
    EXPECT_EQ(IpImgFree(image), 0);
    EXPECT_EQ(IpImgFree(image), -1);
    EXPECT_EQ(IpImgInfo(image, IpImageInfo::SIZE, 0), -1);
    EXPECT_EQ(IpImgOpenData(image, IpImageAccessMode::READ, 0), 0);
}

// Zero width, 40000 lines, type code 2 and a nonzero last argument are each refused.
TEST(IpImage, ImagesBeyondTheHostsMemoryOrOfNoKnownShapeAreNotMade) {
    EXPECT_LT(IpImgCreate(0, 10, IpImageType::GRAY8, 0), 0);
    EXPECT_LT(IpImgCreate(10, 40000, IpImageType::GRAY8, 0), 0);
    EXPECT_LT(IpImgCreate(10, 10, 2, 0), 0);
    EXPECT_LT(IpImgCreate(10, 10, IpImageType::GRAY8, 1), 0);
    // With a 1000-byte limit, a 10x10 SUM32 image takes 400 bytes at 4 bytes a sample. A 20x20
    // GRAY16 image needs 800 more, 1200 in total, and is refused. It fits once the first image is
    // freed, so the limit counts live images only. Setting 0 afterwards restores no limit for the
    // other tests.
    IpImgSetMemoryLimit(1000);
    const int32_t fits = IpImgCreate(10, 10, IpImageType::SUM32, 0);  // 400 bytes
    EXPECT_GE(fits, 0);
    EXPECT_LT(IpImgCreate(20, 20, IpImageType::GRAY16, 0), 0);  // 800 more
    IpImgFree(fits);
    const int32_t now = IpImgCreate(20, 20, IpImageType::GRAY16, 0);
    EXPECT_GE(now, 0);
    IpImgFree(now);
    IpImgSetMemoryLimit(0);
}

// Each output byte is the truncated mean of a group of 2 pixels: (10 + 20) / 2 = 15. The seventh
// pixel, 99, has no partner and is dropped, so 7 pixels give 3 bytes.
TEST(IpLineTransform, LinesAreReducedToTheMeanGreyOfEachGroup) {
    const uint8_t grey[] = {10, 20, 30, 41, 50, 60, 99};
    uint8_t out[4] = {};
    EXPECT_EQ(IpXfmReduceLine(grey, IpImageType::GRAY8, 7, 2, out), 3);
    EXPECT_EQ(out[0], 15);
    EXPECT_EQ(out[1], 35);  // (30 + 41) / 2
    EXPECT_EQ(out[2], 55);

    // GRAY12 samples lose their low 4 bits before averaging: 0xA50 becomes 0xA5, 0x130 becomes
    // 0x13, and 4095 becomes 255.
    const uint16_t deep[] = {0xA50, 0x130, 4095, 4095};  // 12 bits in 16
    EXPECT_EQ(IpXfmReduceLine(deep, IpImageType::GRAY12, 4, 2, out), 2);
    EXPECT_EQ(out[0], (0xA5 + 0x13) / 2);
    EXPECT_EQ(out[1], 255);

    // An RGB24 pixel's grey is the mean of its three channels: (30, 60, 90) gives 60 and (0, 0, 3)
    // gives 1. The pair then averages to (60 + 1) / 2 = 30.
    const uint8_t rgb[] = {30, 60, 90, 0, 0, 3};
    EXPECT_EQ(IpXfmReduceLine(rgb, IpImageType::RGB24, 2, 2, out), 1);
    EXPECT_EQ(out[0], (60 + 1) / 2);

    // A group size of 0 and the SUM32 type are both refused with -1.
    EXPECT_EQ(IpXfmReduceLine(grey, IpImageType::GRAY8, 7, 0, out), -1);
    EXPECT_EQ(IpXfmReduceLine(grey, IpImageType::SUM32, 7, 2, out), -1);
}

// With IP_DIB_PAL_COLORS, each bitmap value picks an entry of m_Colors, which names a realized
// palette entry: value 1 draws entry 2 (blue) and value 2 draws entry 1 (red). Rows are 3 bytes
// padded to 4, so the 0xEE pad bytes are never drawn. m_Rgb holds 3 bytes a pixel, row after row,
// 6 pixels a row.
TEST(IpSurface, ABottomUpBitmapDrawsItsFirstStoredRowLastThroughTheRealizedPalette) {
    IpSurface surface(6, 4);
    IpPaletteEntry colours[3] = {{0, 0, 0}, {255, 0, 0}, {0, 0, 255}};
    IpPalette* palette = IpCreatePalette(colours, 3);
    ASSERT_NE(palette, nullptr);
    // A fresh surface has no earlier palette to hand back, and realizing maps all 3 entries.
    EXPECT_EQ(IpSelectPalette(&surface, palette), nullptr);
    EXPECT_EQ(IpRealizePalette(&surface), 3u);
    IpBitmapInfo info;
    info.m_nWidth = 3;
    info.m_nHeight = 2;  // bottom-up
    info.m_nColorsUsed = 3;
    info.m_Colors[0] = 0;
    info.m_Colors[1] = 2;  // value 1 draws palette entry 2 (blue)
    info.m_Colors[2] = 1;
    // Rows padded to 4 bytes; the stored first row is the picture's bottom row.
    const uint8_t bits[8] = {1, 1, 1, 0xEE, 2, 0, 2, 0xEE};
    EXPECT_EQ(IpSetDIBitsToDevice(&surface, 4, 2, 3, 2, bits, &info, IP_DIB_PAL_COLORS), 2);
    const auto pixel = [&](int x, int y) {
        const uint8_t* p = &surface.m_Rgb[(static_cast<size_t>(y) * 6 + x) * 3];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(pixel(4, 2), (std::array<int, 3>{255, 0, 0}));  // top row: stored second
    EXPECT_EQ(pixel(5, 2), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(pixel(4, 3), (std::array<int, 3>{0, 0, 255}));  // bottom row: stored first
    EXPECT_EQ(pixel(3, 3), (std::array<int, 3>{0, 0, 0}));    // left of the bitmap
    // Only bitmaps of palette indices are drawn.
    EXPECT_EQ(IpSetDIBitsToDevice(&surface, 0, 0, 3, 2, bits, &info, 0), 0);
    IpDeletePalette(palette);
}

TEST(IpImageFile, AFileAppearsOnlyOnceEveryLineIsWritten) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("ip-file-" + std::to_string(getpid()) + ".TIF"))
            .string();
    IpFileFormat format;
    std::strcpy(format.m_sModule, IP_TIFF_MODULE);
    format.m_nWidth = 3;
    format.m_nHeight = 2;
    format.m_nSamplesPerPixel = 1;
    format.m_nBitsPerSample = 16;
    format.m_nPages = 1;
    const uint16_t lines[2][3] = {{1, 2, 3}, {4000, 5, 65535}};

    IpFile* file = nullptr;
    ASSERT_EQ(IpFileOpenWrite(path.c_str(), &format, &file), 0);
    ASSERT_EQ(IpFileWriteLine(file, lines[0]), 0);
    EXPECT_NE(IpFileClose(file), 0);
    EXPECT_FALSE(std::filesystem::exists(path));

    ASSERT_EQ(IpFileOpenWrite(path.c_str(), &format, &file), 0);
    ASSERT_EQ(IpFileWriteLine(file, lines[0]), 0);
    ASSERT_EQ(IpFileWriteLine(file, lines[1]), 0);
    EXPECT_NE(IpFileWriteLine(file, lines[1]), 0);
    ASSERT_EQ(IpFileClose(file), 0);
    KvTiffImage image;
    std::vector<uint8_t> data;
    std::string error;
    ASSERT_EQ(KvReadTiff(path, image, data, error), KvCode::OK) << error;
    EXPECT_EQ(image.m_nWidth, 3u);
    EXPECT_EQ(image.m_nHeight, 2u);
    EXPECT_EQ(image.m_nBitsPerSample, 16);
    ASSERT_EQ(data.size(), sizeof lines);
    EXPECT_EQ(std::memcmp(data.data(), lines, sizeof lines), 0);
    std::filesystem::remove(path);

    // 12 bits a sample, and any module other than IP_TIFF_MODULE, are refused at open.
    format.m_nBitsPerSample = 12;
    EXPECT_NE(IpFileOpenWrite(path.c_str(), &format, &file), 0);
    format.m_nBitsPerSample = 8;
    std::strcpy(format.m_sModule, "IFFBMP32.DLL");
    EXPECT_NE(IpFileOpenWrite(path.c_str(), &format, &file), 0);
}

/*
 * Tests how KvImageBuffer writes frames to files, as Windows bitmaps and as raw bytes, and how its
 * capacity follows the pixel type. It also checks that the high memory manager refuses to start
 * without its driver. File tests run in a fixture that gives each test its own temporary directory
 * and removes it afterwards. Written files are read back whole and their little-endian header
 * fields are decoded by small helpers. CheckHeaders validates both bitmap headers and returns
 * where the pixels begin, so each test can compare the bottom-up, 4-byte-padded rows byte by byte.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "KvHighMemoryManager.h"
#include "KvImageBuffer.h"
#include "KvPixelType.h"

namespace {

// Opening at the end makes tellg give the size. A failed open gives -1, which is clamped to 0, so
// the result is an empty vector.
std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// Little-endian. The top byte is cast first because b[at + 3] promotes to int, and shifting a
// value of 128 or more left by 24 would overflow a signed int.
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint32_t Get16(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8;
}

class KvImageFiles : public ::testing::Test {
protected:
    // The directory name joins the run's random seed and the current test's name, so each test
    // writes into its own directory.
    void SetUp() override {
        m_Dir = std::filesystem::temp_directory_path() /
                ("kvcam-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                 "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_Dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_Dir); }

    std::filesystem::path m_Dir;
};

// Checks the two headers and answers where the pixels start: right after
// the headers (and the palette of grey ones), or `gap` bytes later.
size_t CheckHeaders(const std::vector<uint8_t>& file, uint32_t width, uint32_t height,
                    uint32_t bits, size_t stride, size_t gap = 0) {
    // 54 bytes are the 14-byte file header plus the 40-byte info header. An 8-bit image adds 256
    // palette entries of 4 bytes (1024). Grey 3 x 2 with no gap: 54 + 1024 = 1078.
    const size_t offset = 54 + (bits == 8 ? 1024 : 0) + gap;
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(Get32(file, 2), file.size());
    EXPECT_EQ(Get32(file, 10), offset);
    EXPECT_EQ(Get32(file, 14), 40u);
    EXPECT_EQ(Get32(file, 18), width);
    EXPECT_EQ(Get32(file, 22), height);  // positive: bottom-up
    EXPECT_EQ(Get16(file, 26), 1u);
    EXPECT_EQ(Get16(file, 28), bits);
    EXPECT_EQ(Get32(file, 30), 0u);
    // The image-size field is the padded stride times the height, e.g. 4 * 2 = 8 for a 3-wide grey
    // image.
    EXPECT_EQ(Get32(file, 34), stride * height);
    EXPECT_EQ(file.size(), offset + stride * height);
    return offset;
}

TEST_F(KvImageFiles, GreyBitmapHasAPaletteAndPaddedBottomUpRows) {
    // 3 x 2 grey: rows of 3 bytes padded to 4.
    const std::vector<uint8_t> pixels{10, 20, 30, 40, 50, 60};
    const auto path = (m_Dir / "grey.bmp").string();
    ASSERT_EQ(KvImageBuffer::SaveBitmap(path, pixels.data(), pixels.size(), 3, 2, KvPixelID::GRAY8),
              KvCode::OK);
    const auto file = ReadFile(path);
    // 1078 bytes of headers and palette plus two rows of 4 bytes.
    ASSERT_EQ(file.size(), 54u + 1024 + 8);
    const size_t offset = CheckHeaders(file, 3, 2, 8, 4);
    // Offset 46 is the info header's count of colours used.
    EXPECT_EQ(Get32(file, 46), 256u);
    for (uint32_t i = 0; i < 256; ++i) {
        // Entry i is grey i in blue, green and red, with a zero fourth byte.
        ASSERT_EQ(Get32(file, 54 + 4 * i), i | i << 8 | i << 16) << i;
    }
    const std::vector<uint8_t> body(file.begin() + static_cast<std::ptrdiff_t>(offset), file.end());
    // The bottom source row (40, 50, 60) comes first, and each row gets one zero byte of padding.
    EXPECT_EQ(body, (std::vector<uint8_t>{40, 50, 60, 0, 10, 20, 30, 0}));
}

TEST_F(KvImageFiles, ColourBitmapsAre24Or32BitsInBlueGreenRedOrder) {
    // 3 x 2 RGB: rows of 9 bytes padded to 12.
    const std::vector<uint8_t> rgb{1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    const auto path24 = (m_Dir / "rgb.bmp").string();
    ASSERT_EQ(KvImageBuffer::SaveBitmap(path24, rgb.data(), rgb.size(), 3, 2, KvPixelID::RGB24),
              KvCode::OK);
    auto file = ReadFile(path24);
    ASSERT_EQ(file.size(), 54u + 24);
    size_t offset = CheckHeaders(file, 3, 2, 24, 12);
    // Each pixel's bytes are reversed, and the bottom row comes first: source pixel 11, 12, 13 is
    // written as 13, 12, 11.
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + static_cast<std::ptrdiff_t>(offset), file.end()),
              (std::vector<uint8_t>{13, 12, 11, 16, 15, 14, 19, 18, 17, 0, 0, 0,  //
                                    3,  2,  1,  6,  5,  4,  9,  8,  7,  0, 0, 0}));

    // 32 bits need no padding.
    const std::vector<uint8_t> bgr32{1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255};
    const auto path32 = (m_Dir / "bgr32.bmp").string();
    // BGR32 is already in file order, so only the row order changes. Three rows of one 4-byte
    // pixel are written last row first.
    ASSERT_EQ(KvImageBuffer::SaveBitmap(path32, bgr32.data(), bgr32.size(), 1, 3, KvPixelID::BGR32),
              KvCode::OK);
    file = ReadFile(path32);
    offset = CheckHeaders(file, 1, 3, 32, 4);
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + static_cast<std::ptrdiff_t>(offset), file.end()),
              (std::vector<uint8_t>{7, 8, 9, 255, 4, 5, 6, 255, 1, 2, 3, 255}));
}

// A bitmap larger than the buffer a file is written through: every row in
// its place, bottom row first, each padded, across the buffer's refills. A
// large file ends on a whole disk block, its pixels behind a gap of zeros.
TEST_F(KvImageFiles, ALargeBitmapKeepsEveryRowInOrder) {
    // 1026 % 4 = 2, so each row is padded to a stride of 1028.
    constexpr uint32_t WIDTH = 1026;  // rows padded by 2
    constexpr uint32_t HEIGHT = 5000;
    std::vector<uint8_t> pixels(size_t{WIDTH} * HEIGHT);
    for (size_t i = 0; i < pixels.size(); ++i) {
        // The pattern does not repeat with the row length, so a row written in the wrong place
        // would not compare equal.
        pixels[i] = static_cast<uint8_t>(i * 7 + i / 251);
    }
    const auto path = (m_Dir / "large.bmp").string();
    ASSERT_EQ(KvImageBuffer::SaveBitmap(path, pixels.data(), pixels.size(), WIDTH, HEIGHT,
                                        KvPixelID::GRAY8),
              KvCode::OK);
    const auto file = ReadFile(path);
    const size_t pixelBytes = size_t{WIDTH + 2} * HEIGHT;
    // 1078 + 1028 * 5000 = 5141078, which is 598 past a 4096 boundary. The gap is 3498, and the
    // file ends at 5144576 = 1256 * 4096.
    const size_t gap = 4096 - (54 + 1024 + pixelBytes) % 4096;
    ASSERT_EQ(file.size(), 54 + 1024 + gap + pixelBytes);
    ASSERT_EQ(file.size() % 4096, 0u);
    const size_t offset = CheckHeaders(file, WIDTH, HEIGHT, 8, WIDTH + 2, gap);
    // The gap between the palette and the pixels must be all zeros.
    EXPECT_TRUE(std::all_of(file.begin() + 54 + 1024,
                            file.begin() + static_cast<std::ptrdiff_t>(offset),
                            [](uint8_t b) { return b == 0; }));
    for (uint32_t y = 0; y < HEIGHT; ++y) {
        // Source row y sits at file row HEIGHT - 1 - y, because the file is bottom-up.
        const auto row = file.begin() +
                         static_cast<std::ptrdiff_t>(offset + size_t{WIDTH + 2} * (HEIGHT - 1 - y));
        ASSERT_TRUE(std::equal(row, row + WIDTH, pixels.begin() + size_t{WIDTH} * y))
            << "row " << y;
        ASSERT_EQ(row[WIDTH], 0) << "padding of row " << y;
        ASSERT_EQ(row[WIDTH + 1], 0) << "padding of row " << y;
    }
}

TEST_F(KvImageFiles, BadInputIsRefusedAndNothingIsWritten) {
    const std::vector<uint8_t> pixels(6, 1);
    const auto path = (m_Dir / "bad.bmp").string();
    struct Case {
        const char* what;
        size_t size;
        uint32_t width;
        uint64_t type;
        KvResult code;
    };
    // 5 bytes are fewer than the 3 * 2 that are needed. A width of 0 and pixel type 0x7777 are
    // refused as arguments.
    for (const Case& c : {Case{"short data", 5, 3, KvPixelID::GRAY8, KvCode::BUFFER_TOO_SMALL},
                          Case{"zero width", 6, 0, KvPixelID::GRAY8, KvCode::INVALID_ARGUMENT},
                          Case{"unknown type", 6, 3, 0x7777, KvCode::INVALID_ARGUMENT}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(KvImageBuffer::SaveBitmap(path, pixels.data(), c.size, c.width, 2, c.type),
                  c.code);
        // Each refusal must leave no file behind, not even an empty one.
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    // The parent directory "none" does not exist, so the file cannot be opened.
    EXPECT_EQ(KvImageBuffer::SaveBitmap((m_Dir / "none" / "x.bmp").string(), pixels.data(), 6, 3, 2,
                                        KvPixelID::GRAY8),
              KvCode::CANNOT_CREATE);
}

TEST_F(KvImageFiles, RawKeepsTheBytes) {
    const std::vector<uint8_t> bytes{0, 1, 2, 255, 0};
    const auto path = (m_Dir / "frame.raw").string();
    ASSERT_EQ(KvImageBuffer::SaveRaw(path, bytes.data(), bytes.size()), KvCode::OK);
    EXPECT_EQ(ReadFile(path), bytes);
    // Null data with a nonzero size is refused.
    EXPECT_EQ(KvImageBuffer::SaveRaw(path, nullptr, 4), KvCode::INVALID_ARGUMENT);

    // Frames of several write buffers and a part block, from memory aligned
    // to disk blocks or not, over a longer file of the same name.
    constexpr size_t SIZE = (size_t{5} << 20) + 123;
    // Two blocks are added, then the sum is rounded down to a 4096 multiple as aligned_alloc
    // expects: 5251072 bytes. That leaves room for SIZE bytes read from offset 1.
    constexpr size_t ALLOCATED = (SIZE + 2 * 4096) & ~size_t{4095};
    std::unique_ptr<uint8_t, decltype(&std::free)> memory(
        static_cast<uint8_t*>(std::aligned_alloc(4096, ALLOCATED)), &std::free);
    for (size_t i = 0; i < ALLOCATED; ++i) {
        memory.get()[i] = static_cast<uint8_t>(i * 13 + i / 4093);
    }
    // An older file 5000 bytes longer is put in place first. Reading back exactly SIZE bytes then
    // shows that SaveRaw truncates it.
    std::ofstream(path, std::ios::binary) << std::string(SIZE + 5000, 'x');
    // Start 0 is aligned to a 4096-byte block; start 1 is not.
    for (const size_t start : {size_t{0}, size_t{1}}) {
        SCOPED_TRACE(start);
        const uint8_t* frame = memory.get() + start;
        ASSERT_EQ(KvImageBuffer::SaveRaw(path, frame, SIZE), KvCode::OK);
        EXPECT_TRUE(ReadFile(path) == std::vector<uint8_t>(frame, frame + SIZE));
    }
}

TEST(KvImageBuffer, CapacityFollowsThePixelType) {
    KvImageBuffer buffer(1, 1, KvPixelID::GRAY8);
    EXPECT_EQ(buffer.GetBufferSize(), 1u);
    ASSERT_EQ(buffer.SetCapacity(5, 3, KvPixelID::RGB24), KvCode::OK);
    // 5 * 3 pixels of 3 bytes each gives 45.
    EXPECT_EQ(buffer.GetBufferSize(), 45u);
    EXPECT_EQ(buffer.SetCapacity(5, 3, 0x7777), KvCode::INVALID_ARGUMENT);
    EXPECT_EQ(buffer.SetCapacity(0, 3, KvPixelID::GRAY8), KvCode::INVALID_ARGUMENT);
    // A refused format leaves the old one.
    EXPECT_EQ(buffer.GetPixelType(), KvPixelID::RGB24);
    EXPECT_EQ(buffer.GetBufferSize(), 45u);
}

TEST(KvHighMemoryManager, StartFailsWithoutItsDriver) {
    KvHighMemoryManager manager(0, 1, true);
    EXPECT_EQ(manager.GetMaxBufferCount(), 2u);
    // NOT_SUPPORTED is what the test expects where the manager's driver is absent. After that the
    // manager is not valid and allocates nothing.
    EXPECT_EQ(manager.Start(), KvCode::NOT_SUPPORTED);
    EXPECT_FALSE(manager.IsValid());
    EXPECT_EQ(manager.Allocate(16), nullptr);
    EXPECT_EQ(KvHighMemoryManager(5, 4, true).Start(), KvCode::INVALID_ARGUMENT);
}

}  // namespace

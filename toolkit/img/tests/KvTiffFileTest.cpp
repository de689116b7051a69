#include "KvTiffFile.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

class KvTiffFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Folder = fs::temp_directory_path() /
                   ("kvtiff-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                    "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_Folder);
    }
    void TearDown() override { fs::remove_all(m_Folder); }
    std::string Path(const char* name) const { return (m_Folder / name).string(); }

    fs::path m_Folder;
};

// Every byte differs from its neighbours, so a swapped row, channel or byte shows.
std::vector<uint8_t> Pattern(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
    }
    return bytes;
}

// Writes, builds and reads a small grey file, printing each error; 0 when
// each call refused as a machine without TIFF support must and nothing was
// written.
int WriteEncodeAndRead(const fs::path& folder) {
    const std::vector<uint8_t> frame(16);
    const KvTiffImage grey{4, 4, 1, 8, 0};
    const std::string written = (folder / "f.tif").string();
    std::string error;
    std::vector<uint8_t> bytes;
    KvTiffImage read;
    bool refused = KvWriteTiff(written, grey, frame.data(), error) == KvCode::NOT_SUPPORTED &&
                   !fs::exists(written);
    std::fprintf(stderr, "%s\n", error.c_str());
    refused = refused && KvEncodeTiff(grey, frame.data(), bytes, error) == KvCode::NOT_SUPPORTED &&
              bytes.empty();
    std::fprintf(stderr, "%s\n", error.c_str());
    refused = refused && KvReadTiff((folder / "libtiff.so.6").string(), read, bytes, error) ==
                             KvCode::NOT_SUPPORTED;
    std::fprintf(stderr, "%s\n", error.c_str());
    return refused ? 0 : 1;
}

}  // namespace

TEST_F(KvTiffFileTest, EveryShapeComesBackAsWritten) {
    struct Shape {
        uint16_t samples, bits;
    };
    for (const Shape shape : {Shape{1, 8}, Shape{1, 16}, Shape{3, 8}, Shape{3, 16}}) {
        SCOPED_TRACE(std::to_string(shape.samples) + " samples of " + std::to_string(shape.bits));
        KvTiffImage image;
        image.m_nWidth = 13;
        image.m_nHeight = 5;
        image.m_nSamplesPerPixel = shape.samples;
        image.m_nBitsPerSample = shape.bits;
        // Rows padded in the caller's buffer: only the pixels reach the file.
        image.m_nStride = image.RowBytes() + 3;
        std::vector<uint8_t> frame = Pattern(image.m_nStride * image.m_nHeight);
        std::string error;
        ASSERT_EQ(KvWriteTiff(Path("f.tif"), image, frame.data(), error), 0u) << error;

        KvTiffImage read;
        std::vector<uint8_t> pixels;
        ASSERT_EQ(KvReadTiff(Path("f.tif"), read, pixels, error), 0u) << error;
        EXPECT_EQ(read.m_nWidth, 13u);
        EXPECT_EQ(read.m_nHeight, 5u);
        EXPECT_EQ(read.m_nSamplesPerPixel, shape.samples);
        EXPECT_EQ(read.m_nBitsPerSample, shape.bits);
        ASSERT_EQ(pixels.size(), image.RowBytes() * 5);
        for (uint32_t y = 0; y < 5; ++y) {
            EXPECT_TRUE(std::equal(pixels.begin() + y * image.RowBytes(),
                                   pixels.begin() + (y + 1) * image.RowBytes(),
                                   frame.begin() + y * image.m_nStride))
                << "row " << y;
        }
        // The same file built in memory, byte for byte.
        std::vector<uint8_t> encoded;
        ASSERT_EQ(KvEncodeTiff(image, frame.data(), encoded, error), 0u) << error;
        std::ifstream file(Path("f.tif"), std::ios::binary);
        const std::vector<uint8_t> written((std::istreambuf_iterator<char>(file)),
                                           std::istreambuf_iterator<char>());
        EXPECT_EQ(encoded, written);
    }
}

TEST_F(KvTiffFileTest, RefusesWhatItCannotWriteOrRead) {
    std::string error;
    const std::vector<uint8_t> frame(64);
    KvTiffImage twoChannels{4, 4, 2, 8, 0};
    EXPECT_EQ(KvWriteTiff(Path("a.tif"), twoChannels, frame.data(), error),
              KvCode::INVALID_ARGUMENT);
    EXPECT_FALSE(fs::exists(Path("a.tif")));

    KvTiffImage grey{4, 4, 1, 8, 0};
    EXPECT_EQ(KvWriteTiff(Path("missing/folder/a.tif"), grey, frame.data(), error),
              KvCode::CANNOT_CREATE);
    EXPECT_NE(error.find("missing/folder/a.tif"), std::string::npos) << error;

    KvTiffImage read;
    std::vector<uint8_t> pixels;
    EXPECT_EQ(KvReadTiff(Path("none.tif"), read, pixels, error), KvCode::NOT_FOUND);
}

TEST_F(KvTiffFileTest, ACutOrForeignFileIsRefusedWithLibtiffsWordsPassedToTheCaller) {
    KvTiffImage grey{64, 64, 1, 8, 0};
    std::vector<uint8_t> frame = Pattern(64 * 64);
    std::string error;
    ASSERT_EQ(KvWriteTiff(Path("whole.tif"), grey, frame.data(), error), 0u) << error;
    // A cut at the pixel data keeps the header but loses the directory.
    fs::copy_file(Path("whole.tif"), Path("cut.tif"));
    fs::resize_file(Path("cut.tif"), 2000);
    std::ofstream(Path("text.tif")) << "not an image at all";

    for (const char* name : {"cut.tif", "text.tif"}) {
        SCOPED_TRACE(name);
        std::vector<std::string> errors;
        KvTiffImage read;
        std::vector<uint8_t> pixels;
        error.clear();
        EXPECT_EQ(KvReadTiff(Path(name), read, pixels, error,
                             [&](bool isError, const std::string& text) {
                                 if (isError)
                                     errors.push_back(text);
                             }),
                  KvCode::WRONG_TYPE);
        EXPECT_FALSE(errors.empty());
        EXPECT_NE(error.find(name), std::string::npos) << error;
        EXPECT_TRUE(pixels.empty());
    }
}

// libtiff is opened on the first file. Where it cannot be opened (a broken
// file in its place) or is some other library, every call refuses with
// words saying so; nothing is written. Each case runs in a fresh process
// started with the folder first on the library path.
TEST(KvTiffFileDeathTest, WithoutAUsableLibtiffEveryCallSaysSo) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path folder =
        fs::temp_directory_path() / ("kvtiff-missing-" + std::to_string(::getpid()));
    struct Case {
        const char* m_pStandIn;  // what lies where libtiff is looked for
        const char* m_pSays;
    };
    // A library that surely is no libtiff: the one under test.
    Dl_info ours{};
    ASSERT_NE(::dladdr(reinterpret_cast<void*>(&KvWriteTiff), &ours), 0);
    for (const Case& c : {Case{"", "libtiff.so.6 cannot be loaded"},
                          Case{ours.dli_fname, "libtiff.so.6 lacks TIFF"}}) {
        SCOPED_TRACE(c.m_pSays);
        fs::remove_all(folder);
        fs::create_directories(folder);
        if (*c.m_pStandIn) {
            fs::create_symlink(c.m_pStandIn, folder / "libtiff.so.6");
        } else {
            std::ofstream(folder / "libtiff.so.6") << "no library";
        }
        ::setenv("LD_LIBRARY_PATH", folder.c_str(), 1);
        EXPECT_EXIT(std::exit(WriteEncodeAndRead(folder)), ::testing::ExitedWithCode(0),
                    std::string("(TIFF files cannot be read or written on this machine: ") +
                        c.m_pSays + "[^\n]*\n){3}");
        ::unsetenv("LD_LIBRARY_PATH");
    }
    fs::remove_all(folder);
}

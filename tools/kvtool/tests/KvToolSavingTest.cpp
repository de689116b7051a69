// kvtool grab --format against kvsim's Kovra camera: frames saved as TIFF,
// raw files and AVI movies read back by libtiff and FFmpeg's programs, and
// the runs that must refuse without replacing anything.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "KvTiffFile.h"
#include "SimChildProcess.h"

using namespace std::chrono_literals;

namespace {

constexpr uint32_t W = 100;  // the window the runs set
constexpr uint32_t H = 480;

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// Runs kvtool with its error output joined to what it prints.
std::string Kvtool(const std::vector<std::string>& argv, int& status) {
    std::string command = "exec";
    for (const std::string& arg : argv) {
        command += " '" + arg + "'";
    }
    return SimRunProgram({"/bin/sh", "-c", command + " 2>&1"}, status, std::chrono::seconds(60));
}

std::vector<std::string> Grab(const std::string& address, const std::vector<std::string>& extra) {
    std::vector<std::string> argv = {KVTOOL_PATH,
                                     "--address",
                                     address,
                                     "grab",
                                     "--camera",
                                     "--set",
                                     "Test Mode=1",
                                     "--set",
                                     "Horizontal Window Position Left=11",
                                     "--set",
                                     "Horizontal Window Position Right=110",
                                     "--set",
                                     "Horizontal Window Mode=1"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return argv;
}

// Test mode 1 draws every line as a ramp along x that moves with the frame.
bool RowIsRamp(const uint8_t* row, uint64_t id) {
    for (uint32_t x = 0; x < W; ++x) {
        if (row[x] != ((x + id) & 0xFF)) {
            return false;
        }
    }
    return true;
}

class KvtoolSaving : public ::testing::Test {
protected:
    void SetUp() override {
        m_Folder =
            std::filesystem::temp_directory_path() / ("kvtool-saving-" + std::to_string(getpid()));
        std::filesystem::remove_all(m_Folder);
        ASSERT_TRUE(m_Kvsim.Start({KVSIM_PATH, "--address", m_sAddress, "--model", "VKR-Q1"}));
        ASSERT_TRUE(m_Kvsim.WaitForOutput("serving", 10s));
    }
    void TearDown() override {
        m_Kvsim.Kill(SIGINT);
        std::filesystem::remove_all(m_Folder);
    }
    std::filesystem::path m_Folder;
    SimChildProcess m_Kvsim;
    // Each test its own camera: the tests run side by side.
    static std::string AddressOfThisTest() {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        return name.rfind("Tiff", 0) == 0     ? "127.0.151.6"
               : name.rfind("AMovie", 0) == 0 ? "127.0.151.7"
                                              : "127.0.151.8";
    }
    std::string m_sAddress = AddressOfThisTest();
};

}  // namespace

// TIFF and raw files of the frames the camera sent, named by image id; a
// run into a folder holding files under its ids stops at the first name
// taken and leaves the earlier files as they were.
TEST_F(KvtoolSaving, TiffAndRawFilesHoldTheFramesAndAreNeverReplaced) {
    for (const char* format : {"tiff", "raw"}) {
        SCOPED_TRACE(format);
        const std::filesystem::path folder = m_Folder / format;
        int status = -1;
        const std::string out = Kvtool(
            Grab(m_sAddress, {"--count", "3", "--format", format, "--output", folder}), status);
        ASSERT_EQ(status, 0) << out;
        size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const uint64_t id = std::stoul(entry.path().stem().string());
            EXPECT_EQ(entry.path().filename().string().size(), 8 + 4u) << "%08u.ext";
            std::vector<uint8_t> frame;
            if (std::string(format) == "tiff") {
                KvTiffImage image;
                std::string error;
                ASSERT_EQ(KvReadTiff(entry.path().string(), image, frame, error), KvCode::OK)
                    << error;
                EXPECT_EQ(image.m_nWidth, W);
                EXPECT_EQ(image.m_nHeight, H);
                EXPECT_EQ(image.m_nBitsPerSample, 8);
            } else {
                frame = ReadFile(entry.path());
            }
            ASSERT_EQ(frame.size(), size_t{W} * H);
            EXPECT_TRUE(RowIsRamp(frame.data() + W * 100, id)) << entry.path();
            ++files;
        }
        EXPECT_EQ(files, 3u);

        // Files of earlier runs under every id the next run can give its
        // images: it stops at the first and leaves them all as they were.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
        for (uint32_t id = 0; id < 2000; ++id) {
            char name[32];
            std::snprintf(name, sizeof name, "%08u.%s", id,
                          format == std::string("raw") ? "raw" : "tif");
            std::ofstream(folder / name) << "kept";
        }
        const std::string again = Kvtool(
            Grab(m_sAddress, {"--count", "3", "--format", format, "--output", folder}), status);
        EXPECT_EQ(status, 1) << again;
        EXPECT_NE(again.find("exists already"), std::string::npos) << again;
        size_t kept = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            kept += ReadFile(entry.path()) == std::vector<uint8_t>{'k', 'e', 'p', 't'};
        }
        EXPECT_EQ(kept, 2000u);
    }
}

// A movie of N frames that ffprobe reports with N frames of the camera's
// size, and that decodes back to consecutive camera frames exactly (the
// lossless compressor). An existing movie is refused.
TEST_F(KvtoolSaving, AMovieOfTheCamerasFrames) {
    const std::filesystem::path movie = m_Folder / "run.avi";
    int status = -1;
    const std::string out = Kvtool(
        Grab(m_sAddress, {"--count", "5", "--format", "avi", "--codec", "ffv1", "--output", movie}),
        status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(SimShellOutput("ffprobe -v error -count_frames -show_entries "
                         "stream=codec_name,width,height,nb_read_frames -of default=nw=1 '" +
                         movie.string() + "'"),
              "codec_name=ffv1\nwidth=100\nheight=480\nnb_read_frames=5\n");
    const std::string decoded =
        SimShellOutput("ffmpeg -v error -i '" + movie.string() + "' -f rawvideo -pix_fmt gray -");
    ASSERT_EQ(decoded.size(), 5u * W * H);
    const auto* frames = reinterpret_cast<const uint8_t*>(decoded.data());
    // Each decoded frame is a camera frame, later than the one before.
    int previous = -1;
    for (uint64_t i = 0; i < 5; ++i) {
        int id = 0;
        while (id < 256 && !RowIsRamp(frames + i * W * H + W * 100, static_cast<uint64_t>(id))) {
            ++id;
        }
        EXPECT_LT(id, 256) << "frame " << i << " is no camera frame";
        EXPECT_NE(id, previous) << "frame " << i << " repeats the one before";
        previous = id;
    }

    const std::vector<uint8_t> before = ReadFile(movie);
    const std::string again = Kvtool(
        Grab(m_sAddress, {"--count", "2", "--format", "avi", "--codec", "ffv1", "--output", movie}),
        status);
    EXPECT_NE(status, 0);
    EXPECT_NE(again.find("exists already"), std::string::npos) << again;
    EXPECT_EQ(ReadFile(movie), before);
}

// Options and places a grab refuses before it touches the camera.
TEST_F(KvtoolSaving, RefusalsSayWhy) {
    struct Case {
        std::vector<std::string> m_Args;
        const char* m_pSays;
    };
    const std::string movie = (m_Folder / "m.avi").string();
    for (const Case& c :
         {Case{{"--format", "avi", "--output", movie}, "You must select a valid codec"},
          Case{{"--format", "avi", "--codec", "nosuch", "--output", movie}, "Unknown codec nosuch"},
          Case{{"--format", "gif", "--output", movie}, "--format takes bmp, tiff, raw or avi"},
          Case{{"--codec", "ffv1", "--output", m_Folder.string()}, "--codec needs --format avi"},
          Case{{"--format", "raw", "--output", "/proc"}, "Cannot write into the folder"}}) {
        int status = -1;
        std::vector<std::string> argv = {KVTOOL_PATH, "--address", m_sAddress, "grab",
                                         "--camera",  "--count",   "1"};
        argv.insert(argv.end(), c.m_Args.begin(), c.m_Args.end());
        const std::string out = Kvtool(argv, status);
        EXPECT_NE(status, 0) << out;
        EXPECT_NE(out.find(c.m_pSays), std::string::npos) << c.m_pSays << ": " << out;
    }
}

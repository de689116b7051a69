// kvtool grab and gev grab as processes against kvsim's plain camera.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "SimChildProcess.h"
#include "SimTestPattern.h"

using namespace std::chrono_literals;

namespace {

uint32_t Little32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t{b[at + 3]} << 24);
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

std::string ImageName(uint32_t id) {
    char name[32];
    std::snprintf(name, sizeof name, "%08u.bmp", id);
    return name;
}

// A width x height 8-bit bitmap (stored bottom-up; width a multiple of 4, so
// rows are not padded) holding the camera's frame id; answers the pixels that
// differ.
size_t CheckMono8Bitmap(const std::filesystem::path& path, uint32_t id, size_t width = 640,
                        size_t height = 480) {
    const std::vector<uint8_t> bmp = ReadFile(path);
    EXPECT_GT(bmp.size(), 54u) << path;
    if (bmp.size() <= 54) {
        return SIZE_MAX;
    }
    EXPECT_EQ(Little32(bmp, 18), width);
    EXPECT_EQ(Little32(bmp, 22), height);
    const size_t pixels = Little32(bmp, 10);
    EXPECT_EQ(bmp.size(), pixels + width * height);
    if (bmp.size() != pixels + width * height) {
        return SIZE_MAX;
    }
    size_t wrong = 0;
    for (size_t y = 0; y < height; ++y) {
        for (size_t x = 0; x < width; ++x) {
            wrong += bmp[pixels + (height - 1 - y) * width + x] !=
                     SimPatternByte(id, y * width + x);
        }
    }
    return wrong;
}

struct TempFolder {
    explicit TempFolder(const std::string& name)
        : m_Path(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()))) {
        std::filesystem::remove_all(m_Path);
    }
    ~TempFolder() { std::filesystem::remove_all(m_Path); }
    std::filesystem::path m_Path;
};

}  // namespace

TEST(KvtoolGrab, SavesEveryImageAsABitmapOfWhatTheCameraSentAndReportsTheRates) {
    SimChildProcess kvsim;
    ASSERT_TRUE(kvsim.Start({KVSIM_PATH, "--address", "127.0.0.145", "--gige", "--drop", "2"}));
    ASSERT_TRUE(kvsim.WaitForOutput("serving", 10s));
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kvtool-grab-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);

    int status = -1;
    const std::string out = SimRunProgram(
        {KVTOOL_PATH, "--address", "127.0.0.145", "grab", "--count", "3", "--output", folder},
        status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("Images: 3 received, 3 good, 0 bad, 3 saved"), std::string::npos) << out;
    EXPECT_NE(out.find("Frame rate: "), std::string::npos);
    EXPECT_NE(out.find("Bandwidth: "), std::string::npos);
    EXPECT_NE(out.find(" lost, "), std::string::npos);

    // The default format: 640 x 480 Mono8.
    for (uint32_t id = 1; id <= 3; ++id) {
        EXPECT_EQ(CheckMono8Bitmap(folder / ImageName(id), id), 0u)
            << "differs from the camera's frame " << id;
    }
    std::filesystem::remove_all(folder);

    SimRunProgram({KVTOOL_PATH, "--address", "127.0.0.145", "grab", "--count", "3"}, status);
    EXPECT_EQ(status, 1) << "no output folder";
    SimRunProgram(
        {KVTOOL_PATH, "--address", "127.0.0.145", "grab", "--count", "0", "--output", folder},
        status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(kvsim.Kill(SIGINT), 0);
}

// Through a camera object of the camera registry against kvsim's ZE Redeze:
// the camera's console settings show in the saved images.
TEST(KvtoolGrab, ThroughACameraObjectSavesWhatTheKovraCameraSent) {
    const std::string address = "127.0.0.228";
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kvtool-camgrab-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    int status = -1;
    {
        SimChildProcess kvsim;
        ASSERT_TRUE(kvsim.Start({KVSIM_PATH, "--address", address, "--model", "VKR-Q1"}));
        ASSERT_TRUE(kvsim.WaitForOutput("serving", 10s));
        // The kind is identified, the settings go to the camera through the
        // camera object, and the images show them.
        const std::string out = SimRunProgram(
            {KVTOOL_PATH, "--address", address, "grab", "--camera", "--set", "Test Mode=1", "--set",
             "Horizontal Window Position Left=11", "--set", "Horizontal Window Position Right=110",
             "--set", "Horizontal Window Mode=1", "--count", "3", "--output", folder},
            status);
        EXPECT_EQ(status, 0) << out;
        EXPECT_NE(out.find("Camera: VKR-Q1 (it answers \"VKR-Q1-GE-1M\")"), std::string::npos)
            << out;
        EXPECT_NE(out.find("Images: 3 received, 0 bad"), std::string::npos) << out;
        EXPECT_NE(out.find("Frame rate: "), std::string::npos);
        EXPECT_NE(out.find("Packets: "), std::string::npos);

        // Test pattern 1: every line a ramp along x that moves with the frame,
        // in an 8-bit grey bitmap named after the image id.
        size_t images = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const size_t id = std::stoul(entry.path().stem().string());
            const std::vector<uint8_t> bmp = ReadFile(entry.path());
            ASSERT_GT(bmp.size(), 54u);
            ASSERT_EQ(Little32(bmp, 18), 100u);
            ASSERT_EQ(Little32(bmp, 22), 480u);
            const size_t pixels = Little32(bmp, 10);
            ASSERT_EQ(bmp.size(), pixels + 100 * 480);
            for (size_t x = 0; x < 100; ++x) {
                ASSERT_EQ(bmp[pixels + 100 * 100 + x], (x + id) & 0xFF) << entry.path();
            }
            ++images;
        }
        EXPECT_EQ(images, 3u);

        SimRunProgram({KVTOOL_PATH, "--address", address, "grab", "--camera", "--set",
                       "Test Mode=7", "--output", folder},
                      status);
        EXPECT_EQ(status, 1) << "a value the camera object refuses";
        SimRunProgram({KVTOOL_PATH, "--address", address, "grab", "--camera", "--type", "VKR-XX",
                       "--output", folder},
                      status);
        EXPECT_EQ(status, 1) << "an unknown camera kind";
        EXPECT_EQ(kvsim.Kill(SIGINT), 0);
    }
    std::filesystem::remove_all(folder);

    // A colour camera's mosaic is saved as a 24-bit RGB bitmap.
    SimChildProcess kvsim;
    ASSERT_TRUE(kvsim.Start({KVSIM_PATH, "--address", address, "--model", "VKR-Q2", "--color"}));
    ASSERT_TRUE(kvsim.WaitForOutput("serving", 10s));
    const std::string out = SimRunProgram({KVTOOL_PATH, "--address", address, "grab", "--camera",
                                           "--type", "VKR-Q2", "--count", "2", "--output", folder},
                                          status);
    EXPECT_EQ(status, 0) << out;
    const std::vector<uint8_t> bmp = ReadFile(folder / "00000001.bmp");
    ASSERT_GT(bmp.size(), 54u) << out;
    EXPECT_EQ(bmp[28], 24) << "bits per pixel";
    EXPECT_EQ(bmp.size(), Little32(bmp, 10) + 640 * 480 * 3);
    // Interpolated colour, not the mosaic's samples shown as grey: the scene's
    // bars (80 columns each in the top 180 lines: white, yellow, cyan, green,
    // magenta, red, blue, black) come out in their colours.
    const bool bars[8][3] = {{1, 1, 1}, {1, 1, 0}, {0, 1, 1}, {0, 1, 0},
                             {1, 0, 1}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}};
    for (size_t k = 0; k < 8; ++k) {
        // Line 90 of the bottom-up rows of blue, green, red.
        const uint8_t* p = bmp.data() + Little32(bmp, 10) + ((479 - 90) * 640 + 40 + 80 * k) * 3;
        const int rgb[3] = {p[2], p[1], p[0]};
        for (int c = 0; c < 3; ++c) {
            for (int d = 0; d < 3; ++d) {
                if (bars[k][c] && !bars[k][d]) {
                    EXPECT_GT(rgb[c], rgb[d]) << "bar " << k << ", channels " << c << " " << d;
                } else if (bars[k][c] == bars[k][d]) {
                    EXPECT_EQ(rgb[c], rgb[d]) << "bar " << k << ", channels " << c << " " << d;
                }
            }
        }
    }
    EXPECT_EQ(kvsim.Kill(SIGINT), 0);
    std::filesystem::remove_all(folder);
}

TEST(KvtoolGevGrab, SavesTheWorkersImagesAsBitmapsOfTheCamerasFramesAndReportsTheRates) {
    SimChildProcess kvsim;
    ASSERT_TRUE(kvsim.Start({KVSIM_PATH, "--address", "127.0.0.30", "--gige"}));
    ASSERT_TRUE(kvsim.WaitForOutput("serving", 10s));
    TempFolder folder("kvtool-gev-grab");
    const auto kvtool = [](std::vector<std::string> command, int& status) {
        command.insert(command.begin(), {KVTOOL_PATH, "--address", "127.0.0.30", "gev"});
        return SimRunProgram(command, status);
    };

    int status = -1;
    std::string out = kvtool({"grab", "--count", "5", "--output", folder.m_Path}, status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("Images: 5 received, 5 good, 0 bad, 5 saved"), std::string::npos) << out;
    EXPECT_NE(out.find("Frame rate: "), std::string::npos);
    EXPECT_NE(out.find("Bandwidth: "), std::string::npos);
    EXPECT_NE(out.find("(640x480, pixel format 0x01080001, 307200 bytes)"), std::string::npos);
    EXPECT_NE(out.find("Packets: "), std::string::npos);
    EXPECT_NE(out.find(" late), 0 foreign, packet size "), std::string::npos) << out;
    // The worker's run starts with the camera's first frame.
    for (uint32_t id = 1; id <= 5; ++id) {
        EXPECT_EQ(CheckMono8Bitmap(folder.m_Path / ImageName(id), id), 0u)
            << "differs from the camera's frame " << id;
    }

    // A Bayer format becomes a 24-bit colour bitmap in which every pixel
    // keeps its own colour sample (bottom-up, blue green red).
    kvtool({"set", "PixelFormat", "BayerRG8"}, status);
    ASSERT_EQ(status, 0);
    std::filesystem::remove_all(folder.m_Path);
    out = kvtool({"grab", "--count", "2", "--output", folder.m_Path}, status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("pixel format 0x01080009"), std::string::npos) << out;
    // The camera's frame ids go on from the first run.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.m_Path)) {
        ++files;
        const uint32_t id =
            static_cast<uint32_t>(std::stoul(entry.path().stem().string().substr(6)));
        const std::vector<uint8_t> bmp = ReadFile(entry.path());
        ASSERT_GT(bmp.size(), 54u) << id;
        EXPECT_EQ(bmp[28], 24) << "bits per pixel";
        const size_t pixels = Little32(bmp, 10);
        ASSERT_EQ(bmp.size(), pixels + 640 * 480 * 3);
        size_t wrong = 0;
        for (size_t y = 0; y < 480; ++y) {
            for (size_t x = 0; x < 640; ++x) {
                // RGGB: red on even rows and columns, blue on odd ones.
                const size_t colour = (y % 2 == 0 && x % 2 == 0) ? 2 : (y % 2 && x % 2) ? 0 : 1;
                wrong += bmp[pixels + (479 - y) * 640 * 3 + x * 3 + colour] !=
                         SimPatternByte(id, y * 640 + x);
            }
        }
        EXPECT_EQ(wrong, 0u) << "frame " << id;
    }
    EXPECT_EQ(files, 2u);

    // Option errors.
    kvtool({"grab", "--count", "3"}, status);
    EXPECT_EQ(status, 1) << "no output folder";
    kvtool({"grab", "--count", "0", "--output", folder.m_Path}, status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(kvsim.Kill(SIGINT), 0);
}

// A camera of the sensor size asked for: kvsim --sensor 4096x3072 streams whole
// 4K frames once the image is set to the sensor, and refuses sizes its
// registers could not take.
TEST(KvtoolGevGrab, ASensorOfFourThousandColumnsGivesWholeFrames) {
    int status = -1;
    SimRunProgram({KVSIM_PATH, "--gige", "--sensor", "4100x3072"}, status);
    EXPECT_EQ(status, 2) << "a width off its increment";

    // A slow line, so that a receiver on a busy machine keeps up with the
    // 8400 packets of each frame.
    SimChildProcess kvsim;
    ASSERT_TRUE(kvsim.Start({KVSIM_PATH, "--address", "127.0.166.3", "--gige", "--sensor",
                             "4096x3072", "--link-rate", "250"}));
    ASSERT_TRUE(kvsim.WaitForOutput("serving", 10s));
    TempFolder folder("kvtool-gev-grab-4k");
    const auto kvtool = [&status](std::vector<std::string> command) {
        command.insert(command.begin(), {KVTOOL_PATH, "--address", "127.0.166.3", "gev"});
        return SimRunProgram(command, status);
    };
    kvtool({"set", "Width", "4096"});
    ASSERT_EQ(status, 0);
    kvtool({"set", "Height", "3072"});
    ASSERT_EQ(status, 0);
    kvtool({"set", "AcquisitionFrameRate", "1"});
    ASSERT_EQ(status, 0);
    std::string out = kvtool({"set", "Width", "4112"});
    EXPECT_NE(status, 0) << "wider than the sensor: " << out;

    out = kvtool({"grab", "--count", "2", "--output", folder.m_Path});
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("(4096x3072, pixel format 0x01080001, 12582912 bytes)"), std::string::npos)
        << out;
    for (uint32_t id = 1; id <= 2; ++id) {
        EXPECT_EQ(CheckMono8Bitmap(folder.m_Path / ImageName(id), id, 4096, 3072), 0u)
            << "differs from the camera's frame " << id;
    }
    EXPECT_EQ(kvsim.Kill(SIGINT), 0);
}

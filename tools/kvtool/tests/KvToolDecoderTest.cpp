// kvtool with the analog cameras behind kvsim's decoder capture modules
// (127.0.18.22 and 127.0.18.23): the kind named by the module, parameters
// listed, read and set, and frames grabbed and saved.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "KvToolKvsim.h"
#include "SimChildProcess.h"

namespace {

// Through sh, exec replaces the shell with kvtool ($0 is KVTOOL_PATH, $@ the rest), and 2>&1 folds
// stderr into the captured output. That is where the error messages checked below appear.
std::string Kvtool(const std::string& address, const std::vector<std::string>& words, int& status) {
    std::vector<std::string> argv = {"sh",        "-c",        "exec \"$0\" \"$@\" 2>&1",
                                     KVTOOL_PATH, "--address", address};
    argv.insert(argv.end(), words.begin(), words.end());
    return SimRunProgram(argv, status);
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

TEST(KvtoolDecoder, TheDecoderCameraIsListedReadAndSet) {
    // With --decoder, kvsim serves an analog decoder module. The listing names the kind, then
    // prints each parameter as "name = value  [min .. max]  type".
    Kvsim sim("127.0.18.22", {"--decoder", "tvp5145"});
    int status = -1;
    std::string out = Kvtool("127.0.18.22", {"camera", "list"}, status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_TRUE(Has(out, "Identified camera kind Video Decoder - TVP5145\n")) << out;
    EXPECT_TRUE(Has(out, "\nvideo_source = 0  [0 .. 255]  uint8\n")) << out;
    EXPECT_TRUE(Has(out, "\ncolor_killer_treshold = -18  [-128 .. 127]  int8\n")) << out;
    EXPECT_TRUE(Has(out, "\nWidth = 720  ")) << out;

    // --type names the kind outright, while the next call leaves kvtool to identify it from the
    // module.
    out = Kvtool("127.0.18.22",
                 {"camera", "--type", "Video Decoder - TVP5145", "set", "video_mode", "1"}, status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_TRUE(Has(out, "Result 0 (Success)\nvideo_mode = 1\n")) << out;
    out = Kvtool("127.0.18.22", {"camera", "set", "video_source", "24"}, status);
    // 24 fits the listed uint8 range [0 .. 255], yet the camera only takes 0 to 23, so the set
    // fails with status 1 and the camera's message.
    EXPECT_EQ(status, 1) << out;
    EXPECT_TRUE(Has(out, "Invalid video source, must be between 0 and 23.")) << out;
    // The raw register access is no parameter of the camera, yet it answers it.
    out = Kvtool("127.0.18.22", {"camera", "set", "tvp5145_register", "0x0C55"}, status);
    EXPECT_EQ(status, 0) << out;
    out = Kvtool("127.0.18.22", {"camera", "get", "no such thing"}, status);
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(Has(out, "The camera has no parameter \"no such thing\"")) << out;
    out = Kvtool("127.0.18.22", {"camera", "read-back"}, status);
    EXPECT_EQ(status, 1);
    // read-back is refused with status 1 for a decoder camera.
    EXPECT_TRUE(Has(out, "camera read-back needs a Kovra camera")) << out;
}

TEST(KvtoolDecoder, FramesOfTheDecoderCameraAreGrabbedAndSaved) {
    Kvsim sim("127.0.18.23", {"--decoder", "saa7115"});
    char folder[] = "/tmp/kvtool-decoder-XXXXXX";
    // mkdtemp fills in the XXXXXX of folder in place and returns null when it can't make the
    // directory.
    ASSERT_NE(mkdtemp(folder), nullptr);
    int status = -1;
    const std::string out =
        Kvtool("127.0.18.23",
               {"grab", "--camera", "--type", "Video Decoder - SAA 7115", "--count", "2",
                "--output", folder, "--set", "Pixel Type=0x240001", "--set", "brightness=150"},
               status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_TRUE(Has(out, "Images: 2 received, 0 bad")) << out;
    // The camera reports 720x576 frames in pixel format 0x0210001F after the --set of "Pixel
    // Type".
    EXPECT_TRUE(Has(out, "(720x576, pixel format 0x0210001F)")) << out;
    size_t bitmaps = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // 24-bit rows of 720 pixels, 576 of them, where the header says.
        EXPECT_EQ(entry.path().extension(), ".bmp");
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> header(54);
        in.read(reinterpret_cast<char*>(header.data()), 54);
        // Reads the little-endian 32-bit header field at a byte offset.
        const auto field = [&](size_t at) {
            return uint32_t{header[at]} | uint32_t{header[at + 1]} << 8 |
                   uint32_t{header[at + 2]} << 16 | uint32_t{header[at + 3]} << 24;
        };
        EXPECT_EQ(field(18), 720u);
        EXPECT_EQ(field(22), 576u);
        EXPECT_EQ(field(28) & 0xFFFF, 24u);
        EXPECT_GE(field(10), 54u);
        // A row is 720 * 3 = 2160 bytes, a multiple of 4, so there is no row padding. The file is
        // the pixel offset plus 2160 * 576 = 1,244,160 bytes.
        EXPECT_EQ(std::filesystem::file_size(entry.path()), field(10) + 720 * 3 * 576);
        ++bitmaps;
    }
    EXPECT_EQ(bitmaps, 2u);
    std::filesystem::remove_all(folder);
}

// Movies of a saving run, read back by FFmpeg's own command-line programs:
// ffprobe for what the file says, ffmpeg to decode the frames.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "KvVideoCompressor.h"
#include "SavingTestFrames.h"
#include "SavingThread.h"

using namespace SavingTest;

namespace {

constexpr uint32_t W = 32;
constexpr uint32_t H = 24;
constexpr uint64_t NS_PER_FRAME = 40000000;  // 25 frames a second

std::string Run(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return out;
    }
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) {
        out.append(chunk, n);
    }
    pclose(pipe);
    return out;
}

std::string Probe(const std::string& path) {
    return Run(
        "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
        "stream=codec_name,width,height,r_frame_rate,nb_read_frames -of default=nw=1 '" +
        path + "'");
}

std::vector<uint8_t> Decode(const std::string& path) {
    const std::string out = Run("ffmpeg -v error -i '" + path + "' -f rawvideo -pix_fmt bgra -");
    return std::vector<uint8_t>(out.begin(), out.end());
}

// A smooth grey picture that moves from frame to frame.
std::vector<uint8_t> GreyFrame(uint32_t frame) {
    std::vector<uint8_t> bytes(W * H);
    for (uint32_t y = 0; y < H; ++y) {
        for (uint32_t x = 0; x < W; ++x) {
            bytes[y * W + x] = static_cast<uint8_t>(x * 3 + y * 2 + frame * 9 + 20);
        }
    }
    return bytes;
}

}  // namespace

// A fixed run of N grey frames into a movie of each compressor: ffprobe
// finds N frames of the frames' size at the rate of their timestamps (not
// the rate estimated at the start), and the frames decode back: exactly for
// the lossless compressors, closely for Motion JPEG.
TEST(Movie, FixedRunMakesAMovieOfItsFrames) {
    constexpr uint32_t N = 6;
    const std::vector<KvVideoCodec> codecs = KvAvailableVideoCodecs();
    ASSERT_GE(codecs.size(), 3u);  // uncompressed, Motion JPEG and a lossless one at least
    for (const KvVideoCodec& codec : codecs) {
        SCOPED_TRACE(codec.m_sName);
        TempFolder folder;
        const std::string path = (folder.Path() / "movie.avi").string();
        KvImageBuffer queue(W, H, KvPixelID::GRAY8, N + 1);
        for (uint32_t i = 0; i < N; ++i) {
            Produce(queue, GreyFrame(i), 100 + i, 5000000000ull + i * NS_PER_FRAME);
        }
        KvVideoCompressor movie;
        movie.SetCodec({codec.m_sName, 90});
        ASSERT_EQ(movie.Start(path, W, H, 4, 10.0), KvCode::OK) << movie.GetInfoString().str();
        KvSavingRun run;
        run.m_eFormat = KvSavingFormat::Movie;
        run.m_sLocation = path;
        run.m_nCount = N;
        {
            SavingThread thread(queue, {W, H, KvPixelID::GRAY8, 0, nullptr}, run, &movie);
            thread.Wait();
            ASSERT_EQ(thread.GetResult().m_nCode, KvCode::OK) << thread.GetResult().m_sError;
            EXPECT_EQ(thread.GetResult().m_nSaved, N);
        }
        movie.Stop();
        EXPECT_EQ(Probe(path), "codec_name=" + codec.m_sName +
                                   "\nwidth=32\nheight=24\nr_frame_rate=25/1\nnb_read_frames=6\n");
        const std::vector<uint8_t> decoded = Decode(path);
        ASSERT_EQ(decoded.size(), size_t(N) * W * H * 4);
        uint64_t difference = 0;
        for (uint32_t i = 0; i < N; ++i) {
            const std::vector<uint8_t> grey = GreyFrame(i);
            for (size_t p = 0; p < grey.size(); ++p) {
                for (int channel = 0; channel < 3; ++channel) {
                    difference += std::abs(int(decoded[(i * W * H + p) * 4 + channel]) - grey[p]);
                }
            }
        }
        if (codec.m_bLossless) {
            EXPECT_EQ(difference, 0u);
        } else {
            EXPECT_LT(double(difference) / (N * W * H * 3), 3.0);
        }
    }
}

// Frames that carry no time span (a single frame, or all stamped alike)
// keep the rate the movie started with instead of an absurd one.
TEST(Movie, FramesWithoutATimeSpanKeepTheStartRate) {
    TempFolder folder;
    const std::string path = (folder.Path() / "same.avi").string();
    KvVideoCompressor movie;
    movie.SetCodec({"rawvideo"});
    ASSERT_EQ(movie.Start(path, W, H, 4, 12.5), KvCode::OK);
    const std::vector<uint8_t> frame(W * H * 4, 0x40);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(movie.AddFrame(frame.data(), 777), KvCode::OK);
    }
    movie.Stop();
    EXPECT_EQ(movie.GetWrittenRate(), 12500u);
    EXPECT_NE(Probe(path).find("r_frame_rate=25/2\nnb_read_frames=3"), std::string::npos)
        << Probe(path);
}

// A movie is never written over an existing file, and a start without a
// compressor says so; both with the compressor's own texts.
TEST(Movie, StartRefusesWithTheCompressorsTexts) {
    TempFolder folder;
    const std::string path = (folder.Path() / "earlier.avi").string();
    {
        FILE* file = std::fopen(path.c_str(), "wb");
        std::fputs("earlier movie", file);
        std::fclose(file);
    }
    KvVideoCompressor movie;
    EXPECT_EQ(movie.GetCodecName(), "");
    EXPECT_EQ(movie.Start((folder.Path() / "new.avi").string(), W, H, 4, 25), KvCode::EXCEPTION);
    EXPECT_EQ(movie.GetInfoString().str(), "Cannot find a suitable compressor!");
    movie.SetCodec({"rawvideo"});
    EXPECT_EQ(movie.GetCodecName(), "Full Frames (Uncompressed)");
    EXPECT_EQ(movie.Start(path, W, H, 4, 25), KvCode::NOT_FOUND);
    EXPECT_EQ(movie.GetInfoString().str(), "Cannot open movie file for writing!");
    const std::vector<uint8_t> kept = ReadFile(path);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "earlier movie");
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "new.avi"));
}

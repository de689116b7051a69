// Saving runs of frame files, read back by readers of their own (libtiff,
// Qt's image reader), and the runs that must stop without losing or
// replacing anything.

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>
#include <QImage>

#include <memory>

#include "KvConversionFlags.h"
#include "KvFrameWriter.h"
#include "KvPixelTypeFactory.h"
#include "SavingTestFrames.h"
#include "SavingThread.h"

using namespace SavingTest;

namespace {

constexpr uint32_t W = 24;
constexpr uint32_t H = 10;

struct Frames {
    KvFrameFormat m_Format;
    std::unique_ptr<KvImageBuffer> m_pQueue;
    std::vector<std::vector<uint8_t>> m_Bytes;
};

// A fixed run's worth of frames with the ids first, first + 1 ...
Frames MakeFrames(uint64_t pixelType, uint32_t flags, uint32_t count, uint32_t first = 7) {
    Frames frames;
    frames.m_Format = {W, H, pixelType, flags, nullptr};
    frames.m_pQueue = std::make_unique<KvImageBuffer>(W, H, pixelType, count + 1);
    const size_t size = KvPixelType::FromID(pixelType).GetBufferSizeFor(W, H);
    for (uint32_t i = 0; i < count; ++i) {
        frames.m_Bytes.push_back(Pattern(size, i));
        Produce(*frames.m_pQueue, frames.m_Bytes.back(), first + i, 1000 * (first + i));
    }
    return frames;
}

KvSavingResult RunFixed(Frames& frames, KvSavingFormat format, const std::string& folder,
                        uint32_t count) {
    KvSavingRun run;
    run.m_eFormat = format;
    run.m_sLocation = folder;
    run.m_nCount = count;
    SavingThread thread(*frames.m_pQueue, frames.m_Format, run, nullptr);
    thread.Wait();
    return thread.GetResult();
}

// The display's conversion of a frame to 8-bit RGB.
std::vector<uint8_t> AsShown(const KvFrameFormat& format, const std::vector<uint8_t>& bytes,
                             uint32_t extraFlags = 0) {
    std::unique_ptr<KvPixelConverter> converter;
    EXPECT_EQ(KvPixelTypeFactory::CreateConverter(format.m_nPixelType, KvPixelID::RGB24, converter),
              KvCode::OK);
    std::vector<uint8_t> rgb(size_t(W) * H * 3);
    EXPECT_EQ(converter->Convert(bytes.data(), bytes.size(), rgb.data(), rgb.size(), W, H,
                                 format.m_nConversionFlags | extraFlags),
              KvCode::OK);
    return rgb;
}

std::vector<uint8_t> ReadBitmapAsRgb(const std::string& path) {
    QImage image;
    EXPECT_TRUE(image.load(QString::fromStdString(path), "BMP")) << path;
    image = image.convertToFormat(QImage::Format_RGB888);
    EXPECT_EQ(image.width(), int(W));
    EXPECT_EQ(image.height(), int(H));
    std::vector<uint8_t> rgb;
    for (int y = 0; y < image.height(); ++y) {
        const uint8_t* row = image.constScanLine(y);
        rgb.insert(rgb.end(), row, row + image.width() * 3);
    }
    return rgb;
}

std::vector<uint8_t> ReadTiff(const std::string& path, uint16_t& samples, uint16_t& bits) {
    std::vector<uint8_t> data;
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    EXPECT_NE(tiff, nullptr) << path;
    if (tiff == nullptr) {
        return data;
    }
    uint32_t width = 0, height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    EXPECT_EQ(width, W);
    EXPECT_EQ(height, H);
    const tmsize_t row = TIFFScanlineSize(tiff);
    data.resize(size_t(row) * height);
    for (uint32_t y = 0; y < height; ++y) {
        TIFFReadScanline(tiff, data.data() + y * row, y);
    }
    TIFFClose(tiff);
    return data;
}

std::vector<uint8_t> Gray8AsRgb(const std::vector<uint8_t>& grey) {
    std::vector<uint8_t> rgb;
    for (uint8_t value : grey) {
        rgb.insert(rgb.end(), {value, value, value});
    }
    return rgb;
}

}  // namespace

// Every frame of a fixed run lands in its own file named by its image id,
// and reads back as the frame (colour as the display converts it).
TEST(FrameFiles, FixedRunReadsBackFrameForFrame) {
    constexpr uint32_t N = 3;
    const uint32_t bayer = KvConversion::BAYER_RGGB | KvConversion::INTERPOLATE;
    struct Case {
        KvSavingFormat m_eFormat;
        uint64_t m_nType;
        uint32_t m_nFlags;
        const char* m_pExtension;
    };
    for (const Case& c : {Case{KvSavingFormat::Raw, KvPixelID::GRAY12_PACKED, 0, "raw"},
                          Case{KvSavingFormat::Bmp, KvPixelID::GRAY8, 0, "bmp"},
                          Case{KvSavingFormat::Bmp, KvPixelID::BAYER8, bayer, "bmp"},
                          Case{KvSavingFormat::Tiff, KvPixelID::GRAY8, 0, "tif"},
                          Case{KvSavingFormat::Tiff, KvPixelID::BAYER8, bayer, "tif"}}) {
        SCOPED_TRACE(c.m_pExtension + std::string(" of ") +
                     KvPixelType::FromID(c.m_nType).GetName());
        TempFolder folder;
        Frames frames = MakeFrames(c.m_nType, c.m_nFlags, N);
        const KvSavingResult result = RunFixed(frames, c.m_eFormat, folder.Str(), N);
        ASSERT_EQ(result.m_nCode, KvCode::OK) << result.m_sError;
        EXPECT_EQ(result.m_nSaved, N);
        std::vector<std::string> expected;
        for (uint32_t i = 0; i < N; ++i) {
            expected.push_back("0000000" + std::to_string(7 + i) + "." + c.m_pExtension);
        }
        ASSERT_EQ(FileNames(folder.Path()), expected);
        for (uint32_t i = 0; i < N; ++i) {
            const std::string path = (folder.Path() / expected[i]).string();
            const std::vector<uint8_t>& frame = frames.m_Bytes[i];
            const bool colour = c.m_nType == KvPixelID::BAYER8;
            if (c.m_eFormat == KvSavingFormat::Raw) {
                EXPECT_EQ(ReadFile(path), frame);
            } else if (c.m_eFormat == KvSavingFormat::Bmp) {
                EXPECT_EQ(ReadBitmapAsRgb(path),
                          colour ? AsShown(frames.m_Format, frame) : Gray8AsRgb(frame));
            } else {
                uint16_t samples = 0, bits = 0;
                const std::vector<uint8_t> data = ReadTiff(path, samples, bits);
                EXPECT_EQ(samples, colour ? 3 : 1);
                EXPECT_EQ(bits, 8);
                EXPECT_EQ(data, colour ? AsShown(frames.m_Format, frame, KvConversion::INTERPOLATE)
                                       : frame);
            }
        }
    }
}

// The writer lets a frame go before the disk takes it (the saving worker
// then gives the grabber its buffer back): the frame's memory may be
// overwritten from that call on, and the file still holds the frame.
TEST(FrameFiles, FrameMemoryIsFreeOnceTheWriterSaysSo) {
    for (KvSavingFormat format : {KvSavingFormat::Raw, KvSavingFormat::Bmp, KvSavingFormat::Tiff}) {
        SCOPED_TRACE(static_cast<int>(format));
        TempFolder folder;
        const KvFrameFormat frames{W, H, KvPixelID::GRAY8, 0, nullptr};
        KvFrameWriter writer(format, folder.Str(), frames, true, nullptr, nullptr);
        std::string error;
        ASSERT_EQ(writer.Prepare(error), KvCode::OK) << error;
        const std::vector<uint8_t> frame = Pattern(size_t{W} * H, 3);
        std::vector<uint8_t> memory = frame;
        int calls = 0;
        ASSERT_EQ(writer.Write(memory.data(), memory.size(), 5, 0, error,
                               [&] {
                                   ++calls;
                                   std::fill(memory.begin(), memory.end(), uint8_t{0xA5});
                               }),
                  KvCode::OK)
            << error;
        EXPECT_EQ(calls, 1);
        const std::string path = KvSavedFramePath(folder.Str(), 5, format);
        if (format == KvSavingFormat::Raw) {
            EXPECT_EQ(ReadFile(path), frame);
        } else if (format == KvSavingFormat::Bmp) {
            EXPECT_EQ(ReadBitmapAsRgb(path), Gray8AsRgb(frame));
        } else {
            uint16_t samples = 0, bits = 0;
            EXPECT_EQ(ReadTiff(path, samples, bits), frame);
        }
    }
}

// A frame whose file exists already ends the run with a clear message: the
// old file stays as it was, the frames before it are saved, nothing half
// written is left.
TEST(FrameFiles, ExistingFileIsNeverReplaced) {
    for (KvSavingFormat format : {KvSavingFormat::Raw, KvSavingFormat::Bmp, KvSavingFormat::Tiff}) {
        TempFolder folder;
        const std::string taken = KvSavedFramePath(folder.Str(), 8, format);
        {
            FILE* file = std::fopen(taken.c_str(), "wb");
            std::fputs("earlier run", file);
            std::fclose(file);
        }
        Frames frames = MakeFrames(KvPixelID::GRAY8, 0, 3);
        const KvSavingResult result = RunFixed(frames, format, folder.Str(), 3);
        EXPECT_EQ(result.m_nCode, KvCode::CANNOT_CREATE);
        EXPECT_NE(result.m_sError.find("exists already"), std::string::npos) << result.m_sError;
        EXPECT_EQ(result.m_nSaved, 1u);
        const std::vector<uint8_t> kept = ReadFile(taken);
        EXPECT_EQ(std::string(kept.begin(), kept.end()), "earlier run");
        EXPECT_EQ(FileNames(folder.Path()).size(), 2u);  // the first frame and the old file
    }
}

// Locations a run must refuse before it starts.
TEST(FrameFiles, LocationsThatCannotTakeTheFilesAreRefused) {
    TempFolder folder;
    const std::string movie = (folder.Path() / "old.avi").string();
    std::fclose(std::fopen(movie.c_str(), "wb"));
    struct Case {
        KvSavingFormat m_eFormat;
        std::string m_sLocation;
        KvResult m_nCode;
        const char* m_pSays;
    };
    for (const Case& c : {
             Case{KvSavingFormat::Bmp, folder.Str(), KvCode::OK, ""},
             Case{KvSavingFormat::Bmp, folder.Str() + "/missing", KvCode::NOT_FOUND,
                  "does not exist"},
             Case{KvSavingFormat::Raw, "/proc", KvCode::CANNOT_CREATE, "Cannot write into"},
             Case{KvSavingFormat::Movie, (folder.Path() / "new.avi").string(), KvCode::OK, ""},
             Case{KvSavingFormat::Movie, movie, KvCode::CANNOT_CREATE, "exists already"},
             Case{KvSavingFormat::Movie, folder.Str() + "/", KvCode::INVALID_ARGUMENT,
                  "names no file"},
             Case{KvSavingFormat::Movie, folder.Str() + "/no/m.avi", KvCode::NOT_FOUND,
                  "does not exist"},
             Case{KvSavingFormat::Movie, folder.Str() + "/" + std::string(300, 'm'),
                  KvCode::INVALID_ARGUMENT, "too long"},
         }) {
        std::string error;
        EXPECT_EQ(KvCheckSavingLocation(c.m_eFormat, c.m_sLocation, error), c.m_nCode)
            << c.m_sLocation.substr(0, 80);
        EXPECT_NE(error.find(c.m_pSays), std::string::npos) << error;
    }
}

// A disk that fills during a run: the run ends with the system's reason, the
// frames saved before stay whole, and no cut file is left. The disk is a
// small memory file system of a private mount namespace, so the test needs
// the right to make one.
TEST(FrameFiles, FullDiskEndsTheRunAndKeepsWhatWasSaved) {
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(report[0]);
        TempFolder folder;
        std::string verdict;
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", folder.Str().c_str(), "tmpfs", 0, "size=64k") != 0) {
            verdict = "skip";
        } else {
            Frames frames;
            frames.m_Format = {128, 64, KvPixelID::GRAY8, 0, nullptr};  // 8 KiB frames
            frames.m_pQueue = std::make_unique<KvImageBuffer>(128, 64, KvPixelID::GRAY8, 20);
            for (uint32_t i = 0; i < 16; ++i) {
                frames.m_Bytes.push_back(Pattern(128 * 64, i));
                Produce(*frames.m_pQueue, frames.m_Bytes.back(), i + 1, i);
            }
            KvSavingRun run;
            run.m_eFormat = KvSavingFormat::Raw;
            run.m_sLocation = folder.Str();
            run.m_nCount = 16;
            SavingThread thread(*frames.m_pQueue, frames.m_Format, run, nullptr);
            thread.Wait();
            const KvSavingResult result = thread.GetResult();
            bool whole = true;
            const std::vector<std::string> names = FileNames(folder.Path());
            for (uint32_t i = 0; i < result.m_nSaved; ++i) {
                whole = whole && ReadFile(KvSavedFramePath(folder.Str(), i + 1, run.m_eFormat)) ==
                                     frames.m_Bytes[i];
            }
            verdict = std::to_string(result.m_nCode) + "|" + std::to_string(result.m_nSaved) + "|" +
                      std::to_string(names.size()) + "|" + (whole ? "whole" : "cut") + "|" +
                      result.m_sError;
            umount(folder.Str().c_str());
        }
        (void)!write(report[1], verdict.data(), verdict.size());
        close(report[1]);
        _exit(0);
    }
    close(report[1]);
    std::string verdict;
    char chunk[512];
    for (ssize_t n; (n = read(report[0], chunk, sizeof chunk)) > 0;) {
        verdict.append(chunk, size_t(n));
    }
    close(report[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (verdict == "skip") {
        GTEST_SKIP() << "no right to mount a memory file system here";
    }
    // code | saved | files in the folder | saved files whole | message
    const std::string prefix = std::to_string(KvCode::CANNOT_OPEN) + "|";
    ASSERT_EQ(verdict.rfind(prefix, 0), 0u) << verdict;
    const size_t savedAt = prefix.size();
    const uint32_t saved = std::stoul(verdict.substr(savedAt));
    EXPECT_GT(saved, 0u) << verdict;
    EXPECT_LT(saved, 16u) << verdict;
    EXPECT_NE(verdict.find("|" + std::to_string(saved) + "|" + std::to_string(saved) + "|whole|"),
              std::string::npos)
        << verdict;
    EXPECT_NE(verdict.find("No space left on device"), std::string::npos) << verdict;
}

// A continuous run takes every frame that comes and ends only when stopped.
TEST(FrameFiles, ContinuousRunEndsOnlyWhenStopped) {
    TempFolder folder;
    Frames frames = MakeFrames(KvPixelID::GRAY8, 0, 2);
    KvSavingRun run;
    run.m_eFormat = KvSavingFormat::Raw;
    run.m_sLocation = folder.Str();
    run.m_bFixed = false;
    run.m_nCount = 1;  // means nothing to a continuous run
    SavingThread thread(*frames.m_pQueue, frames.m_Format, run, nullptr);
    const auto waitForFiles = [&](size_t count) {
        for (int i = 0; i < 3000 && FileNames(folder.Path()).size() < count; ++i) {
            usleep(1000);
        }
        return FileNames(folder.Path()).size();
    };
    EXPECT_EQ(waitForFiles(2), 2u);
    // A pause with nothing to save: longer than any single wait of the
    // worker, so a worker that gave up on an empty queue would be gone.
    usleep(700000);
    EXPECT_TRUE(thread.IsRunning());
    Produce(*frames.m_pQueue, Pattern(W * H, 9), 42, 0);
    EXPECT_EQ(waitForFiles(3), 3u);
    EXPECT_TRUE(thread.IsRunning());
    thread.StopThread();
    thread.Wait();
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.GetResult().m_nCode, KvCode::OK);
    EXPECT_EQ(thread.GetResult().m_nSaved, 3u);
}

// Pixel conversion throughput: the same frames through our converters,
// through OpenCV's cvtColor and through memcpy of the destination's bytes,
// each reported as destination bytes per second so the ratios can be read
// side by side. Before the timings it prints whether OpenCV's result equals
// ours, over the whole frame and without its one-pixel border.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <string>
#include <vector>

#include "KvConversionFlags.h"
#include "KvPixelTypeFactory.h"

namespace {

constexpr uint32_t kWidth = 1920;
constexpr uint32_t kHeight = 1200;

using OpenCvConvert = std::function<void(const cv::Mat& source, cv::Mat& destination)>;

struct Case {
    const char* name;
    uint64_t from;
    uint64_t to;
    uint32_t flags;
    int sourceCvType;      // how OpenCV sees the source frame, -1 when it has no equivalent
    OpenCvConvert opencv;  // empty when OpenCV has no equivalent
};

// The code is captured by value, so the returned function outlives the call that made it.
OpenCvConvert Cvt(int code) {
    return [code](const cv::Mat& s, cv::Mat& d) { cv::cvtColor(s, d, code); };
}

// convertTo scales and saturates to 8 bits; with factor 1/16 a sample of 4000 becomes 250.
OpenCvConvert Scale(double factor) {
    return [factor](const cv::Mat& s, cv::Mat& d) { s.convertTo(d, CV_8U, factor); };
}

const uint32_t kRggb = KvConversion::BAYER_RGGB | KvConversion::INTERPOLATE;

// A case with sourceCvType -1 and an empty function gets only the ours and memcpy benchmarks and
// no agreement line.
const Case kCases[] = {
    {"Bayer8_RGGB_to_RGB24", 0x20010, 0x20002, kRggb, CV_8UC1, Cvt(cv::COLOR_BayerRGGB2RGB)},
    {"Bayer8_RGGB_to_BGR32", 0x20010, 0x20007, kRggb, CV_8UC1, Cvt(cv::COLOR_BayerRGGB2BGRA)},
    {"Bayer12Packed_to_RGB24", 0x420012, 0x20002, kRggb, -1, {}},
    {"Bayer10Packed_to_RGB24", 0x420011, 0x20002, kRggb, -1, {}},
    {"Bayer12_to_RGB24", 0x20012, 0x20002, kRggb, -1, {}},
    {"Bayer12_to_RGB48", 0x20012, 0x120004, kRggb, -1, {}},
    {"Gray8_to_RGB24", 0x10001, 0x20002, 0, CV_8UC1, Cvt(cv::COLOR_GRAY2RGB)},
    {"Gray8_to_BGR32", 0x10001, 0x20007, 0, CV_8UC1, Cvt(cv::COLOR_GRAY2BGRA)},
    {"Gray12_to_Gray8", 0x10003, 0x10001, 0, CV_16UC1, Scale(1.0 / 16)},
    {"Gray16_to_Gray8", 0x10005, 0x10001, 0, CV_16UC1, Scale(1.0 / 256)},
    {"Mono12Packed_to_Gray8", 0x410009, 0x10001, 0, -1, {}},
    {"Mono12Packed_to_Gray12", 0x410009, 0x10003, 0, -1, {}},
    {"Gray10Packed_to_Gray10", 0x410002, 0x10002, 0, -1, {}},
    {"BGR24_to_RGB24", 0x420006, 0x20002, 0, CV_8UC3, Cvt(cv::COLOR_BGR2RGB)},
    {"RGB24_to_Gray8", 0x20002, 0x10001, 0, CV_8UC3, Cvt(cv::COLOR_RGB2GRAY)},
    {"YUV422_to_RGB24", 0x40001, 0x20002, 0, CV_8UC2, Cvt(cv::COLOR_YUV2RGB_UYVY)},
    {"YUV411_to_RGB24", 0x440006, 0x20002, 0, -1, {}},
};

struct Frames {
    std::vector<uint8_t> source;
    std::vector<uint8_t> ours;
    std::vector<uint8_t> theirs;
    std::unique_ptr<KvPixelConverter> converter;
};

// Builds one case's buffers: a random source sized by the source type for a 1920x1200 frame, a
// destination sized by the destination type, and the converter. It exits the whole process with
// status 1 when no converter exists, so one bad case stops every benchmark and the comparison.
Frames MakeFrames(const Case& c) {
    Frames f;
    const KvPixelType from = KvPixelTypeFactory::GetPixelType(c.from);
    const KvPixelType to = KvPixelTypeFactory::GetPixelType(c.to);
    f.source.resize(from.GetBufferSizeFor(kWidth, kHeight));
    // Samples within the type's depth, so every converter reads valid data.
    std::mt19937 random(7);
    // Types whose pixels fill whole 16-bit words with more than 8 significant bits get their
    // odd-indexed bytes, taken as each word's high byte, masked. For a depth of 12 the mask is (1
    // << 4) - 1 = 15, so no sample exceeds 4095. Packed types keep every random bit.
    const bool words = from.GetBitsPerPixel() % 16 == 0 && from.GetBitDepth() > 8;
    for (size_t i = 0; i < f.source.size(); ++i) {
        f.source[i] = uint8_t(random());
        if (words && i % 2 == 1) {
            f.source[i] &= uint8_t((1u << (from.GetBitDepth() - 8)) - 1);
        }
    }
    f.ours.resize(to.GetBufferSizeFor(kWidth, kHeight));
    f.theirs.resize(f.ours.size());
    if (KvPixelTypeFactory::CreateConverter(c.from, c.to, f.converter) != 0 || !f.converter) {
        std::fprintf(stderr, "%s: no converter between these types\n", c.name);
        std::exit(1);
    }
    return f;
}

// Wraps the source bytes without copying, so the Frames must outlive the Mat. With the default
// step, rows are taken as kWidth elements of sourceCvType apart.
cv::Mat SourceMat(const Case& c, Frames& f) {
    return cv::Mat(int(kHeight), int(kWidth), c.sourceCvType, f.source.data());
}

void RunOurs(Frames& f, const Case& c) {
    f.converter->Convert(f.source.data(), f.source.size(), f.ours.data(), f.ours.size(), kWidth,
                         kHeight, c.flags);
}

void BenchOurs(benchmark::State& state, const Case* c) {
    Frames f = MakeFrames(*c);
    for (auto _ : state) {
        RunOurs(f, *c);
        benchmark::DoNotOptimize(f.ours.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.ours.size()));
}

// Destination stays outside the loop, so cvtColor allocates it on the first iteration and reuses
// it afterwards. The byte count is our destination's size, not OpenCV's, so all three variants of
// a case divide by the same figure.
void BenchOpenCv(benchmark::State& state, const Case* c) {
    Frames f = MakeFrames(*c);
    const cv::Mat source = SourceMat(*c, f);
    cv::Mat destination;
    for (auto _ : state) {
        c->opencv(source, destination);
        benchmark::DoNotOptimize(destination.data);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.ours.size()));
}

// The baseline: copying as many bytes as the converter writes, from a buffer of ones, with no
// conversion.
void BenchMemcpy(benchmark::State& state, const Case* c) {
    Frames f = MakeFrames(*c);
    std::vector<uint8_t> from(f.ours.size(), 1);
    for (auto _ : state) {
        std::memcpy(f.ours.data(), from.data(), from.size());
        benchmark::DoNotOptimize(f.ours.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.ours.size()));
}

// Bytes that differ, over the whole frame and inside its one-pixel border.
void CompareWithOpenCv(const Case& c) {
    Frames f = MakeFrames(c);
    RunOurs(f, c);
    cv::Mat theirs;
    c.opencv(SourceMat(c, f), theirs);
    // Row and pixel widths come from our buffer: for a 3-byte destination, row = 6912000 / 1200 =
    // 5760 and pixel = 5760 / 1920 = 3, so byte 5763 of a row lies in pixel x = 1921... but i
    // stays below row, so byte 300 gives x = 100.
    const size_t row = f.ours.size() / kHeight;
    const size_t pixel = row / kWidth;
    size_t all = 0, inner = 0, largest = 0;
    for (uint32_t y = 0; y < kHeight; ++y) {
        const uint8_t* a = f.ours.data() + y * row;
        // OpenCV's own row pointer is used, so any padding between its rows does not shift the
        // comparison.
        const uint8_t* b = theirs.ptr<uint8_t>(int(y));
        for (size_t i = 0; i < row; ++i) {
            if (a[i] != b[i]) {
                ++all;
                const size_t x = i / pixel;
                // A byte counts as inside when its pixel is neither in the first or last row nor
                // in the first or last column.
                inner += (y > 0 && y + 1 < kHeight && x > 0 && x + 1 < kWidth) ? 1 : 0;
                largest = std::max<size_t>(largest, size_t(std::abs(int(a[i]) - int(b[i]))));
            }
        }
    }
    std::printf("%-24s differing bytes: %9zu of %9zu, inside the border: %9zu, largest %zu\n",
                c.name, all, f.ours.size(), inner, largest);
}

}  // namespace

int main(int argc, char** argv) {
    // One thread each, so the figures compare work per core.
    cv::setNumThreads(1);
    std::printf("Agreement with OpenCV on %ux%u frames:\n", kWidth, kHeight);
    for (const Case& c : kCases) {
        if (c.opencv) {
            CompareWithOpenCv(c);
        }
    }
    std::printf("\n");
    for (const Case& c : kCases) {
        const std::string name = c.name;
        // Each benchmark gets a pointer into kCases, which lives for the whole program, so the
        // pointer stays valid while the benchmarks run.
        benchmark::RegisterBenchmark((name + "/ours").c_str(), BenchOurs, &c);
        if (c.opencv) {
            benchmark::RegisterBenchmark((name + "/opencv").c_str(), BenchOpenCv, &c);
        }
        benchmark::RegisterBenchmark((name + "/memcpy").c_str(), BenchMemcpy, &c);
    }
    // The agreement report is printed before Initialize, so it appears on every run, whatever
    // benchmark filter is given.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

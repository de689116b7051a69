// Frame saving next to the disk's own write bandwidth: a fixed run of N
// frames as raw, bitmap and TIFF files (and an uncompressed movie) through
// the saving worker, each timed until its files are on the disk, and
// `dd` with direct writes of the same bytes to the same folder. Then a
// continuous run fed at half the raw rate through a queue of 4, which must
// drop no frame.
//
//   kv_bench_saving --folder DIR [--frames N] [--width W] [--height H] [--rounds R]
//                   [--paced-rate F]

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "KvImageBuffer.h"
#include "KvPixelType.h"
#include "KvVideoCompressor.h"
#include "SavingThread.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    std::string m_sFolder;
    uint32_t m_nFrames = 100;
    uint32_t m_nWidth = 1024;
    uint32_t m_nHeight = 1024;
    uint32_t m_nRounds = 1;   // of each format, each next to its own dd runs
    double m_dPacedRate = 0;  // frames a second of the paced run; 0: half the raw rate
};

// Puts the run's own files on the disk (not the rest of the file system,
// which other programs may be writing at the same time): the data of each
// file written and waited for, then one commit of the file system's journal
// through the folder, as dd's one fsync does for its one file.
void SyncFiles(const std::string& location) {
    std::vector<std::filesystem::path> files;
    std::filesystem::path folder = location;
    if (std::filesystem::is_directory(location)) {
        for (const auto& entry : std::filesystem::directory_iterator(location)) {
            files.push_back(entry.path());
        }
    } else {
        files.push_back(location);
        folder = folder.parent_path();
    }
    for (const auto& file : files) {
        const int fd = open(file.c_str(), O_RDONLY);
        if (fd >= 0) {
            sync_file_range(
                fd, 0, 0,
                SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
            close(fd);
        }
    }
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// The machine's load average over the last minute, for the figures to be read against.
std::string LoadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string oneMinute;
    file >> oneMinute;
    return oneMinute.empty() ? "unknown" : oneMinute;
}

void Produce(KvBufferQueue& queue, uint32_t id, size_t size) {
    KvWriteSlot slot;
    if (queue.GetNextFreeBuffer(0, nullptr, slot) != KvCode::OK) {
        return;
    }
    std::memset(slot.m_pData, static_cast<int>(id * 37), size);
    slot.m_pInfo->m_nImageSize = size;
    queue.CompleteWrite(slot.m_nSlot, KvCode::OK, id, uint64_t{id} * 20000000);
}

// Seconds for a fixed run of the frames in the format, until they are on disk.
double TimeRun(const Options& o, KvSavingFormat format, const std::string& location,
               KvVideoCompressor* movie, uint64_t& bytes, double& written) {
    const size_t size = size_t{o.m_nWidth} * o.m_nHeight;
    KvImageBuffer queue(o.m_nWidth, o.m_nHeight, KvPixelID::GRAY8, o.m_nFrames + 1);
    for (uint32_t i = 1; i <= o.m_nFrames; ++i) {
        Produce(queue, i, size);
    }
    KvSavingRun run{format, location, true, o.m_nFrames, true};
    const auto start = Clock::now();
    SavingThread thread(queue, {o.m_nWidth, o.m_nHeight, KvPixelID::GRAY8, 0, nullptr}, run, movie);
    thread.Wait();
    if (movie != nullptr) {
        movie->Stop();
    }
    written = std::chrono::duration<double>(Clock::now() - start).count();
    SyncFiles(location);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const KvSavingResult result = thread.GetResult();
    if (result.m_nCode != KvCode::OK || result.m_nSaved != o.m_nFrames) {
        std::fprintf(stderr, "saving failed: %s\n", result.m_sError.c_str());
        std::exit(1);
    }
    bytes = result.m_nBytes;
    return seconds;
}

struct FormatRun {
    double m_dSeconds = 0;  // until the files were on the disk
    double m_dWritten = 0;  // until the worker ended
    uint64_t m_nBytes = 0;
};

// A fixed run in the format into a location of its own, removed afterwards.
FormatRun RunFormat(const Options& o, KvSavingFormat format) {
    const char* names[] = {"tiff", "raw", "bmp", "bench.avi"};
    const std::string location = o.m_sFolder + "/" + names[static_cast<uint32_t>(format)];
    std::filesystem::remove_all(location);
    KvVideoCompressor movie;
    if (format == KvSavingFormat::Movie) {
        movie.SetCodec({"rawvideo"});
        if (movie.Start(location, static_cast<uint16_t>(o.m_nWidth),
                        static_cast<uint16_t>(o.m_nHeight), 4, 50) != KvCode::OK) {
            std::fprintf(stderr, "%s\n", movie.GetInfoString().c_str_ascii());
            std::exit(1);
        }
    } else {
        std::filesystem::create_directories(location);
    }
    FormatRun run;
    run.m_dSeconds =
        TimeRun(o, format, location, format == KvSavingFormat::Movie ? &movie : nullptr,
                run.m_nBytes, run.m_dWritten);
    std::filesystem::remove_all(location);
    return run;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// dd's time for the bytes, with direct writes (the disk's own bandwidth) or
// through the page cache.
double DdSeconds(const Options& o, uint64_t bytes, bool direct) {
    const std::string file = o.m_sFolder + "/dd.bin";
    const uint64_t megabytes = std::max<uint64_t>(1, bytes >> 20);
    const std::string command = "dd if=/dev/zero of='" + file +
                                "' bs=1M count=" + std::to_string(megabytes) +
                                (direct ? " oflag=direct" : "") + " conv=fsync 2>/dev/null";
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "dd failed\n");
        std::exit(1);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::filesystem::remove(file);
    return seconds * double(bytes) / double(megabytes << 20);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const char* value = argv[i + 1];
        if (name == "--folder") {
            o.m_sFolder = value;
        } else if (name == "--frames") {
            o.m_nFrames = static_cast<uint32_t>(std::atoi(value));
        } else if (name == "--width") {
            o.m_nWidth = static_cast<uint32_t>(std::atoi(value));
        } else if (name == "--height") {
            o.m_nHeight = static_cast<uint32_t>(std::atoi(value));
        } else if (name == "--paced-rate") {
            o.m_dPacedRate = std::max(0.0, std::atof(value));
        } else if (name == "--rounds") {
            o.m_nRounds = static_cast<uint32_t>(std::max(1, std::atoi(value)));
        }
    }
    if (o.m_sFolder.empty() || o.m_nFrames == 0) {
        std::fprintf(stderr,
                     "kv_bench_saving --folder DIR [--frames N] [--width W] [--height H] "
                     "[--rounds R] [--paced-rate F]\n");
        return 2;
    }
    std::filesystem::create_directories(o.m_sFolder);
    std::printf("%u frames of %ux%u grey (%.1f MB each) to %s; load average %s on %u cores\n",
                o.m_nFrames, o.m_nWidth, o.m_nHeight, o.m_nWidth * o.m_nHeight / 1e6,
                o.m_sFolder.c_str(), LoadAverage().c_str(), std::thread::hardware_concurrency());
    double rawFramesPerSecond = 0;
    const struct {
        KvSavingFormat m_eFormat;
        const char* m_pName;
    } formats[] = {{KvSavingFormat::Raw, "raw"},
                   {KvSavingFormat::Bmp, "bmp"},
                   {KvSavingFormat::Tiff, "tiff"},
                   {KvSavingFormat::Movie, "avi (uncompressed)"}};
    for (const auto& f : formats) {
        // The disk's speed changes from second to second on a shared
        // machine: each round puts a run next to dd's runs just after it,
        // and the median of the rounds' ratios is the figure.
        std::vector<double> ratios;
        std::vector<double> framesPerSecond;
        for (uint32_t round = 0; round < o.m_nRounds; ++round) {
            const FormatRun r = RunFormat(o, f.m_eFormat);
            const double dd = DdSeconds(o, r.m_nBytes, true);
            const double buffered = DdSeconds(o, r.m_nBytes, false);
            std::printf(
                "%-20s %7.1f frames/s %7.1f MB/s on disk (%7.1f MB/s written)   dd direct %7.1f "
                "MB/s: %5.1f %%   dd buffered %7.1f MB/s: %5.1f %%\n",
                f.m_pName, o.m_nFrames / r.m_dSeconds, r.m_nBytes / r.m_dSeconds / 1e6,
                r.m_nBytes / r.m_dWritten / 1e6, r.m_nBytes / dd / 1e6, 100.0 * dd / r.m_dSeconds,
                r.m_nBytes / buffered / 1e6, 100.0 * buffered / r.m_dSeconds);
            ratios.push_back(100.0 * dd / r.m_dSeconds);
            framesPerSecond.push_back(o.m_nFrames / r.m_dSeconds);
        }
        if (o.m_nRounds > 1) {
            std::printf("%-20s median of %u rounds: %.1f frames/s, %.1f %% of dd direct\n",
                        f.m_pName, o.m_nRounds, Median(framesPerSecond), Median(ratios));
        }
        if (f.m_eFormat == KvSavingFormat::Raw) {
            rawFramesPerSecond = Median(framesPerSecond);
        }
    }

    // A camera at half the rate the disk took raw frames (or at the rate
    // given), into a continuous run's queue of 4.
    const double rate = o.m_dPacedRate > 0 ? o.m_dPacedRate : rawFramesPerSecond / 2;
    const std::string location = o.m_sFolder + "/paced";
    std::filesystem::remove_all(location);
    std::filesystem::create_directories(location);
    const size_t size = size_t{o.m_nWidth} * o.m_nHeight;
    KvImageBuffer queue(o.m_nWidth, o.m_nHeight, KvPixelID::GRAY8, 4);
    KvSavingRun run{KvSavingFormat::Raw, location, false, 0, true};
    SavingThread thread(queue, {o.m_nWidth, o.m_nHeight, KvPixelID::GRAY8, 0, nullptr}, run,
                        nullptr);
    const auto period = std::chrono::duration<double>(1.0 / rate);
    const auto start = Clock::now();
    double latest = 0;  // seconds a frame came after its time (the machine's load)
    for (uint32_t i = 1; i <= o.m_nFrames; ++i) {
        const auto due = start + std::chrono::duration_cast<Clock::duration>(period * i);
        std::this_thread::sleep_until(due);
        latest = std::max(latest, std::chrono::duration<double>(Clock::now() - due).count());
        Produce(queue, i, size);
    }
    while (queue.GetFilledCount() != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    thread.StopThread();
    thread.Wait();
    const KvSavingResult result = thread.GetResult();
    std::printf(
        "paced at %.1f frames/s, queue of 4: %u saved, %llu dropped; the longest frame took %.1f "
        "ms (a frame comes every %.1f ms), the camera was late by up to %.1f ms\n",
        rate, result.m_nSaved, static_cast<unsigned long long>(result.m_nDropped),
        result.m_dLongestWriteMs, 1000 / rate, latest * 1000);
    std::filesystem::remove_all(location);
    std::printf("load average %s at the end\n", LoadAverage().c_str());
    return result.m_nDropped == 0 && result.m_nSaved == o.m_nFrames ? 0 : 1;
}

// The display benchmark. Without --address: frames of 1920x1080 Bayer 8-bit
// offered to a KvDisplayEx window at a fixed rate from a buffer queue, on the
// Qt platform of the environment (offscreen when none is named), and, in the
// same run, the conversion of the same frame alone and a memcpy of the bytes
// the conversion writes. It prints frames a second and CPU milliseconds per
// frame of each. With --address it runs the grab from kvsim instead
// (DisplayBenchGrab.cpp).
#include <QApplication>
#include <QImage>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "DisplayBench.h"
#include "KvConversionFlags.h"
#include "KvDisplayEx.h"
#include "KvImageBuffer.h"
#include "KvPerfMonitor.h"
#include "KvPixelTypeFactory.h"

namespace {

constexpr uint32_t WIDTH = 1920;
constexpr uint32_t HEIGHT = 1080;
constexpr uint32_t FLAGS = KvConversion::BAYER_RGGB | KvConversion::INTERPOLATE;

bool Parse(int argc, char** argv, DisplayBenchOptions& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string key = argv[i];
        if (key == "--no-display") {
            o.m_bDisplay = false;
            continue;
        }
        if (i + 1 >= argc) {
            return false;
        }
        const char* value = argv[++i];
        if (key == "--seconds") {
            o.m_dSeconds = std::atof(value);
        } else if (key == "--fps") {
            o.m_dFps = std::atof(value);
        } else if (key == "--pane") {
            if (std::sscanf(value, "%dx%d", &o.m_nPaneWidth, &o.m_nPaneHeight) != 2) {
                return false;
            }
        } else if (key == "--address") {
            o.m_sAddress = value;
        } else if (key == "--width") {
            o.m_nWidth = std::atoll(value);
        } else if (key == "--height") {
            o.m_nHeight = std::atoll(value);
        } else if (key == "--packet-size") {
            o.m_nPacketSize = std::atoll(value);
        } else {
            return false;
        }
    }
    return o.m_dSeconds > 0 && o.m_dFps > 0 && o.m_nPaneWidth > 0 && o.m_nPaneHeight > 0;
}

// A mosaic with some texture, the same every run.
std::vector<uint8_t> MakeMosaic() {
    std::vector<uint8_t> frame(size_t{WIDTH} * HEIGHT);
    std::mt19937 random(7);
    for (uint8_t& sample : frame) {
        sample = static_cast<uint8_t>(random());
    }
    return frame;
}

struct Figure {
    double m_dFps = 0;
    double m_dCpuMs = 0;  // per frame
};

// Frames offered at the rate through a queue, shown by the display. The
// producer only completes buffers (each is filled with the frame the first
// time it comes round), so the CPU left over is the display's.
Figure RunDisplay(const DisplayBenchOptions& o, const std::vector<uint8_t>& mosaic,
                  uint64_t& offered, uint64_t& skipped) {
    KvImageBuffer queue(WIDTH, HEIGHT, KvPixelID::BAYER8, 8);
    KvDisplayEx display;
    if (display.CreateDisplayWindow("kv_bench_display", 0, 0, o.m_nPaneWidth, o.m_nPaneHeight) !=
            KvCode::OK ||
        display.OpenChannel(0, &queue, FLAGS) != KvCode::OK) {
        std::fprintf(stderr, "%s\n", display.GetInfoString().str().c_str());
        std::exit(1);
    }
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> produced{0};
    std::atomic<double> producerCpu{0};  // the producer thread's CPU seconds so far
    std::thread producer([&] {
        std::set<void*> filled;
        const auto period = std::chrono::duration<double>(1.0 / o.m_dFps);
        auto next = std::chrono::steady_clock::now();
        for (uint32_t id = 1; !stop; ++id) {
            KvWriteSlot slot;
            if (queue.GetNextFreeBuffer(0, nullptr, slot) != KvCode::OK) {
                break;
            }
            if (filled.insert(slot.m_pData).second) {
                std::memcpy(slot.m_pData, mosaic.data(), mosaic.size());
            }
            queue.CompleteWrite(slot.m_nSlot, KvCode::OK, id, id);
            ++produced;
            producerCpu = ThreadCpuSeconds();
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
            std::this_thread::sleep_until(next);
        }
    });

    RunEventLoop(1.0);  // the window settles, the buffers are filled once
    const KvPerfMonitor& monitor = *display.GetPerformanceMonitor(0);
    const uint64_t shownBefore = monitor.GetImageCount();
    const uint64_t skippedBefore = display.GetSkippedCount(0);
    const uint64_t producedBefore = produced;
    const double producerBefore = producerCpu;
    const double cpuBefore = ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    RunEventLoop(o.m_dSeconds);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = ProcessCpuSeconds() - cpuBefore - (producerCpu - producerBefore);
    const uint64_t shown = monitor.GetImageCount() - shownBefore;
    skipped = display.GetSkippedCount(0) - skippedBefore;
    offered = produced - producedBefore;
    stop = true;
    producer.join();
    display.CloseDisplayWindow();
    return {shown / wall, shown ? cpu * 1000 / shown : 0};
}

// Runs one step again and again for the time: frames a second, CPU per
// frame. The process's CPU, because the conversion shares rows out to
// OpenCV's worker threads.
template <class Step>
Figure Repeat(double seconds, Step step) {
    step();  // warm
    const double cpuBefore = ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    uint64_t frames = 0;
    double wall = 0;
    do {
        step();
        ++frames;
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } while (wall < seconds);
    return {frames / wall, (ProcessCpuSeconds() - cpuBefore) * 1000 / frames};
}

}  // namespace

int main(int argc, char** argv) {
    DisplayBenchOptions o;
    if (!Parse(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: kv_bench_display [--seconds S] [--fps F] [--pane WxH]\n"
                     "       kv_bench_display --address A [--seconds S] [--fps F] [--pane WxH]\n"
                     "                        [--width W] [--height H] [--packet-size P] "
                     "[--no-display]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    if (!o.m_sAddress.empty()) {
        return RunDisplayGrab(o);
    }

    const std::vector<uint8_t> mosaic = MakeMosaic();
    uint64_t offered = 0, skipped = 0;
    const Figure shown = RunDisplay(o, mosaic, offered, skipped);

    std::unique_ptr<KvPixelConverter> converter;
    KvPixelTypeFactory::CreateConverter(KvPixelID::BAYER8, KvPixelID::BGR32, converter);
    QImage target(WIDTH, HEIGHT, QImage::Format_RGB32);
    const size_t bytes = static_cast<size_t>(target.sizeInBytes());
    const Figure converted = Repeat(o.m_dSeconds, [&] {
        converter->Convert(mosaic.data(), mosaic.size(), target.bits(), bytes, WIDTH, HEIGHT, FLAGS,
                           nullptr, 0, static_cast<size_t>(target.bytesPerLine()));
    });
    std::vector<uint8_t> copy(bytes);
    const Figure copied = Repeat(o.m_dSeconds, [&] {
        std::memcpy(copy.data(), target.constBits(), bytes);
        asm volatile("" : : "r"(copy.data()) : "memory");
    });

    std::printf(
        "1920x1080 Bayer 8-bit (RGGB) interpolated into 32-bit RGB; panes %dx%d; Qt "
        "platform %s; %.0f frames/s offered for %.1f s\n",
        o.m_nPaneWidth, o.m_nPaneHeight, qPrintable(QGuiApplication::platformName()), o.m_dFps,
        o.m_dSeconds);
    std::printf("%-44s %10s %14s\n", "", "frames/s", "CPU ms/frame");
    std::printf("%-44s %10.1f %14.2f   (%llu of %llu offered skipped)\n", "display: frames shown",
                shown.m_dFps, shown.m_dCpuMs, static_cast<unsigned long long>(skipped),
                static_cast<unsigned long long>(offered));
    std::printf("%-44s %10.1f %14.2f\n", "the conversion alone (KvImgLib)", converted.m_dFps,
                converted.m_dCpuMs);
    std::printf("%-44s %10.1f %14.2f\n",
                ("memcpy of the " + std::to_string(bytes) + " bytes it writes").c_str(),
                copied.m_dFps, copied.m_dCpuMs);
    std::printf("display CPU per shown frame / conversion alone: %.2f\n",
                converted.m_dCpuMs > 0 ? shown.m_dCpuMs / converted.m_dCpuMs : 0);
    return 0;
}

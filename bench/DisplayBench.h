#pragma once
// Pieces shared by the two runs of the display benchmark: CPU clocks, the
// event loop run for a while, and the options.

#include <sys/resource.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>

struct DisplayBenchOptions {
    double m_dSeconds = 4;
    double m_dFps = 240;  // what the producer (or the camera) offers
    int m_nPaneWidth = 960;
    int m_nPaneHeight = 540;
    // The run against kvsim: its address, the camera's format and packets.
    std::string m_sAddress;
    int64_t m_nWidth = 1024;
    int64_t m_nHeight = 768;
    int64_t m_nPacketSize = 9000;
    bool m_bDisplay = true;
};

// CPU seconds (user and system) of the whole process so far.
inline double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of the calling thread so far.
inline double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Lets the window's thread serve its events (and do nothing else) for a while.
inline void RunEventLoop(double seconds) {
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

// The run against kvsim (DisplayBenchGrab.cpp); the process's exit code.
int RunDisplayGrab(const DisplayBenchOptions& options);

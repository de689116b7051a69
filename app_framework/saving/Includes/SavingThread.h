#pragma once
// The worker of a saving run: takes the filled buffers of a channel's queue
// in order and hands each to the run's frame writer, until it is stopped or,
// in a fixed run, the number of frames is saved. Frame files are written by
// two writers at once and named in the order their frames were taken; a
// movie or an identifier list takes its frames one after the other. It
// never touches a window: progress and its end go out through callbacks the
// page posts to itself.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "KvFrameFormat.h"
#include "KvSavingFormat.h"

class KvBufferQueue;
class KvImageIdList;
class KvVideoCompressor;

struct KvSavingRun {
    KvSavingFormat m_eFormat = KvSavingFormat::Bmp;
    std::string m_sLocation;  // the folder of the frame files, the movie's file
    bool m_bFixed = true;
    uint32_t m_nCount = 10;  // frames of a fixed run
    bool m_bRightPad = true;
    KvImageIdList* m_pIdList = nullptr;  // the open list of an ImageIds run
};

// How a run ended.
struct KvSavingResult {
    uint32_t m_nSaved = 0;
    uint64_t m_nBytes = 0;
    uint64_t m_nDropped = 0;  // frames the queue let go while the run took them
    // The longest one frame kept the worker from the queue: what a queue
    // must hold out against.
    double m_dLongestWriteMs = 0;
    KvResult m_nCode = 0;  // 0: stopped or complete; else why it ended early
    std::string m_sError;
    std::vector<std::string> m_Warnings;  // libtiff's, one a line
};

class SavingThread {
public:
    // Starts at once. movie: the started compressor of a movie run.
    // progress: the frames saved so far, after each frame of a fixed run.
    // finished: once, as the worker ends (on the worker).
    SavingThread(KvBufferQueue& queue, const KvFrameFormat& frames, const KvSavingRun& run,
                 KvVideoCompressor* movie, std::function<void(uint32_t)> progress = {},
                 std::function<void()> finished = {});
    // Stops the worker and waits for it.
    ~SavingThread();
    SavingThread(const SavingThread&) = delete;
    SavingThread& operator=(const SavingThread&) = delete;

    // Asks the worker to end after the frame it writes, and ends its wait
    // for the next one.
    void StopThread();
    bool IsRunning() const { return m_bRunning; }
    // Waits for the worker's end.
    void Wait();
    // Valid once the worker has ended.
    KvSavingResult GetResult() const;

private:
    struct Shared;  // what the writers of one run share

    void Run();
    void WriteFrames(Shared& run);

    KvBufferQueue& m_Queue;
    KvFrameFormat m_Frames;
    KvSavingRun m_Run;
    KvVideoCompressor* m_pMovie;
    std::function<void(uint32_t)> m_Progress;
    std::function<void()> m_Finished;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bRunning{true};
    mutable std::mutex m_mResult;
    KvSavingResult m_Result;
    std::thread m_Thread;  // last: started once everything above is set
};

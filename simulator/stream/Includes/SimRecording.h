#pragma once
// The camera's own frame memory for the recording acquisition modes: frames
// captured without being sent, read out later in the order they were taken.
// When the memory is full the oldest frame makes room for the newest.

#include <cstdint>
#include <deque>
#include <vector>

#include "SimImageSource.h"

struct SimRecordedFrame {
    uint64_t m_nFrameId = 0;  // the id it was captured with (its pattern)
    SimImageFormat m_Format;
    uint64_t m_nTimestamp = 0;
    std::vector<uint8_t> m_Data;
};

class SimRecording {
public:
    // At most maxFrames frames and about maxBytes of memory.
    explicit SimRecording(size_t maxFrames = 64, size_t maxBytes = size_t{256} << 20)
        : m_nMaxFrames(maxFrames), m_nMaxBytes(maxBytes) {}

    // A new recording: the old frames are gone.
    void Clear();
    // Captures one frame from the source.
    void Record(SimImageSource& source, uint64_t frameId, uint64_t timestamp);
    // The next frame not read out yet, or null when all were.
    const SimRecordedFrame* NextToRead();
    size_t Count() const { return m_Frames.size(); }
    size_t Unread() const { return m_Frames.size() - m_nRead; }

private:
    size_t m_nMaxFrames;
    size_t m_nMaxBytes;
    std::deque<SimRecordedFrame> m_Frames;
    size_t m_nRead = 0;
};

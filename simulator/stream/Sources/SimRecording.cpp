/*
 * Holds a bounded queue of recorded frames with a read cursor. Record asks the source for its next
 * format and fills a frame, Clear resets both, and NextToRead hands out frames oldest first.
 */
#include "SimRecording.h"

#include <algorithm>

void SimRecording::Clear() {
    m_Frames.clear();
    m_nRead = 0;
}

void SimRecording::Record(SimImageSource& source, uint64_t frameId, uint64_t timestamp) {
    const SimImageFormat format = source.NextFormat();
    const size_t size = format.PayloadSize();
    if (size == 0) {
        return;
    }
    // Frame count is capped by both limits, and is at least one. Example: a 10000-byte budget with
    // 3072-byte frames keeps 3.
    const size_t capacity = std::max<size_t>(1, std::min(m_nMaxFrames, m_nMaxBytes / size));
    SimRecordedFrame frame;
    while (m_Frames.size() >= capacity) {
        // The oldest frame gives its memory to the newest.
        frame = std::move(m_Frames.front());
        m_Frames.pop_front();
        // Dropping the front shifts every index, so the cursor follows to stay on the same unread
        // frame.
        if (m_nRead > 0) {
            --m_nRead;
        }
    }
    frame.m_nFrameId = frameId;
    frame.m_Format = format;
    frame.m_nTimestamp = timestamp;
    frame.m_Data.resize(size);
    source.Fill(frameId, format, frame.m_Data);
    m_Frames.push_back(std::move(frame));
}

const SimRecordedFrame* SimRecording::NextToRead() {
    return m_nRead < m_Frames.size() ? &m_Frames[m_nRead++] : nullptr;
}

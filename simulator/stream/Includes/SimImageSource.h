#pragma once
// Where the frames of a stream come from. The GVSP sender asks a source for
// the format of the next frame and then for its pixels, so any camera model
// (the plain GigE camera's test pattern, a Kovra camera behind the
// video-interface device) can feed the same sender.

#include <cstdint>
#include <span>

#include "SimStreamListener.h"

class SimImageSource {
public:
    virtual ~SimImageSource() = default;
    // Format and frame rate of the next frame.
    virtual SimImageFormat NextFormat() = 0;
    // Writes frame frameId (1 for the first frame since the device started)
    // of that format; out holds exactly format.PayloadSize() bytes.
    virtual void Fill(uint64_t frameId, const SimImageFormat& format, std::span<uint8_t> out) = 0;
};

#pragma once
// Converts frames of any pixel type the toolkit knows into Qt's 32-bit RGB
// image, keeping the converter of the last source type for the next frame.

#include <cstdint>
#include <memory>
#include <optional>

#include "KvDisplayFrame.h"
#include "KvDisplayImage.h"
#include "KvErrorInterface.h"
#include "KvPixelConverter.h"
#include "KvRGBFilter.h"

// How a channel's frames are converted; copied for every frame.
struct KvDisplaySettings {
    uint32_t m_nFlags = 0;  // KvConversion flags
    std::optional<KvRGBFilter> m_Filter;
    bool m_bRGB = true;  // false: red and blue swapped
    bool m_bHistogram = false;
};

class KvDisplayConverter : public KvErrorInterface {
public:
    // Converts into frame (its image is reused when it has the frame's
    // size). On failure only the frame's image may have changed, and the
    // error is recorded:
    // 18 for an empty frame, 25 for an unknown pixel type, 26 for one without
    // a conversion to colour, 24 when the image cannot be allocated, the
    // converter's code otherwise (4 for too few bytes).
    KvResult Convert(const KvDisplayImage& image, const KvDisplaySettings& settings,
                     KvDisplayFrame& frame);

private:
    std::unique_ptr<KvPixelConverter> m_pConverter;
};

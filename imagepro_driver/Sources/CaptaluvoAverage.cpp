// AcqAdd: the sum of several frames divided by a divisor, as a host image.
// 8-bit and colour frames add up in 16-bit sums (one image per colour),
// deeper frames in 32-bit sums; the count limit keeps every sum in range.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "CaptaluvoDriver.h"

namespace {

constexpr int32_t COUNT_REFUSED = -6;

// Host images opened for writing, freed on the way out unless kept.
class OpenImage {
public:
    OpenImage(int32_t width, int32_t height, int32_t type)
        : m_nImage(IpImgCreate(width, height, type, 0)),
          m_nAccess(m_nImage >= 0 ? IpImgOpenData(m_nImage, IpImageAccessMode::READ_WRITE, 0) : 0) {
    }
    ~OpenImage() {
        if (m_nAccess != 0) {
            IpImgCloseData(m_nAccess);
        }
        if (m_nImage >= 0 && !m_bKept) {
            IpImgFree(m_nImage);
        }
    }
    OpenImage(const OpenImage&) = delete;
    OpenImage& operator=(const OpenImage&) = delete;

    bool IsOpen() const { return m_nAccess != 0; }
    template <typename T>
    T* Line(int32_t y) const {
        return static_cast<T*>(IpImgLineAddress(m_nAccess, y));
    }
    // Closes the data and hands the image over.
    int32_t Keep() {
        m_bKept = true;
        IpImgCloseData(m_nAccess);
        m_nAccess = 0;
        IpImgInfo(m_nImage, IpImageInfo::CHANGED, 1);
        return m_nImage;
    }

private:
    int32_t m_nImage;
    IpImageAccess m_nAccess;
    bool m_bKept = false;
};

int32_t Tell(IpProgressProc progress, int32_t code, int32_t value) {
    return progress ? progress(code, value) : 0;
}

}  // namespace

int32_t CaptaluvoDriver::Add(int32_t count, int32_t divisor, IpProgressProc progress) {
    if (!m_bOpen) {
        return -1;
    }
    // A single frame is the frame itself. (Several frames are always
    // averaged, also when the divisor equals their count.)
    if (count == 1 && divisor == 1) {
        return GetImage(-1);
    }
    const int32_t width = Control(IpControl::CAPTURE_WIDTH, 0, nullptr);
    const int32_t height = Control(IpControl::CAPTURE_HEIGHT, 0, nullptr);
    const int32_t depth = m_nEightBitSetting != 0 ? 8 : m_nBitDepth;
    const bool bytes = depth != 10 && depth != 12 && depth != 16;  // 8 and 24 bits
    const bool colour = depth == 24;
    const int32_t limit = bytes ? 256 : 16;
    // A divisor of 0 would divide by zero.
    if (count < 1 || count > limit || divisor < 1) {
        return COUNT_REFUSED;
    }
    const int32_t sumType = bytes ? IpImageType::GRAY12 : IpImageType::SUM32;
    std::vector<std::unique_ptr<OpenImage>> sums;
    for (int channel = 0; channel < (colour ? 3 : 1); ++channel) {
        sums.push_back(std::make_unique<OpenImage>(width, height, sumType));
    }
    OpenImage result(width, height, DeliveredImageType());
    if (!result.IsOpen() ||
        std::ranges::any_of(sums, [](const auto& sum) { return !sum->IsOpen(); })) {
        return -999;
    }

    std::vector<uint8_t> line(static_cast<size_t>(width) * DeliveredPixelSize());
    Tell(progress, IpProgress::TOTAL, count + height);
    for (int32_t frame = 1; frame <= count; ++frame) {
        // A frame that did not come would leave the sums short; that is no
        // average to hand out.
        if (Snap() != 0) {
            return -1;
        }
        for (int32_t y = 0; y < height; ++y) {
            if (GetLine(y, width, line.data()) != 0) {
                return -1;
            }
            for (int32_t x = 0; x < width; ++x) {
                if (colour) {
                    for (size_t c = 0; c < 3; ++c) {
                        sums[c]->Line<uint16_t>(y)[x] += line[3 * static_cast<size_t>(x) + c];
                    }
                } else if (bytes) {
                    sums[0]->Line<uint16_t>(y)[x] += line[static_cast<size_t>(x)];
                } else {
                    uint16_t sample = 0;
                    std::memcpy(&sample, line.data() + 2 * static_cast<size_t>(x), 2);
                    sums[0]->Line<uint32_t>(y)[x] += sample;
                }
            }
        }
        if (Tell(progress, IpProgress::STEP, frame) == 1) {
            return -1;
        }
    }

    const uint32_t maximum = bytes ? 255 : depth == 16 ? 65535 : 4095;
    const auto mean = [&](uint32_t sum) {
        return std::min(sum / static_cast<uint32_t>(divisor), maximum);
    };
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            if (colour) {
                for (size_t c = 0; c < 3; ++c) {
                    result.Line<uint8_t>(y)[3 * static_cast<size_t>(x) + c] =
                        static_cast<uint8_t>(mean(sums[c]->Line<uint16_t>(y)[x]));
                }
            } else if (bytes) {
                result.Line<uint8_t>(y)[x] =
                    static_cast<uint8_t>(mean(sums[0]->Line<uint16_t>(y)[x]));
            } else {
                result.Line<uint16_t>(y)[x] =
                    static_cast<uint16_t>(mean(sums[0]->Line<uint32_t>(y)[x]));
            }
        }
        Tell(progress, IpProgress::STEP, count + y + 1);
    }
    Tell(progress, IpProgress::DONE, 0);
    return result.Keep();
}

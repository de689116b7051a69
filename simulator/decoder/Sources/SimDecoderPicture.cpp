/*
 * Renders simulated decoder output into captured frame bytes. Processing folds a picture's
 * brightness, contrast, saturation and hue into one per-frame object. RenderRow samples scene
 * positions through it and applies the converter's setup removal and range limit. EncodeRow packs
 * the full-range row into mono or 4:2:2 YUV at 8 or 10 bits. SimRenderFrame walks the rows in
 * order, picking each row's field and, for interlaced types, its stored position; the size and
 * GigE code helpers share the same type bit tests.
 */
#include "SimDecoderPicture.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "KvCaptureRegisters.h"

namespace {

constexpr uint32_t FAMILY_YUV = 0x40000;
constexpr uint32_t NORMALIZED = 0x100000;
constexpr uint32_t DEPTH_10 = 0x2;
constexpr uint32_t GIGE_MONO8 = 0x01080001;
constexpr uint32_t GIGE_MONO10 = 0x01100003;
constexpr uint32_t GIGE_YUV422 = 0x0210001F;
// No GigE Vision format holds 4:2:2 in 16-bit words: a custom code (bit 31)
// whose size field says 32 bits a pixel.
constexpr uint32_t GIGE_YUV422_WORDS = 0x8220001F;

// Bits 16-19 of a type name its family; IsYuv compares them and Is10Bit compares the low 16 bits.
bool IsYuv(uint32_t type) {
    return (type & 0xF0000) == FAMILY_YUV;
}
bool Is10Bit(uint32_t type) {
    return (type & 0xFFFF) == DEPTH_10;
}

struct Sample {
    double y, u, v;
};

// What a picture's settings do to a sample, worked out once per frame.
class Processing {
public:
    // m_bOneScene lets Sample reuse the luma sample as chroma when both signals show the same
    // scene, sparing a second scene evaluation.
    explicit Processing(const SimDecoderPicture& picture)
        : m_Picture(picture),
          m_bVideo(picture.HasSignal() && picture.m_bOutputEnabled),
          m_bColour(picture.HasColour()),
          m_bOneScene(m_bColour && picture.m_Luma->m_eScene == picture.m_Chroma->m_eScene) {
        // Saturation scales the hue rotation. With saturation 0.5 and hue 90, m_dCos is about 0
        // and m_dSin is 0.5, so (U, V) becomes (-0.5 V, 0.5 U).
        const double angle = picture.m_dHueDegrees * std::numbers::pi / 180;
        m_dCos = picture.m_dSaturation * std::cos(angle);
        m_dSin = picture.m_dSaturation * std::sin(angle);
    }

    // Without video (no signal, or output disabled) every component is 0. Without colour, U and V
    // stay 0. U and V are signed about zero here, and EncodeRow adds the 128 offset.
    SimYuv Sample(double x, double y, uint64_t field) const {
        if (!m_bVideo) {
            return {};
        }
        const SimYuv luma = SimSceneSample(m_Picture.m_Luma->m_eScene, x, y, field);
        SimYuv out{luma.m_dY * m_Picture.m_dContrast + m_Picture.m_dBrightness, 0, 0};
        if (m_bColour) {
            const SimYuv chroma =
                m_bOneScene ? luma : SimSceneSample(m_Picture.m_Chroma->m_eScene, x, y, field);
            out.m_dU = chroma.m_dU * m_dCos - chroma.m_dV * m_dSin;
            out.m_dV = chroma.m_dU * m_dSin + chroma.m_dV * m_dCos;
        }
        return out;
    }

private:
    const SimDecoderPicture& m_Picture;
    bool m_bVideo;
    bool m_bColour;
    bool m_bOneScene;
    double m_dCos = 1;
    double m_dSin = 0;
};

// One frame row in full-range samples, converter applied.
void RenderRow(const Processing& processing, const SimFrameShape& shape, double rowY,
               uint64_t field, uint32_t width, uint32_t fullWidth, uint32_t left,
               std::vector<Sample>& row) {
    for (uint32_t x = 0; x < width; ++x) {
        // Samples at pixel centres across the standard's full width, so a cropped row samples the
        // same spots as the uncropped one, shifted by left.
        const double px = (left + x + 0.5) / fullWidth;
        SimYuv s = processing.Sample(px, rowY, field);
        if (shape.m_bRemoveSetup) {
            // Maps 19 to 0 while 255 stays 255: 137 becomes (137 - 19) * 255 / 236, about 127.5.
            // Anything below 19 clips to 0.
            s.m_dY = std::max(0.0, s.m_dY - 19) * 255 / 236;
        }
        if (shape.m_bLimitedRange) {
            // Squeezes 0..255 into 16..235: 0 gives 16, and 255 gives 16 + 219 = 235.
            s.m_dY = 16 + s.m_dY * 219 / 255;
        }
        row[x] = {s.m_dY, s.m_dU, s.m_dV};
    }
}

uint32_t To8(double value) {
    return static_cast<uint32_t>(std::lround(std::clamp(value, 0.0, 255.0)));
}
// Scales the 8-bit range by 4: 255 becomes 1020. The result is clamped at 1023.
uint32_t To10(double value) {
    return static_cast<uint32_t>(std::lround(std::clamp(value * 4, 0.0, 1023.0)));
}

// Little-endian: the low byte comes first.
void Put16(uint8_t* p, uint32_t value) {
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

// Writes a row in the output type; chroma of a pixel pair is their mean.
void EncodeRow(uint32_t type, const std::vector<Sample>& row, uint32_t width, uint8_t* out) {
    const bool normalized = (type & NORMALIZED) != 0;
    // Normalized 10-bit values sit in the top of the 16-bit word: 1020 << 6 = 65280.
    const int shift = normalized ? 6 : 0;
    if (!IsYuv(type)) {
        for (uint32_t x = 0; x < width; ++x) {
            if (Is10Bit(type)) {
                Put16(out + 2 * x, To10(row[x].y) << shift);
            } else {
                out[x] = static_cast<uint8_t>(To8(row[x].y));
            }
        }
        return;
    }
    // Each pixel pair becomes U, Y0, V, Y1, each as one byte or one 16-bit word.
    for (uint32_t x = 0; x + 1 < width; x += 2) {
        const double u = (row[x].u + row[x + 1].u) / 2 + 128;
        const double v = (row[x].v + row[x + 1].v) / 2 + 128;
        const double values[4] = {u, row[x].y, v, row[x + 1].y};
        for (int i = 0; i < 4; ++i) {
            if (Is10Bit(type)) {
                Put16(out + 2 * (2 * x + i), To10(values[i]) << shift);
            } else {
                out[2 * x + i] = static_cast<uint8_t>(To8(values[i]));
            }
        }
    }
}

}  // namespace

// SimRenderFrame centres the crop by starting half of CROP_COLUMNS and CROP_ROWS in.
SimFrameSize SimFrameSizeOf(const SimDecoderPicture& picture, const SimFrameShape& shape) {
    SimFrameSize size{picture.m_Standard.m_nWidth, picture.m_Standard.m_nHeight,
                      picture.m_Standard.m_dFrameRate};
    if (shape.m_bCropped) {
        size.m_nWidth -= KvCaptureReg::CROP_COLUMNS;
        size.m_nHeight -= KvCaptureReg::CROP_ROWS;
    }
    return size;
}

// YUV 4:2:2 takes 2 samples a pixel, and 10-bit samples are 2 bytes each, so 10-bit YUV takes 4
// bytes. The INTERLACED flag is masked off first.
uint32_t SimOutputBytesPerPixel(uint32_t pixelType) {
    const uint32_t type = pixelType & ~KvCaptureReg::INTERLACED;
    return (IsYuv(type) ? 2 : 1) * (Is10Bit(type) ? 2 : 1);
}

uint32_t SimOutputGigECode(uint32_t pixelType) {
    const uint32_t type = pixelType & ~KvCaptureReg::INTERLACED;
    if (IsYuv(type)) {
        return Is10Bit(type) ? GIGE_YUV422_WORDS : GIGE_YUV422;
    }
    return Is10Bit(type) ? GIGE_MONO10 : GIGE_MONO8;
}

SimYuv SimDecodedSample(const SimDecoderPicture& picture, double x, double y, uint64_t field) {
    return Processing(picture).Sample(x, y, field);
}

// Writes nothing when out cannot hold the whole frame.
void SimRenderFrame(const SimDecoderPicture& picture, const SimFrameShape& shape, uint64_t frameId,
                    std::span<uint8_t> out) {
    const SimFrameSize size = SimFrameSizeOf(picture, shape);
    const uint32_t bytes = SimOutputBytesPerPixel(shape.m_nPixelType);
    const size_t rowBytes = size_t{size.m_nWidth} * bytes;
    if (out.size() < rowBytes * size.m_nHeight) {
        return;
    }
    const uint32_t left = shape.m_bCropped ? KvCaptureReg::CROP_COLUMNS / 2 : 0;
    const uint32_t top = shape.m_bCropped ? KvCaptureReg::CROP_ROWS / 2 : 0;
    const uint32_t fullHeight = picture.m_Standard.m_nHeight;
    const bool fieldsApart = (shape.m_nPixelType & KvCaptureReg::INTERLACED) != 0;
    const uint32_t firstFieldRows = (size.m_nHeight + 1) / 2;
    // One row buffer is reused for every row, and one Processing for the whole frame.
    std::vector<Sample> row(size.m_nWidth);
    const Processing processing(picture);
    for (uint32_t y = 0; y < size.m_nHeight; ++y) {
        // Frame 3's even rows are field 6 and its odd rows field 7. A progressive frame uses field
        // 6 for all rows. Parity comes from frameRow, so cropping keeps rows on their source
        // field.
        const uint32_t frameRow = top + y;
        // The two fields of a frame are a field time apart, unless the
        // converter made one picture of them.
        const uint64_t field = 2 * frameId + (shape.m_bProgressive ? 0 : frameRow % 2);
        RenderRow(processing, shape, (frameRow + 0.5) / fullHeight, field, size.m_nWidth,
                  picture.m_Standard.m_nWidth, left, row);
        // Interlaced types store even rows first, then odd. Height 5 gives firstFieldRows 3, so
        // rows 0, 2 and 4 go to slots 0, 1 and 2, and rows 1 and 3 go to slots 3 and 4.
        const uint32_t stored = fieldsApart ? (y % 2 == 0 ? y / 2 : firstFieldRows + y / 2) : y;
        EncodeRow(shape.m_nPixelType & ~KvCaptureReg::INTERLACED, row, size.m_nWidth,
                  out.data() + stored * rowBytes);
    }
}

#include "SimKovraFrames.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "SimKovraScene.h"

namespace {

constexpr uint32_t MAX_LEVEL = 4095;
constexpr double FULL_EXPOSURE_US = 20000;
// How often a triggered camera that owes no frame is asked again.
constexpr double TRIGGER_POLL_RATE = 200;

enum Colour { RED, GREEN, BLUE };

// The colour of a sensor pixel: Sony sensors start their mosaic with RGGB,
// the others with GRBG.
Colour MosaicColour(bool sony, int64_t sx, int64_t sy) {
    const bool oddX = sx & 1, oddY = sy & 1;
    if (sony) {
        return !oddY ? (!oddX ? RED : GREEN) : (!oddX ? GREEN : BLUE);
    }
    return !oddY ? (!oddX ? GREEN : RED) : (!oddX ? BLUE : GREEN);
}

// GigE Vision Bayer code of a frame whose first pixels have these colours.
uint32_t BayerCode(Colour first, Colour second, int bits, uint32_t samples) {
    size_t base = 0;  // GR, RG, GB, BG
    if (first == GREEN) {
        base = second == RED ? 0 : 2;
    } else {
        base = first == RED ? 1 : 3;
    }
    constexpr uint32_t PACKED10[] = {0x010A0056, 0x010A0058, 0x010A0054, 0x010A0052};
    constexpr uint32_t PACKED12[] = {0x010C0057, 0x010C0059, 0x010C0055, 0x010C0053};
    if (bits == 8) {
        return 0x01080008 + static_cast<uint32_t>(base);
    }
    switch (samples) {
        case KvDeviceReg::VIDEO_SAMPLES_NORMALIZED:
            return 0x0110002E + static_cast<uint32_t>(base);
        case KvDeviceReg::VIDEO_SAMPLES_PACKED:
            return (bits == 10 ? PACKED10 : PACKED12)[base];
        default:
            return (bits == 10 ? 0x0110000C : 0x01100010) + static_cast<uint32_t>(base);
    }
}

uint32_t MonoCode(int bits, uint32_t samples) {
    if (bits == 8) {
        return 0x01080001;
    }
    switch (samples) {
        case KvDeviceReg::VIDEO_SAMPLES_NORMALIZED:
            return 0x01100007;  // Mono16
        case KvDeviceReg::VIDEO_SAMPLES_PACKED:
            return bits == 10 ? 0x010A0046 : 0x010C0047;  // Mono10p, Mono12p
        default:
            return bits == 10 ? 0x01100003 : 0x01100005;
    }
}

// Writes a sample of the frame's depth at pixel x of a line; a packed line
// must start cleared, as its samples share bytes.
void PutSample(std::span<uint8_t> line, size_t x, int bits, uint32_t samples, uint32_t value) {
    if (bits == 8) {
        line[x] = static_cast<uint8_t>(value);
    } else if (samples == KvDeviceReg::VIDEO_SAMPLES_PACKED) {
        const int64_t first = static_cast<int64_t>(x) * bits;  // the sample's first bit
        for (int64_t b = first / 8; b * 8 < first + bits; ++b) {
            const int64_t shift = b * 8 - first;
            line[static_cast<size_t>(b)] |=
                static_cast<uint8_t>(shift >= 0 ? value >> shift : value << -shift);
        }
    } else {
        if (samples == KvDeviceReg::VIDEO_SAMPLES_NORMALIZED) {
            value <<= 16 - bits;
        }
        line[2 * x] = static_cast<uint8_t>(value);
        line[2 * x + 1] = static_cast<uint8_t>(value >> 8);
    }
}

struct Shape {
    KovraImageGeometry m_Geometry;
    bool m_bMirror = false;
    int m_nBits = 8;
    bool m_bSony = false;
    // A colour sensor bins within each colour: the pixels it combines lie two
    // apart, so the binned frame keeps the sensor's Bayer pattern.
    int64_t m_nBinStep = 1;
};

Shape ShapeOf(const SimKovraView& view) {
    Shape shape;
    shape.m_Geometry = KovraGeometry(*view.m_pModel, view.m_Settings);
    shape.m_bMirror = view.m_Settings.m_bImageReversal;
    shape.m_nBits = view.m_Settings.m_nBitDepth == 10 || view.m_Settings.m_nBitDepth == 12
                        ? view.m_Settings.m_nBitDepth
                        : 8;
    shape.m_bSony = view.m_pModel->m_bIsSonySensor;
    shape.m_nBinStep = view.m_bColor ? 2 : 1;
    return shape;
}

// The first sensor pixel binned into frame position p: binned pixels come in
// groups of m_nBinStep (one per colour of a mosaic row), each group covering
// binning x m_nBinStep sensor pixels.
int64_t SensorOf(const Shape& s, int64_t p, int binning) {
    const int64_t phase = p % s.m_nBinStep;
    return (p - phase) * binning + phase;
}

// Sensor column of frame column x (the first of the binned ones).
int64_t SensorX(const Shape& s, int64_t x) {
    const KovraImageGeometry& g = s.m_Geometry;
    const int64_t column = s.m_bMirror ? g.m_nWidth - 1 - x : x;
    return g.m_nOffsetX + SensorOf(s, column, g.m_nBinningX);
}
int64_t SensorY(const Shape& s, int64_t y) {
    return s.m_Geometry.m_nOffsetY + SensorOf(s, y, s.m_Geometry.m_nBinningY);
}

// The scene is built once per sensor size and thread (kvsim fills a camera's
// frames on its sender's thread).
const SimKovraScene& SceneOfSensor(int64_t width, int64_t height) {
    thread_local std::unique_ptr<SimKovraScene> scene;
    if (!scene || scene->Width() != width || scene->Height() != height) {
        scene = std::make_unique<SimKovraScene>(width, height);
    }
    return *scene;
}

// The scene's level at a sensor pixel: its luma on a monochrome sensor, the
// channel of the pixel's mosaic colour on a colour one.
uint32_t Scene(const KovraModelInfo& model, bool color, const SimKovraSceneLine& line, int64_t sx,
               int64_t sy) {
    const SimSceneColour c = line.At(sx);
    if (!color) {
        return c.m_nRed == c.m_nGreen && c.m_nGreen == c.m_nBlue ? c.m_nRed : SimSceneLuma(c);
    }
    switch (MosaicColour(model.m_bIsSonySensor, sx, sy)) {
        case RED:
            return c.m_nRed;
        case GREEN:
            return c.m_nGreen;
        default:
            return c.m_nBlue;
    }
}

}  // namespace

SimImageFormat SimKovraFormat(const SimKovraView& view) {
    SimImageFormat format;
    if (!view.m_pModel) {
        return format;
    }
    const Shape s = ShapeOf(view);
    const KovraImageGeometry& g = s.m_Geometry;
    format.m_nWidth = static_cast<uint32_t>(std::max(g.m_nWidth, 0));
    format.m_nHeight = static_cast<uint32_t>(std::max(g.m_nHeight, 0));
    format.m_nOffsetX = static_cast<uint32_t>(g.m_nOffsetX);
    format.m_nOffsetY = static_cast<uint32_t>(g.m_nOffsetY);
    format.m_dFrameRate = KovraCameraSpeed(*view.m_pModel, view.m_Settings);
    if (view.m_bColor) {
        const Colour first = MosaicColour(s.m_bSony, SensorX(s, 0), SensorY(s, 0));
        const Colour second = MosaicColour(s.m_bSony, SensorX(s, 1), SensorY(s, 0));
        format.m_nPixelFormat = BayerCode(first, second, s.m_nBits, view.m_nSamples);
    } else {
        format.m_nPixelFormat = MonoCode(s.m_nBits, view.m_nSamples);
    }
    return format;
}

void SimKovraFill(const SimKovraView& view, uint64_t frameId, std::span<uint8_t> out) {
    if (!view.m_pModel) {
        return;
    }
    const KovraModelInfo& model = *view.m_pModel;
    const KovraSettings& settings = view.m_Settings;
    const Shape s = ShapeOf(view);
    const KovraImageGeometry& g = s.m_Geometry;
    const double exposure =
        std::min(1.0, static_cast<double>(KovraCameraExposure(model, settings)) / FULL_EXPOSURE_US);
    const bool dualTap = settings.m_bDualTap && model.m_nMaxTaps > 1;
    double scale[2];
    double offset[2];
    for (int tap = 0; tap < 2; ++tap) {
        scale[tap] = exposure * std::pow(10.0, (settings.m_dGain[tap] - model.m_Gain.m_dMin) / 20);
        offset[tap] = 16.0 * static_cast<double>(settings.m_nOffset[tap] - 16);
    }
    const int shift = 12 - s.m_nBits;
    const SimImageFormat format = SimKovraFormat(view);
    const size_t width = format.m_nWidth;
    const size_t height = format.m_nHeight;
    const size_t lineSize = format.LineSize();
    if (out.size() < format.PayloadSize()) {
        return;
    }
    const SimKovraScene& scene = SceneOfSensor(model.m_nWidth, model.m_nHeight);
    std::vector<SimKovraSceneLine> lines;
    for (size_t y = 0; y < height; ++y) {
        const std::span<uint8_t> line = out.subspan(y * lineSize, lineSize);
        std::fill(line.begin(), line.end(), uint8_t{0});
        // The sensor lines binned into this frame line.
        const int64_t firstLine = SensorY(s, static_cast<int64_t>(y));
        lines.clear();
        for (int by = 0; by < g.m_nBinningY; ++by) {
            lines.push_back(scene.Line(firstLine + by * s.m_nBinStep, frameId));
        }
        for (size_t x = 0; x < width; ++x) {
            double level = 0;
            const int64_t sx = SensorX(s, static_cast<int64_t>(x));
            const int64_t sy = SensorY(s, static_cast<int64_t>(y));
            switch (settings.m_nTestMode) {
                case 1:
                    level = static_cast<double>((16 * (x + frameId)) & MAX_LEVEL);
                    break;
                case 2:
                    level = static_cast<double>((16 * (y + frameId)) & MAX_LEVEL);
                    break;
                case 3:
                    level = static_cast<double>((16 * (x + y + frameId)) & MAX_LEVEL);
                    break;
                default: {
                    double sum = 0;
                    for (int by = 0; by < g.m_nBinningY; ++by) {
                        for (int bx = 0; bx < g.m_nBinningX; ++bx) {
                            sum += Scene(model, view.m_bColor, lines[by], sx + bx * s.m_nBinStep,
                                         sy + by * s.m_nBinStep);
                        }
                    }
                    const int tap = dualTap && sx >= model.m_nWidth / 2 ? 1 : 0;
                    level = sum / (g.m_nBinningX * g.m_nBinningY) * scale[tap] + offset[tap];
                    break;
                }
            }
            uint32_t value = static_cast<uint32_t>(std::clamp(level, 0.0, double(MAX_LEVEL)));
            if (settings.m_bNegativeImage) {
                value = MAX_LEVEL - value;
            }
            PutSample(line, x, s.m_nBits, view.m_nSamples, value >> shift);
        }
    }
}

SimImageFormat SimKovraImageSource::NextFormat() {
    m_View = m_Provider();
    SimImageFormat format = SimKovraFormat(m_View);
    if (m_View.m_pModel && m_View.m_Settings.m_eTriggerSource != KovraTriggerSource::Off) {
        if (m_View.m_nTriggeredFrames <= m_nTriggersSent) {
            format.m_nWidth = format.m_nHeight = 0;
        }
        format.m_dFrameRate = TRIGGER_POLL_RATE;
    }
    return format;
}

void SimKovraImageSource::Fill(uint64_t frameId, const SimImageFormat&, std::span<uint8_t> out) {
    if (m_View.m_pModel && m_View.m_Settings.m_eTriggerSource != KovraTriggerSource::Off) {
        ++m_nTriggersSent;
    }
    SimKovraFill(m_View, frameId, out);
}

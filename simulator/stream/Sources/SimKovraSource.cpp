#include "SimKovraSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "SimRedezeDevice.h"

namespace {

// How often a triggered camera that owes no frame is asked again.
constexpr double TRIGGER_POLL_RATE = 200.0;
// The scene is computed in ten bits, then brought to the camera's depth.
constexpr int SCENE_MAX = 1023;
// The exposure at which the scene reaches half of full scale.
constexpr int64_t HALF_SCALE_EXPOSURE_US = 2000;
constexpr int FACTORY_OFFSET = 16;
constexpr int BAR_WIDTH = 16;
constexpr int BAR_STEP = 8;  // columns the bar moves a frame

enum Colour { RED = 0, GREEN = 1, BLUE = 2, MONO = 3 };

// The colour of a sensor pixel: Sony sensors start their mosaic with red
// (RGGB), the others with green-red (GRBG).
Colour SensorColour(bool sony, int x, int y) {
    const bool xOdd = x & 1, yOdd = y & 1;
    if (sony) {
        return !xOdd && !yOdd ? RED : (xOdd && yOdd ? BLUE : GREEN);
    }
    return xOdd && !yOdd ? RED : (!xOdd && yOdd ? BLUE : GREEN);
}

struct Shape {
    KovraImageGeometry m_Geometry;
    int m_nMax = 255;        // largest pixel value
    int m_nBytes = 1;        // bytes a pixel
    bool m_bMosaic = false;  // a colour sensor's mosaic
};

Shape ShapeOf(const SimKovraView& view) {
    Shape shape;
    shape.m_Geometry = KovraGeometry(*view.m_pModel, view.m_Settings);
    const int depth = view.m_Settings.m_nBitDepth;
    shape.m_nMax = (1 << depth) - 1;
    shape.m_nBytes = depth > 8 ? 2 : 1;
    shape.m_bMosaic = view.m_bColor;
    return shape;
}

// The sensor column of image column x: binning takes the pixel pairs of one
// colour (x = 2k + c reads 4k + c and 4k + c + 2) or of neighbours on a
// monochrome sensor; reversal mirrors the window.
int SensorColumn(const Shape& shape, bool reversed, int x) {
    const KovraImageGeometry& g = shape.m_Geometry;
    const int column = reversed ? g.m_nWidth - 1 - x : x;
    if (g.m_nBinningX == 1) {
        return g.m_nOffsetX + column;
    }
    return shape.m_bMosaic ? g.m_nOffsetX + 4 * (column / 2) + column % 2
                           : g.m_nOffsetX + 2 * column;
}

int SensorRow(const Shape& shape, int y) {
    const KovraImageGeometry& g = shape.m_Geometry;
    if (g.m_nBinningY == 1) {
        return g.m_nOffsetY + y;
    }
    return shape.m_bMosaic ? g.m_nOffsetY + 4 * (y / 2) + y % 2 : g.m_nOffsetY + 2 * y;
}

// The scene's light, 0..SCENE_MAX, from a sensor pixel's column and row
// parts: red rises along the line, green down the columns, blue falls, and a
// bright bar moves along the line.
struct SceneColumn {
    int m_nRed = 0;
    bool m_bBar = false;
};

SceneColumn SceneColumnAt(const KovraModelInfo& model, int x, uint64_t frameId) {
    SceneColumn column;
    column.m_bBar = static_cast<int>((x + frameId * BAR_STEP) % 256) < BAR_WIDTH;
    column.m_nRed = static_cast<int>(int64_t{x} * SCENE_MAX / std::max(model.m_nWidth - 1, 1));
    return column;
}

int SceneGreenAt(const KovraModelInfo& model, int y) {
    return static_cast<int>(int64_t{y} * SCENE_MAX / std::max(model.m_nHeight - 1, 1));
}

int SceneLevel(Colour colour, const SceneColumn& column, int green) {
    if (column.m_bBar) {
        return SCENE_MAX;
    }
    const int red = column.m_nRed;
    const int blue = SCENE_MAX - (red + green) / 2;
    switch (colour) {
        case RED:
            return red;
        case GREEN:
            return green;
        case BLUE:
            return blue;
        default:
            return (red + green + blue) / 3;
    }
}

int TestPattern(int mode, int x, int y, uint64_t frameId, int max) {
    switch (mode) {
        case 1:
            return x & max;
        case 2:
            return y & max;
        default:
            return static_cast<int>((x + y + frameId) & static_cast<uint64_t>(max));
    }
}

void Put(uint8_t* pixel, int bytes, int value) {
    pixel[0] = static_cast<uint8_t>(value);
    if (bytes == 2) {
        pixel[1] = static_cast<uint8_t>(value >> 8);
    }
}

}  // namespace

uint32_t SimKovraPixelFormat(const SimKovraView& view) {
    const int depth = view.m_Settings.m_nBitDepth;
    if (!view.m_bColor) {
        return depth == 12 ? 0x01100005u : (depth == 10 ? 0x01100003u : 0x01080001u);
    }
    const Shape shape = ShapeOf(view);
    const bool reversed = view.m_Settings.m_bImageReversal;
    const bool sony = view.m_pModel->m_bIsSonySensor;
    const int x0 = SensorColumn(shape, reversed, 0);
    const int y0 = SensorRow(shape, 0);
    const Colour first = SensorColour(sony, x0, y0);
    const Colour second = SensorColour(sony, x0 ^ 1, y0);
    // Order of the GigE Vision Bayer codes: GR, RG, GB, BG.
    uint32_t index = 0;
    if (first == GREEN) {
        index = second == RED ? 0 : 2;
    } else {
        index = first == RED ? 1 : 3;
    }
    const uint32_t base = depth == 12 ? 0x01100010u : (depth == 10 ? 0x0110000Cu : 0x01080008u);
    return base + index;
}

SimImageFormat SimKovraFormat(const SimKovraView& view) {
    const KovraImageGeometry g = KovraGeometry(*view.m_pModel, view.m_Settings);
    SimImageFormat format;
    format.m_nWidth = static_cast<uint32_t>(std::max(g.m_nWidth, 0));
    format.m_nHeight = static_cast<uint32_t>(std::max(g.m_nHeight, 0));
    format.m_nOffsetX = static_cast<uint32_t>(std::max(g.m_nOffsetX, 0));
    format.m_nOffsetY = static_cast<uint32_t>(std::max(g.m_nOffsetY, 0));
    format.m_nPixelFormat = SimKovraPixelFormat(view);
    format.m_dFrameRate = KovraCameraSpeed(*view.m_pModel, view.m_Settings);
    return format;
}

void SimKovraFillFrame(const SimKovraView& view, uint64_t frameId, std::span<uint8_t> out) {
    const KovraModelInfo& model = *view.m_pModel;
    const KovraSettings& s = view.m_Settings;
    const Shape shape = ShapeOf(view);
    const int width = shape.m_Geometry.m_nWidth;
    const int height = shape.m_Geometry.m_nHeight;
    const size_t need = size_t(std::max(width, 0)) * size_t(std::max(height, 0)) * shape.m_nBytes;
    if (out.size() < need || width <= 0 || height <= 0) {
        std::memset(out.data(), 0, out.size());
        return;
    }
    const int max = shape.m_nMax;
    const bool twoTaps = model.m_nMaxTaps > 1 && s.m_bDualTap;

    if (s.m_nTestMode != 0) {
        uint8_t* pixel = out.data();
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x, pixel += shape.m_nBytes) {
                Put(pixel, shape.m_nBytes, TestPattern(s.m_nTestMode, x, y, frameId, max));
            }
        }
        return;
    }

    // Exposure, gain, offset and negative of each tap as one table from the
    // scene's light to the pixel value.
    const int64_t exposure = std::max<int64_t>(KovraCameraExposure(model, s), 0);
    std::vector<int> response[2];
    for (int tap = 0; tap < 2; ++tap) {
        const double gain = std::pow(10.0, (s.m_dGain[tap] - model.m_Gain.m_dMin) / 20.0);
        const double scale = gain * static_cast<double>(exposure) /
                             static_cast<double>(exposure + HALF_SCALE_EXPOSURE_US) * max /
                             SCENE_MAX;
        const int shift = static_cast<int>(s.m_nOffset[tap]) - FACTORY_OFFSET;
        response[tap].resize(SCENE_MAX + 1);
        for (int level = 0; level <= SCENE_MAX; ++level) {
            const int value = std::clamp(static_cast<int>(level * scale) + shift, 0, max);
            response[tap][level] = s.m_bNegativeImage ? max - value : value;
        }
    }

    // Binned pixels average with the partner of the same colour two (mosaic)
    // or one (monochrome) pixels on.
    const int stepX = shape.m_Geometry.m_nBinningX == 1 ? 0 : (shape.m_bMosaic ? 2 : 1);
    const int stepY = shape.m_Geometry.m_nBinningY == 1 ? 0 : (shape.m_bMosaic ? 2 : 1);
    struct Column {
        int m_nSensor;
        SceneColumn m_Scene[2];  // the pixel and its binning partner
    };
    std::vector<Column> columns(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) {
        Column& c = columns[static_cast<size_t>(x)];
        c.m_nSensor = SensorColumn(shape, s.m_bImageReversal, x);
        c.m_Scene[0] = SceneColumnAt(model, c.m_nSensor, frameId);
        c.m_Scene[1] = SceneColumnAt(model, c.m_nSensor + stepX, frameId);
    }
    const int splitX = twoTaps ? width / 2 : width;  // the first column of tap 2

    uint8_t* pixel = out.data();
    for (int y = 0; y < height; ++y) {
        const int row = SensorRow(shape, y);
        const int green[2] = {SceneGreenAt(model, row), SceneGreenAt(model, row + stepY)};
        for (int x = 0; x < width; ++x, pixel += shape.m_nBytes) {
            const Column& c = columns[static_cast<size_t>(x)];
            const Colour colour =
                shape.m_bMosaic ? SensorColour(model.m_bIsSonySensor, c.m_nSensor, row) : MONO;
            int level = SceneLevel(colour, c.m_Scene[0], green[0]);
            if (stepX || stepY) {
                level = (level + SceneLevel(colour, c.m_Scene[1], green[1])) / 2;
            }
            Put(pixel, shape.m_nBytes, response[x >= splitX ? 1 : 0][level]);
        }
    }
}

SimKovraView SimKovraSource::View() {
    return m_Device.WithCamera([](KvSimKovraCamera& camera) {
        SimKovraView view;
        view.m_pModel = &camera.Model();
        view.m_bColor = camera.IsColor();
        view.m_Settings = camera.Settings();
        view.m_nTriggeredFrames = camera.TriggeredFrames();
        return view;
    });
}

SimImageFormat SimKovraSource::NextFormat() {
    const SimKovraView view = View();
    SimImageFormat format = SimKovraFormat(view);
    if (view.m_Settings.m_eTriggerSource != KovraTriggerSource::Off) {
        if (view.m_nTriggeredFrames <= m_nTriggersSent) {
            format.m_nWidth = format.m_nHeight = 0;  // nothing to send
        }
        format.m_dFrameRate = TRIGGER_POLL_RATE;
    }
    return format;
}

void SimKovraSource::Fill(uint64_t frameId, const SimImageFormat& format, std::span<uint8_t> out) {
    SimKovraView view = View();
    if (view.m_Settings.m_eTriggerSource != KovraTriggerSource::Off) {
        ++m_nTriggersSent;
    }
    // The settings may have changed since the format was taken: the frame
    // keeps the format it was announced with.
    if (SimKovraFormat(view).PayloadSize() != format.PayloadSize()) {
        std::memset(out.data(), 0, out.size());
        return;
    }
    SimKovraFillFrame(view, frameId, out);
}

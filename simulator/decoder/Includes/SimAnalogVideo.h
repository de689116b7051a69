#pragma once
// The analog world in front of a decoder capture module: the scenes the
// cameras on its input pins look at, the signals on the pins (line count,
// colour or not) and the video standards a decoder can decode with.
//
// Samples are full-range YCbCr as the toolkit's YUV types carry them: Y 0..255,
// U and V centred on 0 (-128..127), from RGB by the BT.601 weights.

#include <array>
#include <cstdint>
#include <optional>

enum class SimScene : uint8_t {
    MovingColour,  // a colour gradient with a white square moving right, 2 s a crossing
    ColourBars,  // eight full-amplitude bars: white, yellow, cyan, green, magenta, red, blue, black
    GreyRamp,    // black on the left to white on the right, no colour
};

struct SimYuv {
    double m_dY = 0;
    double m_dU = 0;
    double m_dV = 0;
};

SimYuv SimYuvFromRgb(double r, double g, double b);
// The scene at a position of the picture (x and y from 0 to 1) at a time
// counted in fields since power-up.
SimYuv SimSceneSample(SimScene scene, double x, double y, uint64_t field);

struct SimAnalogSignal {
    SimScene m_eScene = SimScene::MovingColour;
    bool m_b625Lines = true;  // 625 lines at 50 fields/s, else 525 at 59.94
    bool m_bColour = true;    // carries a colour subcarrier
};

// What is connected to the six input pins of a decoder (1A, 1B, 2A, 2B, 3A, 3B
// on the TVP5145; AI1 .. AI6 on the SAA711x); no value: nothing connected.
using SimWiring = std::array<std::optional<SimAnalogSignal>, 6>;
// The module's test wiring: pin 0 the moving scene (625 lines), 1 colour bars
// (525 lines), 2 the grey ramp (625 lines), 3 nothing, 4 colour bars (625
// lines), 5 nothing.
const SimWiring& SimTestWiring();

// A video standard as a decoder delivers it: lines, the active picture in
// samples, and the frame rate (two fields a frame).
struct SimVideoStandard {
    const char* m_pName = "";
    bool m_b625Lines = true;
    uint32_t m_nWidth = 0;
    uint32_t m_nHeight = 0;
    double m_dFrameRate = 0;
};

// The standards of the TVP5145's standard register, 1 .. 12: NTSC, PAL, PAL M,
// PAL Nc, NTSC 4.43 and SECAM, each with square pixels and with ITU-R BT.601
// sampling (odd codes square, even codes BT.601).
std::optional<SimVideoStandard> SimTvpStandard(uint32_t code);
// The BT.601 standard of a line count (what automatic detection reports).
SimVideoStandard SimItuStandard(bool lines625);

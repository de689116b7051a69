#pragma once
// What a decoder chip makes of its inputs, as its registers set it (the
// chip's Picture()), and the frames a capture module builds from it in the
// output pixel type the host chose.
//
// Processing of a sample (full range, U and V centred on 0):
//   Y' = Y * contrast + brightness
//   (U', V') = saturation * rotation by hue of (U, V); 0 when colour is killed
// then, on the progressive converter, the black level and output level.

#include <cstdint>
#include <optional>
#include <span>

#include "SimAnalogVideo.h"

struct SimDecoderPicture {
    std::optional<SimAnalogSignal> m_Luma;    // no value: no video on the selected input
    std::optional<SimAnalogSignal> m_Chroma;  // the input the colour comes from
    SimVideoStandard m_Standard;              // what the chip decodes with
    bool m_bOutputEnabled = true;
    double m_dContrast = 1;
    double m_dBrightness = 0;  // added to Y
    double m_dSaturation = 1;
    double m_dHueDegrees = 0;
    bool m_bKillChroma = false;

    bool HasSignal() const { return m_Luma.has_value(); }
    bool HasColour() const { return !m_bKillChroma && m_Chroma && m_Chroma->m_bColour; }
};

// How the capture module lays a frame out.
struct SimFrameShape {
    uint32_t m_nPixelType = 0x10001;  // one of KvCaptureReg::OUTPUT_TYPES, maybe | INTERLACED
    bool m_bCropped = false;
    bool m_bProgressive = false;   // both fields from one instant (the progressive converter)
    bool m_bRemoveSetup = false;   // the converter takes the 7.5 IRE setup off black
    bool m_bLimitedRange = false;  // the converter's output level: Y 16 .. 235
};

// The frame size and rate that a picture and shape give.
struct SimFrameSize {
    uint32_t m_nWidth = 0;
    uint32_t m_nHeight = 0;
    double m_dFrameRate = 0;
};
SimFrameSize SimFrameSizeOf(const SimDecoderPicture& picture, const SimFrameShape& shape);
// Bytes per pixel of an output type (4:2:2 counts a pixel pair as two pixels).
uint32_t SimOutputBytesPerPixel(uint32_t pixelType);
// The GigE Vision pixel format a stream announces for an output type.
uint32_t SimOutputGigECode(uint32_t pixelType);

// The sample a decoder delivers at a frame position (x, y from 0 to 1) of the
// field counted since power-up, before the converter.
SimYuv SimDecodedSample(const SimDecoderPicture& picture, double x, double y, uint64_t field);
// Fills frame frameId (counted from 1): out must hold the frame's size times
// the type's bytes per pixel.
void SimRenderFrame(const SimDecoderPicture& picture, const SimFrameShape& shape, uint64_t frameId,
                    std::span<uint8_t> out);

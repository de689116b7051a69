#pragma once
// The frames of the Kovra camera behind the ZE Redeze: shaped by the camera's
// working settings as its console left them, so that a host sees a setting in
// the image it receives.
//
// - window and binning give the size; binning averages two (or four) sensor
//   pixels of the same colour, so a colour sensor keeps its mosaic;
// - the bit depth gives the format: 8 bits one byte a pixel, 10 and 12 bits
//   the low bits of a little-endian 16-bit word;
// - a colour camera sends its sensor's mosaic (Sony sensors start with red,
//   the others with green-red at the sensor's first pixel), so the window
//   start and the image reversal decide the pattern at the image's origin;
// - the test modes replace the scene: 1 a ramp along the line (x), 2 a ramp
//   down the columns (y), 3 a diagonal ramp that moves one step a frame
//   ((x + y + frame) in the pixel's range);
// - otherwise the scene (red rising along the line, green down the columns,
//   blue falling, a bright bar moving 8 columns a frame) is lit by the
//   exposure (e / (e + 2 ms) of full scale), scaled by each tap's gain above
//   the model's minimum and moved by its offset above 16; with two-tap readout
//   the left half of a line is tap 1, the right half tap 2; negative image and
//   image reversal act on the scene;
// - the frame rate is the camera's speed; a triggered camera sends one frame
//   for each frame its trigger inputs owe ("std" per trigger) and nothing else.
//
// Every pixel is a function of the settings and the frame id, so a test can
// compute what a frame must hold (SimKovraFillFrame).

#include <cstdint>
#include <span>

#include "KvSimKovraModels.h"
#include "KvSimKovraState.h"
#include "SimImageSource.h"

class SimRedezeDevice;

// What the video side needs to know of the camera for one frame.
struct SimKovraView {
    const KovraModelInfo* m_pModel = nullptr;
    bool m_bColor = false;
    KovraSettings m_Settings;
    int64_t m_nTriggeredFrames = 0;  // frames the trigger inputs started so far
};

// Format of the frames these settings give (frame rate: the camera's speed).
SimImageFormat SimKovraFormat(const SimKovraView& view);
// The GigE Vision pixel format of the camera's frames: Mono8/10/12, or the
// Bayer format of the pattern at the image's origin.
uint32_t SimKovraPixelFormat(const SimKovraView& view);
// Frame frameId of these settings; out holds SimKovraFormat(view).PayloadSize().
void SimKovraFillFrame(const SimKovraView& view, uint64_t frameId, std::span<uint8_t> out);

class SimKovraSource : public SimImageSource {
public:
    explicit SimKovraSource(SimRedezeDevice& device) : m_Device(device) {}
    // A triggered camera that owes no frame answers an empty format (nothing
    // is sent) and asks to be polled again soon.
    SimImageFormat NextFormat() override;
    void Fill(uint64_t frameId, const SimImageFormat& format, std::span<uint8_t> out) override;

private:
    SimKovraView View();

    SimRedezeDevice& m_Device;
    int64_t m_nTriggersSent = 0;  // owned by the sender's thread
};

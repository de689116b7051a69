#pragma once
// Frames shaped like a Kovra camera's, for the stream of the video-interface
// device that carries it: the size its window and binning give, its bit
// depth as Mono or Bayer 8/10/12 (10 and 12 bits laid out as the device's
// sample layout register says: in the low or the top bits of 16-bit
// little-endian words, or packed into a bit stream), the Bayer phase its
// sensor and window start give, and pixels in which its settings show:
// exposure and per-tap gain and offset scale the scene of SimKovraScene.h
// (colour bars, fine detail, a moving square, a grey ramp), the three test
// patterns replace it, image reversal mirrors it and the negative image
// inverts it.
//
// Values are computed in 12 bits, then cut to the bit depth:
//   scene   SimKovraScene at sensor column sx and line sy of the model's
//           sensor: its luma (SimSceneLuma) on a monochrome sensor; on a
//           Bayer sensor the channel of the pixel's mosaic colour
//   level   scene * min(1, exposure us / 20000) * 10^((gain - model minimum) / 20)
//           + 16 * (offset - 16), clipped to 0..4095; the tap is the sensor
//           half in dual-tap readout
//   test 1  16 * (x + frame), test 2 16 * (y + frame), test 3 16 * (x + y + frame),
//           mod 4096, at frame column x and line y
// Binning averages the binned sensor pixels: neighbours on a monochrome
// sensor, neighbours of the same colour (two apart) on a colour sensor, whose
// binned frame so keeps its Bayer pattern.

#include <cstdint>
#include <functional>
#include <span>

#include "KvDeviceRegisters.h"
#include "KvSimKovraState.h"
#include "SimImageSource.h"

struct SimKovraView {
    const KovraModelInfo* m_pModel = nullptr;
    KovraSettings m_Settings;
    bool m_bColor = false;
    int64_t m_nTriggeredFrames = 0;  // frames the camera's trigger inputs started so far
    uint32_t m_nSamples = KvDeviceReg::VIDEO_SAMPLES_LOW_BITS;  // layout of deep samples
};

SimImageFormat SimKovraFormat(const SimKovraView& view);
// Fills one frame of SimKovraFormat(view).PayloadSize() bytes.
void SimKovraFill(const SimKovraView& view, uint64_t frameId, std::span<uint8_t> out);

// A Kovra camera as an image source. The provider is called on the sender's
// thread for every frame and gives the camera's current settings (its owner
// takes whatever lock the camera needs). A triggered camera (trigger source
// set) sends one frame for each frame its trigger inputs owe: while it owes
// none the format is empty, so nothing is sent, and it is asked again soon.
class SimKovraImageSource : public SimImageSource {
public:
    using ViewProvider = std::function<SimKovraView()>;
    explicit SimKovraImageSource(ViewProvider provider) : m_Provider(std::move(provider)) {}

    SimImageFormat NextFormat() override;
    void Fill(uint64_t frameId, const SimImageFormat& format, std::span<uint8_t> out) override;

private:
    ViewProvider m_Provider;
    SimKovraView m_View;          // the settings the last format came from
    int64_t m_nTriggersSent = 0;  // frames sent for triggers
};

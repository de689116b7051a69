#pragma once
// The frames of a decoder capture module's data channel as an image source:
// the format the channel delivers now (its decoder's standard, the output
// pixel type the host chose, the cropping), and pixels rendered from the
// decoder's picture (SimDecoderPicture.h). A channel without video still
// sends black frames at its standard's rate, as the module does.

#include "SimCaptureModule.h"
#include "SimImageSource.h"

class SimDecoderImageSource : public SimImageSource {
public:
    SimDecoderImageSource(SimCaptureModule& module, uint32_t channel)
        : m_Module(module), m_nChannel(channel) {}

    SimImageFormat NextFormat() override;
    void Fill(uint64_t frameId, const SimImageFormat& format, std::span<uint8_t> out) override;

private:
    SimCaptureModule& m_Module;
    uint32_t m_nChannel;
    SimCaptureModule::Frame m_Frame;  // what the last format came from
};

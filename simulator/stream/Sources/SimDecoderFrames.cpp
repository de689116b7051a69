/*
 * Couples the decoder module's current frame to the sender: NextFormat fetches the channel's frame
 * and keeps it in m_Frame, and Fill renders that kept picture, so each Fill draws the frame whose
 * format NextFormat last gave.
 */
#include "SimDecoderFrames.h"

SimImageFormat SimDecoderImageSource::NextFormat() {
    m_Frame = m_Module.CurrentFrame(m_nChannel);
    SimImageFormat format;
    format.m_nWidth = m_Frame.m_Size.m_nWidth;
    format.m_nHeight = m_Frame.m_Size.m_nHeight;
    format.m_nPixelFormat = SimOutputGigECode(m_Frame.m_Shape.m_nPixelType);
    format.m_dFrameRate = m_Frame.m_Size.m_dFrameRate;
    return format;
}

void SimDecoderImageSource::Fill(uint64_t frameId, const SimImageFormat&, std::span<uint8_t> out) {
    SimRenderFrame(m_Frame.m_Picture, m_Frame.m_Shape, frameId, out);
}

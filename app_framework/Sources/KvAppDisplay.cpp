// What KvApp itself does with the display window: the conversion flags every
// display and conversion uses, the channels it shows, closing them around a
// change and bringing them back, and the settings of the Options sheet that
// the display takes.
#include "KvApp.h"
#include "KvCameraInterface.h"
#include "KvConversionFlags.h"
#include "KvDisplayEx.h"
#include "KvImageBuffer.h"
#include "KvPixelType.h"

void KvApp::MakeDisplay() {
    if (!m_pDisplay) {
        m_pDisplay = std::make_shared<KvDisplayEx>();
        ApplyDisplaySettings();
    }
}

uint32_t KvApp::GetConversionFlags() const {
    if (m_pDeviceSet && m_Options.m_bDeviceConversionFlags) {
        return m_pDeviceSet->GetConversionFlags();
    }
    if (!m_pDeviceSet || (m_pDeviceSet->GetPixelType() & KvPixelID::FAMILY_COLOR) == 0) {
        return 0;
    }
    uint32_t flags = m_pDeviceSet->GetConversionFlags();
    if (m_Settings.m_bBayerInterpolation) {
        flags |= KvConversion::INTERPOLATE;
    }
    return flags;
}

uint32_t KvApp::GetDisplayFlags() const {
    return GetConversionFlags() | (m_Settings.m_bDisplayVSync ? KvConversion::DISPLAY_VSYNC : 0);
}

bool KvApp::DisplayShowsChannel(uint32_t channel) const {
    return m_pDisplay && m_pDisplay->IsChannelOpen(channel);
}

void KvApp::CloseChannelDisplay(uint32_t channel) {
    if (m_pDisplay) {
        m_pDisplay->CloseChannel(channel);
    }
}

// The window stays open while its channels are closed around a change, so
// the channel comes back in the pane it had.
void KvApp::ReopenChannelDisplay(uint32_t channel) {
    if (!m_pDisplay || !m_pDeviceSet) {
        return;
    }
    m_pDisplay->SetRGBFilter(channel, m_pDeviceSet->GetRGBFilter());
    m_pDisplay->OpenChannel(channel, GetImageBuffer(channel), GetDisplayFlags());
}

void KvApp::CloseDisplayWindow() {
    if (m_pDisplay) {
        m_pDisplay->CloseDisplayWindow();
    }
}

void KvApp::ApplyDisplaySettings() {
    if (m_pDisplay) {
        m_pDisplay->SetRGBMode(m_Settings.m_nDisplayRGBMode != 1);
        m_pDisplay->SetMemoryType(m_Settings.m_nDisplayMemoryType != 0 ? KvDisplayEx::MEMORY_SYSTEM
                                                                       : KvDisplayEx::MEMORY_VIDEO);
    }
}

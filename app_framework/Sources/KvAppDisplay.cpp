// What KvApp itself does with the display window: the channels it shows, and
// the settings of the Options sheet that the display takes. The display
// library joins the framework together with the acquisition page, which makes
// the display object and hands it over with SetDisplay; until a display
// exists no channel is shown and there is nothing to close.
#include "KvApp.h"

bool KvApp::DisplayShowsChannel(uint32_t) const {
    return false;
}

void KvApp::CloseChannelDisplay(uint32_t) {}

void KvApp::ReopenChannelDisplay(uint32_t) {}

void KvApp::CloseDisplayWindow() {}

void KvApp::ApplyDisplaySettings() {}

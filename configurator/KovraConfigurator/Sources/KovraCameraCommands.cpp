/*
 * Registers the camera reset and camera info dialogs as the handlers of their application
 * commands.
 */
#include "KovraCameraCommands.h"

#include "CCamInfo.h"
#include "CDlgReset.h"
#include "KvAppCommands.h"

void KovraAddCameraCommands(KvAppOptions& options) {
    options.m_Commands[KvCmd::RESET_CAMERA] = [](KvApp& app) { CDlgReset::Open(app); };
    options.m_Commands[KvCmd::CAMINFO] = [](KvApp& app) { CCamInfo::Open(app); };
}

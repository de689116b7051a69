#pragma once
// KovraGEV's commands that work on a camera of the family: "Reset Camera"
// opens the camera reset dialog, the sheet's "&CamInfo" button the camera
// information. With any other camera they do nothing.

#include "KvApp.h"

void KovraAddCameraCommands(KvAppOptions& options);

#pragma once
// The typed commands that change the image format ("shw", "svw", "sdm",
// "sbd") are not sent to the camera as typed: the grabber and the running
// channels would go on with the old format. The page carries them out
// through the camera's parameters and the writer instead, which stops the
// channels, pushes the change, commits the new format to the grabber and
// restarts what ran.

#include <string_view>

#include "KvResultCodes.h"

class CameraLinkGigE;
class VarkelKovra;

// The set commands of the image format.
bool KovraIsImageFormatCommand(std::string_view mnemonic);

// Writes what the typed value asks for: "shw LEFT RIGHT", "svw TOP BOTTOM",
// "sdm on|off", "sbd 8|10|12" (the value is the text after the mnemonic). A
// value the camera would not take changes nothing and answers
// KvCode::INVALID_ARGUMENT with the
// reason in the camera's error record; otherwise the writer's code.
KvResult KovraApplyImageFormatCommand(CameraLinkGigE& writer, VarkelKovra& camera,
                                      std::string_view mnemonic, std::string_view value);

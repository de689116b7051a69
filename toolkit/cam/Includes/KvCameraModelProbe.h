#pragma once
// Which camera model sits behind a video-interface device, asked over the
// camera's serial console (port 1 of the device): the answer to "gmn" and the
// cut that turns that answer into a registered model name. The connection
// page of an application and kvtool both identify the camera this way before
// they create it through the camera registry.

#include <string>
#include <string_view>

#include "KvResultCodes.h"

class KvDevice;

// The model name in a camera's answer: the 11 characters from "VKR-" on, ended
// before the last 'G', 'V', 'g' or 'v' among characters 1 to 10 of them, with
// the dashes left at the end dropped. "VKR-Q1-GE-1M" gives "VKR-Q1". Empty when
// the answer holds no "VKR-".
std::string KvCutCameraModelName(std::string_view answer);

// Sets the console port to "8N1-9600", drops what is queued, sends the
// command with a carriage return and a zero byte, and collects the reply until
// the line is silent (at most 100 bytes, zero bytes left out). The code of the
// device call that failed; an empty reply is no failure.
KvResult KvAskConsole(KvDevice& device, std::string_view command, std::string& answer);

// The same with "gmn", the camera's model name.
KvResult KvAskCameraModel(KvDevice& device, std::string& answer);

#pragma once
// The configuration dialog of the capture driver (resource 100): its title
// and the ids of its controls, shared by the driver's dialog procedure and
// the windows that show the dialog.

#include <cstdint>

namespace CaptaluvoDialogIds {
inline constexpr const char* TITLE = "Quenlo RD7040-CL Configuration";
inline constexpr int32_t GRABBER_FILE = 101;  // edit "Grabber Configuration File"
inline constexpr int32_t CAMERA_FILE = 102;   // edit "Camera Configuration File"
inline constexpr int32_t BROWSE_GRABBER_FILE = 103;
inline constexpr int32_t BROWSE_CAMERA_FILE = 104;
inline constexpr int32_t DEVICE = 105;  // drop-down list "Device"
}  // namespace CaptaluvoDialogIds

#pragma once
// The command ids of the main menu (menu 128) and of the main sheet's
// buttons: menu items, accelerators and buttons send these numbers
// (KvUiIds.h names the QActions "cmdN" and the buttons "ctlN").

namespace KvCmd {
// File
inline constexpr int NEW = 57600;                    // "&New\tCtrl+N"
inline constexpr int OPEN = 57601;                   // "&Open...\tCtrl+O"
inline constexpr int SAVE = 57603;                   // "&Save...\tCtrl+S"
inline constexpr int SAVE_AS = 32778;                // "Save &As...\tCtrl+V"
inline constexpr int SAVE_ADAPTER_AS_INDEX = 32782;  // "Save adapter as index"
inline constexpr int IGNORE_CONNECTIVITY = 32814;    // "Ignore connectivity information"
inline constexpr int EXIT = 57665;                   // "E&xit"
// Camera and device
inline constexpr int RESET_CAMERA = 32779;       // "Reset Camera"
inline constexpr int RESET_IP_DEVICE = 32807;    // "&Reset IP Device"
inline constexpr int TEST_CONNECTION = 3;        // "&Test connection"
inline constexpr int RECONNECT = 6;              // "Re&connect"
inline constexpr int SAVE_TO_FLASH = 32817;      // "Sa&ve device configuration to flash..."
inline constexpr int COLOR_ADJUSTMENTS = 32848;  // "Color Adjustments"
inline constexpr int RESET_PLC_COUNT = 32800;    // "Set PLC Interrupt count to 0"
// Tools
inline constexpr int INFORMATION_TOOL = 32811;   // "Run &Information Gathering Tool..."
inline constexpr int STATISTICS_TOOL = 32812;    // "Run &Driver Statistics Tool..."
inline constexpr int INSTALLATION_TOOL = 32815;  // "Run Driver Installation Tool..."
inline constexpr int OPTIONS = 32810;            // "&Options..."
// Help
inline constexpr int ABOUT = 57664;  // "&About..."
// Buttons of the main sheet
inline constexpr int HELP = 5001;     // "&Help"
inline constexpr int CAMINFO = 999;   // "&CamInfo"
inline constexpr int GENICAM = 1000;  // "&Gen<i>Cam"
// Tessary's one button of the main sheet, "&Configure..."
inline constexpr int CONFIGURE = 32821;
// Tessary's menu only
inline constexpr int SIGNAL_DIALOG = 32834;
inline constexpr int GPIO_CONTROL = 32846;
inline constexpr int SERIAL_LINK = 1068;
}  // namespace KvCmd

#pragma once
// The host's texts and the two boxes it shows them in.

#include <initializer_list>
#include <string>
#include <string_view>

#include "ComBase.h"

namespace TelvaneString {
inline constexpr std::string_view UNDEFINED_ERROR = "Undefined error: %lX";  // 101
inline constexpr std::string_view NO_EXCLUSIVE_ACCESS =
    "Can't acquire exclusive access to the connection.\nPlease make sure the connection is not "
    "used exclusively by one of plug-ins.";                                     // 102
inline constexpr std::string_view DISCONNECT = "Disconnect";                    // 103
inline constexpr std::string_view CONNECT = "Connect";                          // 104
inline constexpr std::string_view PROJECT_PROPERTIES = "Project Properties";    // 105
inline constexpr std::string_view CANT_LOAD_PLUGIN = "Can't load plug-in: %s\nError: %s";  // 106
inline constexpr std::string_view VIEWS = "Views";                              // 107
inline constexpr std::string_view TRANSPORTS = "Transports";                    // 108
inline constexpr std::string_view COMMON = "Common";                            // 109
inline constexpr std::string_view NO_TRANSPORT = "Connection transport is not defined!";  // 110
inline constexpr std::string_view CONNECTED = "  Connected  ";                  // 111
inline constexpr std::string_view DISCONNECTED = "  Disconnected  ";            // 112
inline constexpr std::string_view CANT_INIT_TRANSPORT =
    "Can't initialize transport: %s of plug-in: %s\nError: %s";                 // 114
inline constexpr std::string_view SAVE_CHANGES = "Save document changes?";      // 119
inline constexpr std::string_view FILTER_PROJECTS = "KovraTerminal Project Files";  // 121
inline constexpr std::string_view FILTER_ALL = "All Files";                     // 122
inline constexpr std::string_view DEFAULT_EXTENSION = "tlprj";                  // 123
inline constexpr std::string_view UNTITLED = "Untitled";                        // 124
inline constexpr std::string_view CANT_LOAD_XML = "Error: can't load XML document";  // 125
inline constexpr std::string_view UNDEFINED = "Undefined";                      // 126
inline constexpr std::string_view NO_MATCHING_PLUGIN = "Error: can't find matching plug-in: %s";  // 127
inline constexpr std::string_view PROGRAM = "KovraTerminal";                    // 128
inline constexpr std::string_view NO_MATCHING_VIEW =
    "Error: can't find matching view: %s of plug-in: %s";                       // 129
inline constexpr std::string_view NO_MATCHING_TRANSPORT =
    "Error: can't find matching transport: %s of plug-in: %s";                  // 130
inline constexpr std::string_view CANT_INIT_VIEW =
    "Can't initialize view: %s of plug-in: %s\nError: %s";                      // 131
inline constexpr std::string_view CANT_INIT_PROP_PAGE =
    "Can't initialize property page: %s of plug-in: %s\nError: %s";             // 133
inline constexpr std::string_view READY = "Ready";                              // 57345
}  // namespace TelvaneString

// The pattern with each "%s" replaced by the next argument in turn.
std::string TelvaneFormat(std::string_view pattern, std::initializer_list<std::string_view> args);

// The system's text for hr, or string 101 with the code when it has none.
std::string TelvaneErrorText(HRESULT hr);

// A message of the host (caption "KovraTerminal").
void TelvaneMessage(std::string_view text);
// The error box (error icon, caption "KovraTerminal"): with described, the
// description of the thread's error information when there is one (a failing
// XML call, a transport that says why it cannot open), otherwise the error
// text of hr.
void TelvaneErrorBox(HRESULT hr, bool described = false);

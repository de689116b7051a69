#pragma once
// The commands of kvtool; each answers the process exit status.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "KvToolArgs.h"

class KvConfig;
class KvDevice;
class KvErrorInterface;
class GvcpClient;
struct KvStreamStatistics;

struct KvToolCommand {
    std::string_view m_sName;
    size_t m_nMinArgs;
    size_t m_nMaxArgs;
    int (*m_pRun)(const KvToolArgs& args);
};

// Null for an unknown name.
const KvToolCommand* FindKvToolCommand(std::string_view name);

// Shared by the commands in files of their own (KvToolShared.cpp).
// A 32-bit number in C notation (0x.. hexadecimal, 0.. octal, decimal).
bool KvToolParseNumber(const std::string& text, uint32_t& value);
// Reports on standard error and answers the exit status 1.
int KvToolFail(const std::string& text);
int KvToolFail(const KvErrorInterface& source);
// One entry for the device at address: as its controller, or (for reading
// only) without taking control.
void FillKvToolConfig(const std::string& address, bool control, KvConfig& config);
// Connects to --address, with the control privilege or as a monitor; reports a
// failure on standard error.
bool KvToolOpenDevice(const KvToolArgs& args, KvDevice& device, bool control);
// The device's GenICam file through its first URL, unpacked when zipped:
// through a connected device, or through a bare control channel.
bool KvToolReadGenICam(KvDevice& device, std::string& xml, std::string& error);
bool KvToolReadGenICam(GvcpClient& channel, std::string& xml, std::string& error);

int KvToolConsole(const KvToolArgs& args);     // KvToolConsole.cpp
int KvToolLinkSerial(const KvToolArgs& args);  // KvToolLinkSerial.cpp
// In the imaging module (KvToolImaging.h).
int KvToolGrab(const KvToolArgs& args);      // KvToolGrab.cpp
int KvToolCamera(const KvToolArgs& args);    // KvToolCamera.cpp
int KvToolXmlCheck(const KvToolArgs& args);  // KvToolXmlCheck.cpp
int KvToolCameras(const KvToolArgs& args);   // KvToolCameras.cpp

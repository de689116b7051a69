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
struct KvStreamStatistics;

struct KvToolCommand {
    std::string_view m_sName;
    size_t m_nMinArgs;
    size_t m_nMaxArgs;
    int (*m_pRun)(const KvToolArgs& args);
};

// Null for an unknown name.
const KvToolCommand* FindKvToolCommand(std::string_view name);

// Shared by the commands in files of their own.
// Reports on standard error and answers the exit status 1.
int KvToolFail(const std::string& text);
int KvToolFail(const KvErrorInterface& source);
// One entry for the device at address: as its controller, or (for reading
// only) without taking control.
void FillKvToolConfig(const std::string& address, bool control, KvConfig& config);
// Connects to --address, with the control privilege or as a monitor; reports a
// failure on standard error.
bool KvToolOpenDevice(const KvToolArgs& args, KvDevice& device, bool control);
// The device's GenICam file through its first URL, unpacked when zipped.
bool KvToolReadGenICam(KvDevice& device, std::string& xml, std::string& error);

// The options of the grab commands: --count N (default 10) and --output DIR,
// which is created when missing.
struct KvToolGrabOptions {
    uint32_t m_nCount = 10;
    std::string m_sOutput;
};
bool KvToolParseGrabOptions(const std::vector<std::string>& args, KvToolGrabOptions& options,
                            std::string& error);
// DIR/image_NNNN for an image id (the extension is the caller's).
std::string KvToolImagePath(const KvToolGrabOptions& options, uint32_t imageID);
// What a grab command prints at the end: images, frame rate and bandwidth
// (between the first and the last image), and the stream's packets.
struct KvToolGrabSummary {
    uint32_t m_nGood = 0;
    uint32_t m_nBad = 0;
    uint32_t m_nSaved = 0;
    std::string m_sOutput;
    uint64_t m_nBytes = 0;
    double m_dSeconds = 0;
    uint32_t m_nWidth = 0;
    uint32_t m_nHeight = 0;
    uint32_t m_nPixelFormat = 0;
    size_t m_nPayload = 0;
};
void KvToolPrintGrabSummary(const KvToolGrabSummary& summary, const KvStreamStatistics& statistics,
                            uint32_t packetSize);

int KvToolConsole(const KvToolArgs& args);     // KvToolConsole.cpp
int KvToolLinkSerial(const KvToolArgs& args);  // KvToolLinkSerial.cpp
int KvToolGrab(const KvToolArgs& args);        // KvToolGrab.cpp

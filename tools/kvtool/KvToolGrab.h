#pragma once
// kvtool grab: its options, shared by the device-level grab (KvToolGrab.cpp)
// and the grab through a camera object (KvToolGrabCamera.cpp).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "KvSavingFormat.h"
#include "KvToolArgs.h"

// The options of the grab commands: --count N (default 10) and --output DIR,
// which is created when missing; --camera, --type and --set for the grab
// through a camera object; --format bmp|tiff|raw|avi (default bmp) with
// --codec NAME and --quality Q for a movie, whose file --output then names.
struct KvToolGrabOptions {
    uint32_t m_nCount = 10;
    std::string m_sOutput;
    KvSavingFormat m_eFormat = KvSavingFormat::Bmp;
    bool m_bFormatGiven = false;
    std::string m_sCodec;      // the movie's compressor (an FFmpeg encoder name)
    uint32_t m_nQuality = 75;  // for the compressors with a quality
    bool m_bCamera = false;    // through a camera object of the camera registry
    std::string m_sType;       // the camera kind; empty: identify it
    // Camera parameters (by name) set before grabbing, in the order given.
    std::vector<std::pair<std::string, std::string>> m_Settings;
};

class KvChannel;
class KvDevice;
struct KvStreamStatistics;

bool KvToolParseGrabOptions(const std::vector<std::string>& args, KvToolGrabOptions& options,
                            std::string& error);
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
// The packet counters of a stream channel, one line.
void KvToolPrintPacketStatistics(const KvStreamStatistics& statistics, uint32_t packetSize);
void KvToolPrintPacketStatistics(KvDevice& device, const KvChannel& channel);

// The grab through a camera object created by the camera registry.
int KvToolGrabCamera(const KvToolArgs& args, const KvToolGrabOptions& options);

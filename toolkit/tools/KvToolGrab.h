#pragma once
// kvtool grab: its options, shared by the device-level grab (KvToolGrab.cpp)
// and the grab through a camera object (KvToolGrabCamera.cpp).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "KvToolArgs.h"

struct KvToolGrabOptions {
    uint32_t m_nCount = 10;
    std::string m_sOutput;
    bool m_bCamera = false;  // through a camera object of the camera registry
    std::string m_sType;     // the camera kind; empty: identify it
    // Camera parameters (by name) set before grabbing, in the order given.
    std::vector<std::pair<std::string, std::string>> m_Settings;
};

class KvChannel;
class KvDevice;

// The packet counters of an open stream channel, one line.
void KvToolPrintPacketStatistics(KvDevice& device, const KvChannel& channel);

// The grab through a camera object created by the camera registry.
int KvToolGrabCamera(const KvToolArgs& args, const KvToolGrabOptions& options);

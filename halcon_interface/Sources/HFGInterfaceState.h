#pragma once
// What the interface keeps between the host's calls, one per loaded library:
// the configuration loaded at FGInit, the class record, the open instances by
// device name and the instance opened last.

#include <map>
#include <memory>

#include "HFGInstance.h"
#include "KvConfig.h"
#include "KvPixelType.h"
#include "KvString.h"

struct HFGInterfaceState {
    KvConfig m_Config;
    FGClass* m_pClass = nullptr;
    // A device is open at most once.
    std::map<KvString, std::unique_ptr<HFGInstance>> m_Instances;
    // The instance made by the latest successful open request; its camera's
    // parameters are the ones the parameter query lists.
    HFGInstance* m_pCurrent = nullptr;
};

HFGInterfaceState& HFGState();

inline constexpr int32_t HFG_INTERFACE_REVISION = 2;

// The configuration file the interface and its cameras read.
inline constexpr const char* HFG_CONFIG_FILE = "Config.xml";

// What colour frames are converted into: three planes of 8-bit samples, one
// host image each.
inline constexpr uint64_t HFG_CONVERSION_TARGET = KvPixelID::RGB24_PLANAR;

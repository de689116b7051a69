#pragma once
// The commands of kvtool; each answers the process exit status.

#include <string>
#include <string_view>

#include "KvToolArgs.h"

class KvDevice;

struct KvToolCommand {
    std::string_view m_sName;
    size_t m_nMinArgs;
    size_t m_nMaxArgs;
    int (*m_pRun)(const KvToolArgs& args);
};

// Null for an unknown name.
const KvToolCommand* FindKvToolCommand(std::string_view name);

// Shared by the commands.
int KvToolFail(const std::string& text);
// Connects to --address; with control takes the control privilege.
bool KvToolOpenDevice(const KvToolArgs& args, KvDevice& device, bool control);
// The device's GenICam file through its first URL, unpacked when zipped.
bool KvToolReadGenICam(KvDevice& device, std::string& xml, std::string& error);

// grab --count N --output DIR (KvToolGrab.cpp).
int KvToolGrab(const KvToolArgs& args);

#pragma once
// The module's log set-up when the library is loaded: the ini file
// "KovraGigE.ini" next to the executable says whether the module logs and at
// which thresholds; the log goes to the folder "Binaries" under the folder
// named by the variable "KOVRAGIGE_ROOT".
//
//   [Debug]        Log=1       non-zero: the module writes its log
//   [DebugLevel]   File=1      threshold of the file target (0 off)
//                  Console=4   threshold of the console target (0 off)

#include <cstdint>

#include "KvString.h"

inline constexpr const char* KOVRA_INI_FILE = "KovraGigE.ini";
inline constexpr const char* KOVRA_ROOT_VARIABLE = "KOVRAGIGE_ROOT";
inline constexpr const char* KOVRA_LOG_NAME = "KovraGiGE";

struct KovraLogSetup {
    KvString m_sIniPath;
    KvString m_sLogFolder;
    int64_t m_nLog = 0;
    int64_t m_nFileLevel = 0;
    int64_t m_nConsoleLevel = 0;
};

// The set-up for an executable path and the value of KOVRAGIGE_ROOT (null
// when the variable is not set; at most 260 characters of it are used).
KovraLogSetup KovraReadLogSetup(const KvString& executablePath, const char* root);
// Opens the log when the set-up asks for it; true when it did.
bool KovraStartLog(const KovraLogSetup& setup);

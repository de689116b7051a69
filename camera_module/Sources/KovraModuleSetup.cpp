/*
 * Reads the module's logging settings from an ini file beside the executable and starts the log
 * with them. A static object does this when the library loads, and at unload it closes the log
 * only if it opened it.
 */
#include "KovraModuleSetup.h"

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "KvIniSettings.h"
#include "VkrLog.h"

KovraLogSetup KovraReadLogSetup(const KvString& executablePath, const char* root) {
    KovraLogSetup setup;
    const size_t slash = executablePath.ReverseFind('/');
    // With no slash in the path, the ini file name stands alone as a relative path.
    setup.m_sIniPath =
        (slash == KvString::npos ? KvString() : executablePath.Left(slash + 1)) + KOVRA_INI_FILE;
    // A null root gives the log folder "/Binaries/"; a longer root is cut to 260 characters.
    const std::string rootText = root ? std::string(root).substr(0, 260) : std::string();
    setup.m_sLogFolder = KvString(rootText) + "/Binaries/";

    const KvIniSettings ini(setup.m_sIniPath);
    setup.m_nFileLevel = ini.GetInt("DebugLevel", "File", 0);
    setup.m_nConsoleLevel = ini.GetInt("DebugLevel", "Console", 0);
    // Missing keys read as 0, which leaves logging off and makes KovraStartLog return false.
    setup.m_nLog = ini.GetInt("Debug", "Log", 0);
    return setup;
}

bool KovraStartLog(const KovraLogSetup& setup) {
    if (setup.m_nLog == 0) {
        return false;
    }
    VLInitLogA(KOVRA_LOG_NAME, setup.m_sLogFolder.c_str_ascii(), 0, 1, 1);
    VLSetLogSeverityThreshold(7, 1);
    VLSetLogSeverityThreshold(static_cast<int>(setup.m_nFileLevel), 2);
    VLSetLogSeverityThreshold(static_cast<int>(setup.m_nConsoleLevel), 3);
    return true;
}

namespace {

KvString ExecutablePath() {
    std::error_code error;
    // Reads the Linux /proc link; on any error the path is empty.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? KvString() : KvString(exe.string());
}

// The module's life: its log opens when the library is loaded and closes when
// it is unloaded, if the module opened it (a host's own log stays open).
struct KovraModuleLife {
    bool m_bLogOpened = false;
    KovraModuleLife() {
        m_bLogOpened =
            KovraStartLog(KovraReadLogSetup(ExecutablePath(), getenv(KOVRA_ROOT_VARIABLE)));
    }
    ~KovraModuleLife() {
        if (m_bLogOpened) {
            VLCloseLog();
        }
    }
};
const KovraModuleLife g_ModuleLife;

}  // namespace

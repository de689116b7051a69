// kvtool cameras: the camera kinds the camera registry offers on this machine,
// as the programs' camera choice lists them, and what became of each file of
// the camera-module folder. Exits 1 when a module file could not be loaded or
// no kind is registered, so an installation can be checked from a shell.
#include <iostream>

#include "KvCameraRegistry.h"
#include "KvToolCommands.h"

int KvToolCameras(const KvToolArgs&) {
    const std::vector<KvCameraEntry> cameras = KvCameraRegistry().GetCameras();
    std::cout << "camera modules in " << KvCameraRegistry::GetModuleFolder().str() << "\n";
    bool failed = false;
    for (const KvModuleReport& report : KvCameraRegistry::GetModuleReports()) {
        std::cout << "  " << report.m_sPath.str();
        if (report.m_bLoaded) {
            std::cout << ": loaded\n";
        } else {
            std::cout << ": not loaded: " << report.m_sError.str() << "\n";
            failed = true;
        }
    }
    std::cout << cameras.size() << " camera kinds\n";
    for (const KvCameraEntry& entry : cameras) {
        std::cout << "  " << entry.m_sName.str() << " (" << entry.m_sVendor.str() << ")";
        if (!entry.m_sModule.IsEmpty()) {
            std::cout << " from " << entry.m_sModule.str();
        }
        std::cout << "\n";
    }
    return failed || cameras.empty() ? 1 : 0;
}

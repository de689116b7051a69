// Whether the node-map library can be loaded. It is looked for below the
// toolkit's folder first ("GenICam/lib"), then next to the toolkit's
// binaries, then on the system's search path; GENICAM_ROOT is pointed at the
// toolkit's GenICam folder, where the node map finds its file repository.
#include <dlfcn.h>

#include <atomic>
#include <cstdlib>

#include "KvGigEVisionDevice.h"
#include "KvLocations.h"

namespace {
constexpr const char* GENAPI_LIBRARY = "libGenApi.so";
std::atomic<bool> g_bAvailable{false};
}  // namespace

bool KvGigEVisionDevice::IsAvailable() {
    if (g_bAvailable) {
        return true;
    }
    char folder[1024] = {};
    if (TessaryBinariesLocation(folder, sizeof folder) != KvCode::OK) {
        folder[0] = '\0';
    }
    const std::string root = std::string(folder) + "/GenICam";
    ::setenv("GENICAM_ROOT", root.c_str(), 1);
    // Loaded for good: its code stays in use as long as the process runs.
    for (const std::string& candidate :
         {root + "/lib/" + GENAPI_LIBRARY, std::string(folder) + "/" + GENAPI_LIBRARY,
          std::string(GENAPI_LIBRARY)}) {
        if (::dlopen(candidate.c_str(), RTLD_NOW | RTLD_GLOBAL) != nullptr) {
            g_bAvailable = true;
            break;
        }
    }
    return g_bAvailable;
}

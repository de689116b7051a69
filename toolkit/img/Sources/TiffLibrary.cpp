#include "TiffLibrary.h"

#include <dlfcn.h>

namespace {

// The soname of the libtiff whose header we were built against.
constexpr const char* TIFF_SONAME = "libtiff.so.6";
constexpr const char* MISSING = "TIFF files cannot be read or written on this machine: ";

struct Loaded {
    TiffLibrary m_Library;
    bool m_bUsable = false;
    std::string m_sProblem;

    Loaded() {
        // Kept for the life of the process: a file may be open in any thread.
        void* handle = ::dlopen(TIFF_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* reason = ::dlerror();
            m_sProblem = std::string(MISSING) + TIFF_SONAME + " cannot be loaded" +
                         (reason ? std::string(": ") + reason : std::string());
            return;
        }
#define KV_TIFF_FIND(name)                                                               \
    m_Library.name = reinterpret_cast<decltype(m_Library.name)>(::dlsym(handle, #name)); \
    if (!m_Library.name) {                                                               \
        m_sProblem = std::string(MISSING) + TIFF_SONAME + " lacks " #name;               \
        return;                                                                          \
    }
        KV_TIFF_FUNCTIONS(KV_TIFF_FIND)
#undef KV_TIFF_FIND
        m_bUsable = true;
    }
};

}  // namespace

const TiffLibrary* LoadTiffLibrary(std::string& problem) {
    static const Loaded loaded;
    if (!loaded.m_bUsable) {
        problem = loaded.m_sProblem;
        return nullptr;
    }
    return &loaded.m_Library;
}

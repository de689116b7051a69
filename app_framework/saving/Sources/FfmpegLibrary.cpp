/*
 * Loads FFmpeg's four libraries by soname at run time and looks up each function named in
 * KV_FFMPEG_FUNCTIONS into one table. The work happens once, in a function-local static whose
 * initialisation C++ makes thread-safe. Every later call gets the same table or the same first
 * problem. Handles are never closed.
 */
#include "FfmpegLibrary.h"

#include <dlfcn.h>

namespace {

// Two levels, so that a version macro is expanded to its number before being turned into text.
#define KV_STRING(x) #x
#define KV_SONAME(library, major) "lib" #library ".so." KV_STRING(major)

struct Loaded {
    FfmpegLibrary m_Library;
    bool m_bUsable = false;
    std::string m_sProblem;

    // Kept for the life of the process: the encoders' code stays in use.
    void* Open(const char* soname) {
        // RTLD_NOW resolves all symbols at load, and RTLD_LOCAL keeps them out of the global
        // namespace.
        void* handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
        // Only the first failure is kept as the reported problem.
        if (!handle && m_sProblem.empty()) {
            const char* reason = ::dlerror();
            m_sProblem = std::string(soname) + " cannot be loaded" +
                         (reason ? std::string(": ") + reason : std::string());
        }
        return handle;
    }

    Loaded() {
        void* const avutil = Open(KV_SONAME(avutil, LIBAVUTIL_VERSION_MAJOR));
        void* const swscale = Open(KV_SONAME(swscale, LIBSWSCALE_VERSION_MAJOR));
        void* const avcodec = Open(KV_SONAME(avcodec, LIBAVCODEC_VERSION_MAJOR));
        void* const avformat = Open(KV_SONAME(avformat, LIBAVFORMAT_VERSION_MAJOR));
        // All four are tried before checking, so the problem names the first library that failed.
        if (!avutil || !swscale || !avcodec || !avformat) {
            return;
        }
// The first missing function stops loading, and m_bUsable stays false.
#define KV_FFMPEG_FIND(library, name)                                                     \
    m_Library.name = reinterpret_cast<decltype(m_Library.name)>(::dlsym(library, #name)); \
    if (!m_Library.name) {                                                                \
        m_sProblem = "FFmpeg lacks " #name;                                               \
        return;                                                                           \
    }
        KV_FFMPEG_FUNCTIONS(KV_FFMPEG_FIND)
#undef KV_FFMPEG_FIND
        m_bUsable = true;
    }
};

}  // namespace

const FfmpegLibrary* LoadFfmpegLibrary(std::string& problem) {
    static const Loaded loaded;
    if (!loaded.m_bUsable) {
        problem = loaded.m_sProblem;
        return nullptr;
    }
    return &loaded.m_Library;
}

/*
 * Loads libcurl at run time and keeps a table of the few functions the HTTP downloads call. The
 * first call to LoadCurlLibrary opens the library, looks up each function and runs curl's global
 * initialisation, recording the first step that fails. Every later call reuses that one result, so
 * a failure is never retried within the process.
 */
#include "CurlLibrary.h"

#include <dlfcn.h>

namespace {

// The soname of the libcurl whose header we were built against.
constexpr const char* CURL_SONAME = "libcurl.so.4";

template <typename F>
bool Find(void* handle, const char* name, F& function) {
    // dlsym yields an untyped pointer; the cast gives it the table member's type, and null means
    // the library lacks that name.
    function = reinterpret_cast<F>(::dlsym(handle, name));
    return function != nullptr;
}

struct Loaded {
    CurlLibrary m_Library{};
    bool m_bUsable = false;
    std::string m_sProblem;

    Loaded() {
        // Kept for the life of the process: curl's global state must not go.
        void* handle = ::dlopen(CURL_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* reason = ::dlerror();
            // dlerror may give null, in which case the message ends after "cannot be loaded".
            m_sProblem = std::string(CURL_SONAME) + " cannot be loaded" +
                         (reason ? std::string(": ") + reason : std::string());
            return;
        }
        CurlLibrary& l = m_Library;
        if (!Find(handle, "curl_global_init", l.global_init) ||
            !Find(handle, "curl_easy_init", l.easy_init) ||
            !Find(handle, "curl_easy_cleanup", l.easy_cleanup) ||
            !Find(handle, "curl_easy_setopt", l.easy_setopt) ||
            !Find(handle, "curl_easy_perform", l.easy_perform) ||
            !Find(handle, "curl_easy_getinfo", l.easy_getinfo) ||
            !Find(handle, "curl_slist_append", l.slist_append) ||
            !Find(handle, "curl_slist_free_all", l.slist_free_all)) {
            m_sProblem = std::string(CURL_SONAME) + " lacks a function this program needs";
            return;
        }
        if (l.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            m_sProblem = "libcurl could not be initialised";
            return;
        }
        m_bUsable = true;
    }
};

}  // namespace

const CurlLibrary* LoadCurlLibrary(std::string& problem) {
    // A function-local static is built once, on the first call, even when threads call
    // concurrently.
    static const Loaded loaded;
    if (!loaded.m_bUsable) {
        problem = loaded.m_sProblem;
        return nullptr;
    }
    return &loaded.m_Library;
}

#include "XmlLibrary.h"

#include <dlfcn.h>

namespace {

// The soname of the libxml2 whose header we were built against.
constexpr const char* XML_SONAME = "libxml2.so.2";
constexpr const char* MISSING = "XML files cannot be read or written on this machine: ";

struct Loaded {
    XmlLibrary m_Library;
    bool m_bUsable = false;
    std::string m_sProblem;

    Loaded() {
        // Kept for the life of the process: documents live in its memory.
        void* handle = ::dlopen(XML_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* reason = ::dlerror();
            m_sProblem = std::string(MISSING) + XML_SONAME + " cannot be loaded" +
                         (reason ? std::string(": ") + reason : std::string());
            return;
        }
#define KV_XML_FIND(name)                                                                \
    m_Library.name = reinterpret_cast<decltype(m_Library.name)>(::dlsym(handle, #name)); \
    if (!m_Library.name) {                                                               \
        m_sProblem = std::string(MISSING) + XML_SONAME + " lacks " #name;                \
        return;                                                                          \
    }
        KV_XML_FUNCTIONS(KV_XML_FIND)
#undef KV_XML_FIND
        const auto* free = static_cast<const xmlFreeFunc*>(::dlsym(handle, "xmlFree"));
        if (!free || !*free) {
            m_sProblem = std::string(MISSING) + XML_SONAME + " lacks xmlFree";
            return;
        }
        m_Library.m_pFree = *free;
        // Once, before any thread parses.
        m_Library.xmlInitParser();
        m_bUsable = true;
    }
};

}  // namespace

const XmlLibrary* LoadXmlLibrary(std::string& problem) {
    static const Loaded loaded;
    if (!loaded.m_bUsable) {
        problem = loaded.m_sProblem;
        return nullptr;
    }
    return &loaded.m_Library;
}

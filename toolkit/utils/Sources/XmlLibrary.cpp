#include "XmlLibrary.h"

#include "KvLazyLibrary.h"

const XmlLibrary* LoadXmlLibrary(std::string& problem) {
    // The soname of the libxml2 whose header we were built against.
    static const KvLazyLibrary<XmlLibrary> loaded(
        "libxml2.so.2", "XML files cannot be read or written on this machine: ",
        [](void* handle, XmlLibrary& library) -> const char* {
#define KV_XML_FIND(name)                               \
    if (!KvFindFunction(handle, #name, library.name)) { \
        return #name;                                   \
    }
            KV_XML_FUNCTIONS(KV_XML_FIND)
#undef KV_XML_FIND
            // Its deallocator is a variable holding the function.
            const auto* free = static_cast<const xmlFreeFunc*>(::dlsym(handle, "xmlFree"));
            if (!free || !*free) {
                return "xmlFree";
            }
            library.m_pFree = *free;
            // Once, before any thread parses.
            library.xmlInitParser();
            return nullptr;
        });
    return loaded.Get(problem);
}

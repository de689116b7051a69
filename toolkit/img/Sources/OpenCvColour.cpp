#include "OpenCvColour.h"

#include <dlfcn.h>

#include <string>

namespace KvImgDetail {
namespace {

// The folder this library was loaded from: the module lies beside it, in the
// build tree as in an installation.
std::string OwnFolder() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&OpenCvColour), &info) == 0 || !info.dli_fname) {
        return {};
    }
    const std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

KvCvtColorFunction* Load() {
    // Kept for the life of the process, as OpenCV's own thread pools are.
    void* handle = ::dlopen((OwnFolder() + KV_OPENCV_MODULE).c_str(), RTLD_NOW | RTLD_LOCAL);
    return handle ? reinterpret_cast<KvCvtColorFunction*>(::dlsym(handle, KV_CVT_COLOR_ENTRY))
                  : nullptr;
}

}  // namespace

KvCvtColorFunction* OpenCvColour() {
    static KvCvtColorFunction* const entry = Load();
    return entry;
}

}  // namespace KvImgDetail

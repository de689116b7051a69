#pragma once
// A system library opened the first time a program needs it instead of being
// linked, so that programs which never need it do not load it (and all it
// brings) at start-up. The table of its functions is filled once; a machine
// without a usable library gets the reason, worded for the user.

#include <dlfcn.h>

#include <string>

template <typename Table>
class KvLazyLibrary {
public:
    // `missing` starts every reason ("TIFF files cannot be read or written on
    // this machine: "). `fill(handle, table)` finds the functions, answering
    // the name of the first one it could not find, or null.
    template <typename Fill>
    KvLazyLibrary(const char* soname, const char* missing, Fill fill) {
        // Kept for the life of the process: what it made may outlive any caller.
        void* handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* reason = ::dlerror();
            m_sProblem = std::string(missing) + soname + " cannot be loaded" +
                         (reason ? std::string(": ") + reason : std::string());
            return;
        }
        if (const char* lacking = fill(handle, m_Table)) {
            m_sProblem = std::string(missing) + soname + " lacks " + lacking;
            return;
        }
        m_bUsable = true;
    }

    // The table, or null with the reason.
    const Table* Get(std::string& problem) const {
        if (!m_bUsable) {
            problem = m_sProblem;
            return nullptr;
        }
        return &m_Table;
    }

private:
    Table m_Table{};
    bool m_bUsable = false;
    std::string m_sProblem;
};

// Sets `function` to the library's function of that name; false when it has none.
template <typename F>
bool KvFindFunction(void* handle, const char* name, F& function) {
    function = reinterpret_cast<F>(::dlsym(handle, name));
    return function != nullptr;
}

/*
 * Creates in-process components. CoCreateInstance looks the class up in ComRegistry, loads its
 * library through a path-keyed cache of dlopen handles, gets the factory from DllGetClassObject,
 * creates the object and checks it with CheckObject. Every failure goes through Fail, which stores
 * a description in a per-thread string that ComErrorText and ComGetErrorDescription return. Cached
 * libraries stay loaded until CoFreeUnusedLibraries sees their DllCanUnloadNow answer S_OK;
 * ComRegisterServerLibrary uses its own short-lived handle instead.
 */
#include "ComServer.h"

#include <dlfcn.h>

#include <cstdio>
#include <map>
#include <mutex>

#include "ComRegistry.h"

namespace {

// One string per thread, so a failure on one thread never overwrites the description another
// thread is about to read.
thread_local std::string t_sErrorDescription;

struct LoadedLibraries {
    std::mutex m_mLock;
    std::map<std::string, void*> m_Handles;  // by path
};

LoadedLibraries& Libraries() {
    // A function-local static is built on first use, and that construction is thread-safe.
    static LoadedLibraries libraries;
    return libraries;
}

// Stores the description and passes hr through, so each failure path returns Fail(...) in one
// statement.
HRESULT Fail(HRESULT hr, std::string description) {
    ComSetErrorDescription(std::move(description));
    return hr;
}

std::string Reason(HRESULT hr) {
    std::string text = ComSystemMessage(hr);
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<uint32_t>(hr));
    // The code's text followed by the code in hex in parentheses, or the hex code alone when
    // ComSystemMessage has no text.
    return text.empty() ? std::string(code) : text + " (" + code + ")";
}

// The library, loaded once per process.
HRESULT Load(const std::string& path, void*& handle) {
    LoadedLibraries& libraries = Libraries();
    std::lock_guard lock(libraries.m_mLock);
    if (const auto it = libraries.m_Handles.find(path); it != libraries.m_Handles.end()) {
        handle = it->second;
        return S_OK;
    }
    // RTLD_NOW resolves every symbol at load time, so an unresolved symbol fails here with
    // dlerror's text. RTLD_LOCAL keeps the plug-in's symbols out of symbol resolution for other
    // libraries.
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = dlerror();
        return Fail(CO_E_DLLNOTFOUND, "The plug-in library " + path + " cannot be loaded: " +
                                          (error ? error : "unknown reason"));
    }
    // The handle stays in the map, and the library stays loaded, until CoFreeUnusedLibraries
    // removes it.
    libraries.m_Handles.emplace(path, handle);
    return S_OK;
}

template <typename Function>
HRESULT Export(const std::string& path, void* handle, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(handle, name));
    if (!function) {
        return Fail(CO_E_ERRORINDLL,
                    "The plug-in library " + path + " does not export " + name + ".");
    }
    return S_OK;
}

// A created object must be one object that answers what it was made for.
HRESULT CheckObject(IUnknown* object, REFIID iid, const std::string& what) {
    void* identity = nullptr;
    // Each successful QueryInterface adds a reference that is released at once, so the check
    // leaves the object's reference count as it was.
    HRESULT hr = object->QueryInterface(IID_IUnknown, &identity);
    if (FAILED(hr) || !identity) {
        // A success that gives a null pointer counts as E_NOINTERFACE.
        return Fail(FAILED(hr) ? hr : E_NOINTERFACE,
                    what + " refuses QueryInterface for IUnknown: " + Reason(hr));
    }
    static_cast<IUnknown*>(identity)->Release();
    void* again = nullptr;
    hr = object->QueryInterface(iid, &again);
    if (FAILED(hr) || !again) {
        return Fail(FAILED(hr) ? hr : E_NOINTERFACE,
                    what + " was made for the interface " + ComGuidToString(iid) +
                        " but refuses QueryInterface for it: " + Reason(hr));
    }
    static_cast<IUnknown*>(again)->Release();
    return S_OK;
}

}  // namespace

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, uint32_t context, REFIID iid,
                         void** object) {
    if (!object) {
        return E_POINTER;
    }
    *object = nullptr;
    // Cleared first so a description from an earlier call is never reported for this one.
    ComClearErrorInfo();
    const std::string name = "The class " + ComGuidToString(clsid);
    if (!(context & CLSCTX_INPROC_SERVER)) {
        return Fail(REGDB_E_CLASSNOTREG, name + " can only be created in-process.");
    }
    if (outer) {
        return Fail(CLASS_E_NOAGGREGATION, name + " cannot be aggregated here.");
    }
    const std::optional<ComClassEntry> entry = ComRegistry::FindClass(clsid);
    if (!entry) {
        return Fail(REGDB_E_CLASSNOTREG,
                    name + " is not registered in " + ComRegistry::FilePath() + ".");
    }
    const std::string& path = entry->m_sLibrary;
    void* handle = nullptr;
    HRESULT hr = Load(path, handle);
    if (FAILED(hr)) {
        return hr;
    }
    DllGetClassObjectFunction getClassObject = nullptr;
    if (FAILED(hr = Export(path, handle, "DllGetClassObject", getClassObject))) {
        return hr;
    }
    IClassFactory* factory = nullptr;
    hr = getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr) || !factory) {
        return Fail(FAILED(hr) ? hr : E_POINTER,
                    "The plug-in library " + path + " gives no class factory for " +
                        ComGuidToString(clsid) + ": " + Reason(FAILED(hr) ? hr : E_POINTER));
    }
    IUnknown* created = nullptr;
    hr = factory->CreateInstance(nullptr, iid, reinterpret_cast<void**>(&created));
    // The factory is needed only for this one CreateInstance call.
    factory->Release();
    const std::string what = "The object of " + name + " (" + path + ")";
    // E_NOINTERFACE gets its own message naming the interface instead of the generic factory
    // failure.
    if (hr == E_NOINTERFACE) {
        return Fail(hr, what + " does not implement the interface " + ComGuidToString(iid) + ".");
    }
    if (FAILED(hr)) {
        return Fail(hr, "The class factory of " + ComGuidToString(clsid) + " in " + path +
                            " failed to create the object: " + Reason(hr));
    }
    if (!created) {
        return Fail(E_POINTER, "The class factory of " + ComGuidToString(clsid) + " in " + path +
                                   " reported success but gave no object.");
    }
    if (FAILED(hr = CheckObject(created, iid, what))) {
        // The object failed the check, so the reference the factory handed over is dropped and
        // *object stays null.
        created->Release();
        return hr;
    }
    *object = created;
    return S_OK;
}

HRESULT ComRegisterServerLibrary(const std::string& path, bool unregister) {
    ComClearErrorInfo();
    // Loaded for the call only; a library already in use stays loaded.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = dlerror();
        return Fail(CO_E_DLLNOTFOUND, "The plug-in library " + path + " cannot be loaded: " +
                                          (error ? error : "unknown reason"));
    }
    const char* name = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    DllRegisterServerFunction function = nullptr;
    HRESULT hr = Export(path, handle, name, function);
    if (SUCCEEDED(hr)) {
        hr = function();
        if (FAILED(hr)) {
            // hr from the library is what gets returned; Fail is called here only to record the
            // description.
            Fail(hr, std::string(name) + " of " + path + " failed: " + Reason(hr));
        }
    }
    // dlopen handles are reference-counted, so this drops only the reference opened above and
    // leaves a library cached by Load loaded.
    dlclose(handle);
    return hr;
}

HRESULT ComLibraryCanUnloadNow(const std::string& path) {
    LoadedLibraries& libraries = Libraries();
    std::lock_guard lock(libraries.m_mLock);
    const auto it = libraries.m_Handles.find(path);
    if (it == libraries.m_Handles.end()) {
        return S_OK;
    }
    auto canUnload = reinterpret_cast<DllCanUnloadNowFunction>(dlsym(it->second, "DllCanUnloadNow"));
    // A library without DllCanUnloadNow answers S_FALSE here, and CoFreeUnusedLibraries never
    // unloads it.
    return canUnload ? canUnload() : S_FALSE;
}

void CoFreeUnusedLibraries() {
    LoadedLibraries& libraries = Libraries();
    std::lock_guard lock(libraries.m_mLock);
    for (auto it = libraries.m_Handles.begin(); it != libraries.m_Handles.end();) {
        auto canUnload =
            reinterpret_cast<DllCanUnloadNowFunction>(dlsym(it->second, "DllCanUnloadNow"));
        if (canUnload && canUnload() == S_OK) {
            dlclose(it->second);
            // erase returns the following element, so the loop goes on without using the removed
            // iterator.
            it = libraries.m_Handles.erase(it);
        } else {
            ++it;
        }
    }
}

std::string ComLibraryPathOf(const void* address) {
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname) {
        return {};
    }
    char resolved[4096];
    // realpath gives the canonical absolute path when it resolves; otherwise the name dladdr
    // reported is returned as is.
    return realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
}

void ComSetErrorDescription(std::string description) {
    t_sErrorDescription = std::move(description);
}

std::string ComGetErrorDescription() {
    return t_sErrorDescription;
}

void ComClearErrorInfo() {
    t_sErrorDescription.clear();
}

std::string ComErrorText(HRESULT hr) {
    // The latest description set on this thread wins over hr, whichever call set it.
    if (!t_sErrorDescription.empty()) {
        return t_sErrorDescription;
    }
    std::string text = ComSystemMessage(hr);
    if (text.empty()) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "Undefined error: %X", static_cast<uint32_t>(hr));
        text = buffer;
    }
    return text;
}

/*
 * Opens a capture driver library and fills IpDriverExports with each contract function looked up
 * by name. Load opens the library, then tries every export and gathers all the missing names into
 * one message instead of stopping at the first. The destructor closes the handle, so the function
 * pointers in Exports must not be called after the module is destroyed.
 */
#include "IpDriverModule.h"

#include <dlfcn.h>

IpDriverModule::~IpDriverModule() {
    if (m_pHandle) {
        dlclose(m_pHandle);
    }
}

bool IpDriverModule::Load(const std::string& path, std::string& error) {
    // RTLD_NOW resolves the library's symbols at once, and RTLD_LOCAL keeps them out of the global
    // namespace for later loads.
    m_pHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_pHandle) {
        const char* why = dlerror();
        // dlerror can return null; then a message naming the path is used.
        error = why ? why : "cannot load " + path;
        return false;
    }
    std::string missing;
    // The templated lambda casts dlsym's result to each slot's own pointer type; a null slot
    // appends its name, comma separated, to missing.
    const auto find = [&]<typename F>(F& slot, const char* name) {
        slot = reinterpret_cast<F>(dlsym(m_pHandle, name));
        if (!slot) {
            missing += missing.empty() ? name : std::string(", ") + name;
        }
    };
    IpDriverExports& e = m_Exports;
    find(e.AcqOpen, "AcqOpen");
    find(e.AcqClose, "AcqClose");
    find(e.AcqControl, "AcqControl");
    find(e.AcqConfigDlgProc, "AcqConfigDlgProc");
    find(e.AcqSnap, "AcqSnap");
    find(e.AcqGetLine, "AcqGetLine");
    find(e.AcqGetImage, "AcqGetImage");
    find(e.AcqAdd, "AcqAdd");
    find(e.AcqClearScreen, "AcqClearScreen");
    find(e.AcqTimeLapse, "AcqTimeLapse");
    find(e.AcqTimerCallBack, "AcqTimerCallBack");
    find(e.AcqTimeLapseKill, "AcqTimeLapseKill");
    find(e.AcqSoftPassThruOpen, "AcqSoftPassThruOpen");
    find(e.AcqSoftPassThru, "AcqSoftPassThru");
    find(e.AcqSoftPassThruClose, "AcqSoftPassThruClose");
    find(e.AcqErrorMsg, "AcqErrorMsg");
    find(e.AcqHardPassThruOpen, "AcqHardPassThruOpen");
    find(e.AcqSetPalette, "AcqSetPalette");
    find(e.AcqStart, "AcqStart");
    find(e.AcqFreeze, "AcqFreeze");
    find(e.AcqPutLine, "AcqPutLine");
    find(e.AcqHardPassThruClose, "AcqHardPassThruClose");
    find(e.AcqHardPassThruSetWindow, "AcqHardPassThruSetWindow");
    find(e.AcqHardPassThruPaint, "AcqHardPassThruPaint");
    // On this failure the handle stays open and the slots that were found stay set; the destructor
    // still closes the handle.
    if (!missing.empty()) {
        error = path + " does not export " + missing;
        return false;
    }
    return true;
}

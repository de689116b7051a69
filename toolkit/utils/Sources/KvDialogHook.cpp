/*
 * Keeps one process-wide map from dialog name to handler, guarded by a single mutex. Setting a
 * handler swaps it in and hands back the one it displaced; the scope class uses this to restore
 * the earlier handler when it is destroyed. Showing copies the handler out under the lock and
 * calls it after the lock is released, so a handler may register or show other dialogs without
 * deadlocking.
 */
#include "KvDialogHook.h"

#include <map>
#include <mutex>
#include <string>

namespace {

struct Handlers {
    std::mutex m_mLock;
    // std::less<> lets a string_view find a key without building a std::string.
    std::map<std::string, KvDialogHandler, std::less<>> m_ByName;
};

// Never destroyed: a library's handler may be removed by a static object of
// its own at process exit, after our statics would be gone.
Handlers& State() {
    static Handlers* handlers = new Handlers;
    return *handlers;
}

}  // namespace

KvDialogHandler KvSetDialogHandler(std::string_view dialog, KvDialogHandler handler) {
    Handlers& state = State();
    std::lock_guard lock(state.m_mLock);
    KvDialogHandler previous;
    if (auto it = state.m_ByName.find(dialog); it != state.m_ByName.end()) {
        previous = std::move(it->second);
        state.m_ByName.erase(it);
    }
    if (handler) {
        state.m_ByName.emplace(std::string(dialog), std::move(handler));
    }
    return previous;
}

bool KvHasDialogHandler(std::string_view dialog) {
    Handlers& state = State();
    std::lock_guard lock(state.m_mLock);
    return state.m_ByName.find(dialog) != state.m_ByName.end();
}

KvResult KvShowDialog(const KvDialogRequest& request) {
    KvDialogHandler handler;
    {
        Handlers& state = State();
        std::lock_guard lock(state.m_mLock);
        if (auto it = state.m_ByName.find(request.m_sDialog.str()); it != state.m_ByName.end()) {
            // A copy, so the call below stays valid even if another thread replaces or removes
            // this name in the meantime.
            handler = it->second;
        }
    }
    return handler ? handler(request) : KvCode::NOT_SUPPORTED;
}

KvDialogHandlerScope::KvDialogHandlerScope(std::string_view dialog, KvDialogHandler handler)
    : m_sDialog(dialog), m_Previous(KvSetDialogHandler(dialog, std::move(handler))) {}

KvDialogHandlerScope::~KvDialogHandlerScope() {
    KvSetDialogHandler(m_sDialog.str(), std::move(m_Previous));
}

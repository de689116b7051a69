#include "KvDialogHook.h"

#include <mutex>

#include "KvMessageBox.h"

namespace {
std::mutex g_HandlerLock;
KvDialogHandler g_Handler;
}  // namespace

KvDialogHandler KvSetDialogHandler(KvDialogHandler handler) {
    std::lock_guard lock(g_HandlerLock);
    std::swap(g_Handler, handler);
    return handler;
}

KvResult KvShowDialog(const KvDialogRequest& request, int& answer) {
    KvDialogHandler handler;
    {
        std::lock_guard lock(g_HandlerLock);
        handler = g_Handler;
    }
    answer = KvID::CANCEL;
    if (!handler) {
        return KvCode::NOT_SUPPORTED;
    }
    // The dialog runs without the lock, so that it may install or ask for
    // other dialogs itself.
    answer = handler(request);
    return KvCode::OK;
}

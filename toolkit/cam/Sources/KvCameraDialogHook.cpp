/*
 * Stores a process-wide camera dialog hook that any thread can swap or read atomically.
 */
#include "KvCameraDialogHook.h"

#include <atomic>

namespace {
std::atomic<KvCameraDialogHook*> g_pHook{nullptr};
}

KvCameraDialogHook* KvSetCameraDialogHook(KvCameraDialogHook* hook) {
    return g_pHook.exchange(hook);
}

KvCameraDialogHook* KvGetCameraDialogHook() {
    return g_pHook.load();
}

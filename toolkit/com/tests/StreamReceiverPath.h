#pragma once
// Stream channels opened while one of these lives read their socket instead
// of a packet ring (the tests run with the right to open one, so the ring is
// what they get otherwise).

#include <cstdlib>

#include "KvStreamAssembler.h"

class ScopedReceiverPath {
public:
    explicit ScopedReceiverPath(KvStreamReceiver receiver) {
        if (receiver == KvStreamReceiver::SOCKET) {
            setenv("KV_STREAM_RECEIVER", "socket", 1);
        }
    }
    ~ScopedReceiverPath() { unsetenv("KV_STREAM_RECEIVER"); }
    ScopedReceiverPath(const ScopedReceiverPath&) = delete;
    ScopedReceiverPath& operator=(const ScopedReceiverPath&) = delete;
};

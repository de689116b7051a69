#pragma once
// An event object as components pass it to one another by handle: the stop
// event of a transfer, for one. Manual-reset events stay set until Reset;
// automatic-reset ones release one waiter and reset themselves.
//
// The event is also a file descriptor that is readable while it is set, so a
// transfer can wait for its device and the event in one poll().

#include <cstdint>
#include <mutex>

#include "ComBase.h"

class ComEvent {
public:
    ComEvent(bool manualReset, bool initiallySet);
    ~ComEvent();
    ComEvent(const ComEvent&) = delete;
    ComEvent& operator=(const ComEvent&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;
    // True when the event is (or becomes) set within timeoutMs (INFINITE: no
    // limit); an automatic-reset event is then reset again.
    bool Wait(uint32_t timeoutMs);
    // When set: an automatic-reset event is reset, and true. Never blocks.
    bool TryTake();
    int Descriptor() const { return m_nFd; }

    UINT_PTR Handle() { return reinterpret_cast<UINT_PTR>(this); }
    static ComEvent* FromHandle(UINT_PTR handle) { return reinterpret_cast<ComEvent*>(handle); }

private:
    void ResetLocked();

    const bool m_bManualReset;
    int m_nFd = -1;
    mutable std::mutex m_mLock;
    bool m_bSet = false;
};

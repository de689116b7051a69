/*
 * Implements a settable event on an eventfd, so waiters can block in poll while the mutex-guarded
 * flag m_bSet decides who gets the event. Set and ResetLocked keep the descriptor's counter equal
 * to the flag. Wait loops on TryTake and poll until it takes the event or the timeout passes. Only
 * an automatic-reset event is cleared by the waiter that takes it.
 */
#include "ComEvent.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>

ComEvent::ComEvent(bool manualReset, bool initiallySet) : m_bManualReset(manualReset) {
    // Non-blocking, so the read and write done under m_mLock never stall.
    m_nFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_nFd < 0) {
        throw std::runtime_error("no event descriptor left");
    }
    if (initiallySet) {
        Set();
    }
}

ComEvent::~ComEvent() {
    close(m_nFd);
}

// The descriptor holds 1 exactly while the event is set.
void ComEvent::Set() {
    std::lock_guard lock(m_mLock);
    if (!m_bSet) {
        m_bSet = true;
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(m_nFd, &one, sizeof one);
    }
}

void ComEvent::ResetLocked() {
    if (m_bSet) {
        m_bSet = false;
        uint64_t value;
        // Reading an eventfd returns its counter and sets it to zero, so poll no longer sees the
        // descriptor as readable.
        [[maybe_unused]] const ssize_t n = read(m_nFd, &value, sizeof value);
    }
}

void ComEvent::Reset() {
    std::lock_guard lock(m_mLock);
    ResetLocked();
}

bool ComEvent::IsSet() const {
    std::lock_guard lock(m_mLock);
    return m_bSet;
}

bool ComEvent::TryTake() {
    std::lock_guard lock(m_mLock);
    if (!m_bSet) {
        return false;
    }
    if (!m_bManualReset) {
        ResetLocked();
    }
    return true;
}

bool ComEvent::Wait(uint32_t timeoutMs) {
    using Clock = std::chrono::steady_clock;
    // A timeout of 0 puts the deadline at now, so a failed TryTake returns false without polling;
    // INFINITE leaves wait at -1, which makes poll block.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (TryTake()) {
            return true;
        }
        int wait = -1;
        if (timeoutMs != INFINITE) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                return false;
            }
            wait = static_cast<int>(left.count());
        }
        pollfd fd{m_nFd, POLLIN, 0};
        // Another waiter of an automatic-reset event may take it first: then
        // the loop waits again.
        poll(&fd, 1, wait);
    }
}

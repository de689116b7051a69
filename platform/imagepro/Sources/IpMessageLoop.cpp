/*
 * Emulates a window message queue driven by timers. IpSetTimer records a timer with its due time.
 * IpPeekMessage queues a timer message when the queue is empty and a timer is due, and
 * IpDispatchMessage calls the procedure carried in that message. IpWaitMessage sleeps until the
 * earliest due time, or, with the virtual clock on, moves the clock there without waiting. One
 * process-wide queue under one mutex holds the timers, messages, clock and an observer told when
 * timers are set, killed and dispatched.
 */
#include "IpMessageLoop.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Timer {
    void* m_pWindow = nullptr;
    uintptr_t m_nId = 0;
    uint32_t m_nPeriod = 0;
    IpTimerProc m_pProc = nullptr;
    uint64_t m_nDue = 0;  // clock time of its next message
};

struct Queue {
    std::mutex m_mLock;
    std::vector<Timer> m_Timers;
    std::deque<IpMessage> m_Messages;
    bool m_bVirtual = false;
    // Time NowLocked answers while m_bVirtual is set; only IpUseVirtualClock and IpWaitMessage
    // move it.
    uint64_t m_nVirtualNow = 0;
    Clock::time_point m_Start = Clock::now();
    uintptr_t m_nNextOwnId = 1;
    IpTimerObserver m_Observer;

    uint64_t NowLocked() const {
        if (m_bVirtual) {
            return m_nVirtualNow;
        }
        return static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_Start).count());
    }

    std::vector<Timer>::iterator FindLocked(void* window, uintptr_t id) {
        return std::ranges::find_if(m_Timers, [&](const Timer& timer) {
            return timer.m_pWindow == window && timer.m_nId == id;
        });
    }

    bool QueuedLocked(const Timer& timer) const {
        return std::ranges::any_of(m_Messages, [&](const IpMessage& message) {
            return message.m_nMessage == IP_WM_TIMER && message.m_pWindow == timer.m_pWindow &&
                   message.m_nWParam == timer.m_nId;
        });
    }

    // Queues the message of the first timer whose time has come (one at a
    // time per timer, as a slow loop must not pile them up).
    void QueueDueTimerLocked() {
        const uint64_t now = NowLocked();
        for (Timer& timer : m_Timers) {
            if (timer.m_nDue <= now && !QueuedLocked(timer)) {
                IpMessage message;
                message.m_pWindow = timer.m_pWindow;
                message.m_nMessage = IP_WM_TIMER;
                message.m_nWParam = timer.m_nId;
                message.m_nLParam = reinterpret_cast<intptr_t>(timer.m_pProc);
                message.m_nTime = static_cast<uint32_t>(now);
                m_Messages.push_back(message);
                // The next due time counts from now, not from the old due time, so a late loop
                // delays later ticks instead of catching up.
                timer.m_nDue = now + timer.m_nPeriod;
                return;
            }
        }
    }

    void Tell(std::unique_lock<std::mutex>& lock, const char* event, uintptr_t id,
              uint32_t period) {
        // The observer is copied and the lock released while it runs, so an observer that calls
        // these functions does not wait on its caller's lock.
        IpTimerObserver observer = m_Observer;
        const auto now = static_cast<uint32_t>(NowLocked());
        if (observer) {
            lock.unlock();
            observer(event, id, period, now);
            lock.lock();
        }
    }
};

Queue& TheQueue() {
    static Queue queue;
    return queue;
}

}  // namespace

uintptr_t IpSetTimer(void* window, uintptr_t id, uint32_t periodMs, IpTimerProc proc) {
    if (periodMs == 0 || !proc) {
        return 0;
    }
    Queue& queue = TheQueue();
    std::unique_lock lock(queue.m_mLock);
    // A windowless timer keeps the identifier it is given only when a windowless timer already
    // exists under it; otherwise it gets a fresh one.
    if (!window && queue.FindLocked(nullptr, id) == queue.m_Timers.end()) {
        // Own identifiers are never those of a window's timers below 0x10000.
        id = 0x10000 + queue.m_nNextOwnId++;
    }
    const uint64_t due = queue.NowLocked() + periodMs;
    // Setting an existing timer again replaces its period and procedure and restarts its wait.
    if (auto found = queue.FindLocked(window, id); found != queue.m_Timers.end()) {
        found->m_nPeriod = periodMs;
        found->m_pProc = proc;
        found->m_nDue = due;
    } else {
        queue.m_Timers.push_back(Timer{window, id, periodMs, proc, due});
    }
    queue.Tell(lock, "set", id, periodMs);
    return id;
}

bool IpKillTimer(void* window, uintptr_t id) {
    Queue& queue = TheQueue();
    std::unique_lock lock(queue.m_mLock);
    const auto found = queue.FindLocked(window, id);
    if (found == queue.m_Timers.end()) {
        return false;
    }
    queue.m_Timers.erase(found);
    // Any message of the timer still in the queue is removed along with it.
    std::erase_if(queue.m_Messages, [&](const IpMessage& message) {
        return message.m_nMessage == IP_WM_TIMER && message.m_pWindow == window &&
               message.m_nWParam == id;
    });
    queue.Tell(lock, "kill", id, 0);
    return true;
}

bool IpPeekMessage(IpMessage* message, bool remove) {
    Queue& queue = TheQueue();
    std::lock_guard lock(queue.m_mLock);
    // Timer messages are made only when the queue is empty, and at most one per call.
    if (queue.m_Messages.empty()) {
        queue.QueueDueTimerLocked();
    }
    if (queue.m_Messages.empty()) {
        return false;
    }
    if (message) {
        *message = queue.m_Messages.front();
    }
    if (remove) {
        queue.m_Messages.pop_front();
    }
    return true;
}

bool IpTranslateMessage(const IpMessage* /*message*/) {
    return false;
}

intptr_t IpDispatchMessage(const IpMessage* message) {
    // Only timer messages that carry a procedure in their lParam are dispatched; anything else
    // answers 0 and goes unseen by the observer.
    if (!message || message->m_nMessage != IP_WM_TIMER || message->m_nLParam == 0) {
        return 0;
    }
    {
        Queue& queue = TheQueue();
        std::unique_lock lock(queue.m_mLock);
        queue.Tell(lock, "tick", message->m_nWParam, 0);
    }
    const auto proc = reinterpret_cast<IpTimerProc>(message->m_nLParam);
    proc(message->m_pWindow, IP_WM_TIMER, message->m_nWParam, message->m_nTime);
    return 0;
}

// Answers false only when nothing is queued and no timer exists, so a loop waiting for messages
// can end.
bool IpWaitMessage() {
    Queue& queue = TheQueue();
    std::unique_lock lock(queue.m_mLock);
    if (!queue.m_Messages.empty()) {
        return true;
    }
    if (queue.m_Timers.empty()) {
        return false;
    }
    const uint64_t due = std::ranges::min_element(queue.m_Timers, {}, &Timer::m_nDue)->m_nDue;
    const uint64_t now = queue.NowLocked();
    if (due <= now) {
        return true;
    }
    if (queue.m_bVirtual) {
        // The virtual clock jumps straight to the earliest due time instead of sleeping; at 1000
        // ms with a timer due at 1250 it becomes 1250.
        queue.m_nVirtualNow = due;
        return true;
    }
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(due - now));
    return true;
}

uint32_t IpGetTickCount() {
    Queue& queue = TheQueue();
    std::lock_guard lock(queue.m_mLock);
    // Milliseconds are cut to 32 bits, so the count wraps to 0 after about 49.7 days.
    return static_cast<uint32_t>(queue.NowLocked());
}

void IpUseVirtualClock(bool on) {
    Queue& queue = TheQueue();
    std::lock_guard lock(queue.m_mLock);
    if (on && !queue.m_bVirtual) {
        // Turning the virtual clock on starts it at the real time elapsed so far. Turning it off
        // returns to real time at once, so the time read can jump either way.
        queue.m_nVirtualNow = queue.NowLocked();
    }
    queue.m_bVirtual = on;
}

void IpSetTimerObserver(IpTimerObserver observer) {
    Queue& queue = TheQueue();
    std::lock_guard lock(queue.m_mLock);
    queue.m_Observer = std::move(observer);
}

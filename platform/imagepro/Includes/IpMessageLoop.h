#pragma once
// The host's message queue and timers, as drivers use them for work that
// waits between steps (a time lapse): a driver sets a timer whose procedure
// the host calls from its message loop, and may run that loop itself until
// its work is done. One queue serves the process; it belongs to the thread
// that runs the host.
//
// A timer fires every period until it is killed; setting a timer that
// exists again restarts it with the new period. A new timer of a null
// window gets an identifier of its own (the one asked for is ignored),
// which is the one to restart or kill it by.

#include <cstdint>
#include <functional>

inline constexpr uint32_t IP_WM_TIMER = 0x0113;

using IpTimerProc = void (*)(void* window, uint32_t message, uintptr_t id, uint32_t time);

struct IpMessage {
    void* m_pWindow = nullptr;
    uint32_t m_nMessage = 0;
    uintptr_t m_nWParam = 0;  // the timer's identifier for IP_WM_TIMER
    intptr_t m_nLParam = 0;   // the timer's procedure for IP_WM_TIMER
    uint32_t m_nTime = 0;     // IpGetTickCount when it was queued
};

extern "C" {
// The identifier of the timer (never 0), or 0 when it cannot be set (a
// period of 0 or a null procedure).
uintptr_t IpSetTimer(void* window, uintptr_t id, uint32_t periodMs, IpTimerProc proc);
// False when there is no such timer.
bool IpKillTimer(void* window, uintptr_t id);
// Looks for a message without waiting: a timer whose time has come queues
// one. remove takes it off the queue.
bool IpPeekMessage(IpMessage* message, bool remove);
// Nothing to translate on this host; answers false.
bool IpTranslateMessage(const IpMessage* message);
// Runs the message's procedure (a timer's) and answers what it answered (0).
intptr_t IpDispatchMessage(const IpMessage* message);
// Waits until a message can be taken. False, at once, when nothing could
// ever arrive (no timer exists and the queue is empty).
bool IpWaitMessage();
// Milliseconds since the host started, on the host's clock.
uint32_t IpGetTickCount();
}

// ---- for the host program itself ------------------------------------------

// With the virtual clock a wait does not sleep: the clock jumps to the next
// timer's time. Time lapses of minutes then run in no time, each step at
// the time it would have had.
void IpUseVirtualClock(bool on);

// Told of every timer set, restarted and killed, at the clock's time (ms).
using IpTimerObserver =
    std::function<void(const char* event, uintptr_t id, uint32_t periodMs, uint32_t time)>;
void IpSetTimerObserver(IpTimerObserver observer);

#pragma once
// The PLC interrupts of the connected device, counted for the whole process:
// the connection page registers the callback with the device before it
// connects, the acquisition page shows the counters, and the menu command
// "Set PLC Interrupt count to 0" clears them.

#include <atomic>
#include <cstdint>

struct KvPlcInterruptCounters {
    std::atomic<uint32_t> m_nCount{0};
    std::atomic<uint32_t> m_nBits{0};  // bits 24..27 of the last interrupt status
    std::atomic<uint32_t> m_nMask{0};  // bits 16..23 of the last interrupt status
    std::atomic<uint32_t> m_nTime{0};  // the device's time of the last interrupt
};

KvPlcInterruptCounters& KvPlcInterrupts();

// The device's interrupt callback (KvDevice::CALLBACK_INTERRUPT); it runs on
// the device's interrupt thread.
void KvOnPlcInterrupt(void* context, uint32_t status, uint32_t time);

// Clears the count, the mask and the time.
void KvResetPlcInterrupts();

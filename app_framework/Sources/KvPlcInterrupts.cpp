/*
 * Keeps one shared record, created on first use, of the latest PLC interrupt and how many have
 * arrived.
 */
#include "KvPlcInterrupts.h"

KvPlcInterruptCounters& KvPlcInterrupts() {
    static KvPlcInterruptCounters counters;
    return counters;
}

void KvOnPlcInterrupt(void*, uint32_t status, uint32_t time) {
    KvPlcInterruptCounters& counters = KvPlcInterrupts();
    // Status 0x0A3F0000 gives mask 0x3F and bits 0xA.
    counters.m_nMask = (status >> 16) & 0xFF;
    counters.m_nBits = (status >> 24) & 0x0F;
    counters.m_nTime = time;
    ++counters.m_nCount;
}

void KvResetPlcInterrupts() {
    KvPlcInterruptCounters& counters = KvPlcInterrupts();
    counters.m_nCount = 0;
    counters.m_nMask = 0;
    counters.m_nTime = 0;
}

/*
 * Turns a timeout into an end time on the steady clock, so each later call reports what is left of
 * that one budget; INFINITE marks a deadline that never passes.
 */
#include <chrono>

#include "TransportPlugin.h"

namespace {
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

TransportDeadline::TransportDeadline(DWORD timeoutMs)
    : m_bInfinite(timeoutMs == INFINITE), m_nEndMs(NowMs() + timeoutMs) {}

int TransportDeadline::PollTimeout() const {
    if (m_bInfinite) {
        return -1;
    }
    const int64_t left = m_nEndMs - NowMs();
    // Clamps an overdue deadline to 0, because poll() takes a negative timeout as an endless wait.
    return left > 0 ? static_cast<int>(left) : 0;
}

bool TransportDeadline::Passed() const {
    return !m_bInfinite && NowMs() >= m_nEndMs;
}

TransportValues TransportDefaults(const std::vector<TransportSetting>& settings) {
    TransportValues values;
    for (const TransportSetting& setting : settings) {
        values[setting.m_sName] = setting.m_sDefault;
    }
    return values;
}

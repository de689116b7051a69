#pragma once
// The diagnostic page's own acquisition on data channel 0: several grabs kept
// outstanding into buffers of its own, every completed image counted as good
// or bad with what the receiver reported about it (DiagnosticCounts), and the
// identifiers of the images that never arrived. The page reads copies of the
// counts at any time; they stay after Stop until the next Start.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "DiagnosticCounts.h"
#include "KvEvent.h"
#include "KvPerfMonitor.h"
#include "KvSemaphore.h"
#include "KvThread.h"

class DeviceSet;
class KvUserBuffer;

class DiagnosticThread : public KvThread {
public:
    // Grabs outstanding at the start; afterwards each completion submits one.
    static constexpr uint32_t OUTSTANDING = 4;

    DiagnosticThread();
    ~DiagnosticThread() override;

    // Zeroes the counts and runs on the device set with queueSize + 4
    // buffers of bufferSize bytes. 28 while a run goes on.
    KvResult Start(DeviceSet& set, size_t bufferSize, uint32_t queueSize);

    DiagnosticCounts GetCounts() const;
    const KvPerfMonitor& GetMonitor() const { return m_Monitor; }

protected:
    KvResult Body() override;
    void OnStop() override { m_evStop.Signal(); }

private:
    struct Buffer;
    // Puts the front free buffer to the grab; fails when there is none free
    // or the grab is refused.
    KvResult Submit(uint32_t flags);
    void Account(Buffer& buffer);

    mutable std::mutex m_mLock;  // over m_Counts and m_Ids
    DiagnosticCounts m_Counts;
    DiagnosticIdTracker m_Ids;
    KvPerfMonitor m_Monitor;
    KvEvent m_evStop{true, false};
    KvSemaphore m_Tokens{OUTSTANDING, OUTSTANDING};
    DeviceSet* m_pSet = nullptr;
    bool m_bSkipZero = false;
    std::vector<std::unique_ptr<Buffer>> m_Buffers;
    std::deque<Buffer*> m_Free;
    std::deque<Buffer*> m_Pending;
};

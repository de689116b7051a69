// KvDevice: watching the control link and getting a lost device back.
//
// One thread per connection. It checks the link when a data channel lost
// packets (the device may be gone while the heartbeat has not noticed yet),
// and after a loss it takes the device back: the privilege, the heartbeat, the
// interrupt and data channels' destinations. FLAG_NO_DATA_LINK_CHECK_ON_ERROR
// turns both off.
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "GvcpClient.h"
#include "KvDevice.h"
#include "KvDeviceRedeze.h"
#include "KvGvcp.h"
#include "KvStreamChannel.h"

namespace {
constexpr uint32_t MAX_ATTEMPT_INTERVAL_MS = 1000;
}  // namespace

struct KvDevice::LinkState {
    std::mutex m_mLock;
    std::condition_variable m_cvWake;
    bool m_bStop = false;
    bool m_bCheck = false;      // a data channel reported lost packets
    bool m_bReconnect = false;  // the device is lost: get it back
    std::thread m_Thread;
    uint32_t m_nIntervalMs = 1000;
    uint32_t m_nExpirationMs = 3000;
    bool m_bSlave = false;
};

void KvDevice::StartLinkSupervision(uint32_t intervalMs, uint32_t expirationMs, bool slave) {
    if (m_nFlags & FLAG_NO_DATA_LINK_CHECK_ON_ERROR) {
        return;
    }
    auto state = std::make_shared<LinkState>();
    state->m_nIntervalMs = intervalMs;
    state->m_nExpirationMs = expirationMs;
    state->m_bSlave = slave;
    state->m_Thread = std::thread(&KvDevice::LinkLoop, this, state);
    std::lock_guard lock(m_mCallbacks);
    m_pLinkState = std::move(state);
}

void KvDevice::StopLinkSupervision() {
    std::shared_ptr<LinkState> state;
    {
        std::lock_guard lock(m_mCallbacks);
        state.swap(m_pLinkState);
    }
    if (!state) {
        return;
    }
    {
        std::lock_guard lock(state->m_mLock);
        state->m_bStop = true;
    }
    state->m_cvWake.notify_all();
    // The event callback may disconnect from the link thread itself; that
    // thread then ends on its own once the callback returns.
    if (state->m_Thread.get_id() == std::this_thread::get_id()) {
        state->m_Thread.detach();
    } else {
        state->m_Thread.join();
    }
}

void KvDevice::RequestLinkCheck() {
    std::shared_ptr<LinkState> state;
    {
        std::lock_guard lock(m_mCallbacks);
        state = m_pLinkState;
    }
    if (!state) {
        return;
    }
    {
        std::lock_guard lock(state->m_mLock);
        state->m_bCheck = true;
    }
    state->m_cvWake.notify_all();
}

void KvDevice::OnLoss(KvResult code) {
    if (m_bLost.exchange(true)) {
        return;  // the heartbeat and a link check may both notice it
    }
    int64_t losses = 0;
    GetParameter(KvDeviceParam::CONNECTION_LOSSES, losses);
    SetParameter(KvDeviceParam::CONNECTION_LOSSES, losses + 1);
    KV_ERROR(code == KvCode::ACCESS_DENIED ? "The device withdrew the control privilege"
                                           : "The connection to the device was lost",
             code);
    Raise(CALLBACK_EVENT, EVENT_CONNECTION_LOST, code);
    // Asked only now: the callback may have disconnected, and no attempt may
    // start while it runs.
    std::shared_ptr<LinkState> state;
    {
        std::lock_guard lock(m_mCallbacks);
        state = m_pLinkState;
    }
    if (state) {
        {
            std::lock_guard lock(state->m_mLock);
            state->m_bReconnect = true;
        }
        state->m_cvWake.notify_all();
    }
}

void KvDevice::LinkLoop(KvDevice* self, std::shared_ptr<LinkState> state) {
    // Attempts follow the heartbeat's pace, but a slow heartbeat must not keep
    // a device that is back waiting for long.
    const auto interval = std::chrono::milliseconds(
        std::clamp<uint32_t>(state->m_nIntervalMs, 1, MAX_ATTEMPT_INTERVAL_MS));
    bool waitFirst = false;  // after a failed attempt, wait an interval before the next
    for (;;) {
        bool check = false;
        {
            std::unique_lock lock(state->m_mLock);
            if (waitFirst) {
                state->m_cvWake.wait_for(lock, interval, [&] { return state->m_bStop; });
            } else {
                state->m_cvWake.wait(
                    lock, [&] { return state->m_bStop || state->m_bCheck || state->m_bReconnect; });
            }
            if (state->m_bStop) {
                return;
            }
            check = state->m_bCheck;
            state->m_bCheck = false;
        }
        waitFirst = false;
        if (check && !self->m_bLost) {
            uint32_t value = 0;
            // Any register answers on a device that is there; the privilege
            // register is one every device has.
            if (self->m_pClient->ReadRegister(Gvcp::Reg::CCP, value) != KvCode::OK) {
                self->OnLoss(KvCode::CONNECTION_LOST);
            }
            continue;
        }
        bool reconnect = false;
        {
            std::lock_guard lock(state->m_mLock);
            reconnect = state->m_bReconnect && !state->m_bStop;
        }
        if (!reconnect) {
            continue;
        }
        if (!self->Reconnect(*state)) {
            waitFirst = true;
            continue;
        }
        {
            std::lock_guard lock(state->m_mLock);
            state->m_bReconnect = false;
            if (state->m_bStop) {
                return;
            }
        }
        self->Raise(CALLBACK_EVENT, EVENT_RECONNECTED, 0);
    }
}

bool KvDevice::Reconnect(LinkState& state) {
    GvcpClient& client = *m_pClient;
    // The same local port as before: a device that still counts us as its
    // controller (its heartbeat has not expired) simply agrees again.
    if (!state.m_bSlave && client.TakeControl() != KvCode::OK) {
        return false;
    }
    if (state.m_bSlave) {
        uint32_t value = 0;
        if (client.ReadRegister(Gvcp::Reg::CCP, value) != KvCode::OK) {
            return false;
        }
    }
    if (state.m_nExpirationMs > state.m_nIntervalMs &&
        client.StartHeartbeat(state.m_nIntervalMs, state.m_nExpirationMs,
                              [this](KvResult code) { OnLoss(code); }) != KvCode::OK) {
        return false;
    }
    if (!state.m_bSlave && ReaimChannels() != KvCode::OK) {
        return false;  // the heartbeat, if it finds the device gone again, changes nothing
    }
    // A restarted device may send its stream from another port now.
    ExpectStreamSources();
    m_bLost = false;
    return true;
}

KvResult KvDevice::ReaimChannels() {
    GvcpClient& client = *m_pClient;
    if (m_pRedeze && m_pRedeze->m_Interrupts.IsOpen()) {
        const GvcpEndpoint local = m_pRedeze->m_Interrupts.Local();
        const Gvcp::RegisterWrite writes[] = {{Gvcp::Reg::MCDA, local.m_nIp},
                                              {Gvcp::Reg::MCP, local.m_nPort}};
        if (const KvResult r = client.WriteRegisters(writes); r != KvCode::OK) {
            return r;
        }
    }
    std::lock_guard lock(m_mChannels);
    for (size_t id = 0; id < m_Channels.size(); ++id) {
        const KvStreamChannel* channel = m_Channels[id].get();
        if (!channel) {
            continue;
        }
        const uint32_t offset = Gvcp::Reg::STREAM_CHANNEL_STRIDE * static_cast<uint32_t>(id);
        const Gvcp::RegisterWrite writes[] = {
            {Gvcp::Reg::SCDA0 + offset, channel->Destination()},
            {Gvcp::Reg::SCP0 + offset, channel->LocalPort()},
            {Gvcp::Reg::SCPS0 + offset, channel->GetPacketSize()}};
        if (const KvResult r = client.WriteRegisters(writes); r != KvCode::OK) {
            return r;
        }
    }
    return KvCode::OK;
}

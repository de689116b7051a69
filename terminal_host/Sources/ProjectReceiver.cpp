// The receiver thread: reads the transport while the project is in normal
// mode and appends what arrives to the history.
#include <algorithm>
#include <cstring>

#include "ProjectDocument.h"

namespace {
constexpr unsigned int READ_SIZE = 1024;
// After a failed read in normal mode: how long to wait for a state change
// before reading again, so a transport that keeps failing (a lost device)
// does not keep a core busy.
constexpr uint32_t RETRY_PAUSE_MS = 100;
}  // namespace

bool ProjectDocument::ChangeState(ReceiverState state) {
    std::lock_guard lock(m_mState);
    const ReceiverState current = m_eState;
    if (current == state || current == ReceiverState::Exiting) {
        return false;
    }
    if (state == ReceiverState::Running) {
        // A pause that follows at once must wait for the thread to park
        // again, not see the idle mark of its previous stop.
        m_IdleEvent.Reset();
    }
    m_eState = state;
    m_WakeEvent.Set();
    return true;
}

void ProjectDocument::ReceiverLoop() {
    for (;;) {
        switch (m_eState.load()) {
        case ReceiverState::Paused:
            m_IdleEvent.Set();
            m_WakeEvent.Wait(INFINITE);
            break;
        case ReceiverState::Running:
            ReadLoop();
            break;
        case ReceiverState::Exiting:
            m_IdleEvent.Set();
            return;
        }
    }
}

void ProjectDocument::ReadLoop() {
    m_IdleEvent.Reset();
    IPluginTransport* transport = m_Transport ? m_Transport->m_pTransport.Get() : nullptr;
    if (!transport) {
        m_WakeEvent.Wait(RETRY_PAUSE_MS);
        return;
    }
    unsigned char buffer[READ_SIZE];
    for (;;) {
        unsigned int n = READ_SIZE;
        const HRESULT hr =
            transport->ReceiveData(buffer, &n, m_WakeEvent.Handle(), INFINITE, VARIANT_FALSE);
        if (FAILED(hr)) {
            if (m_eState == ReceiverState::Running) {
                m_WakeEvent.Wait(RETRY_PAUSE_MS);
            }
            return;
        }
        if (n == 0) {
            continue;
        }
        n = std::min(n, READ_SIZE);  // a transport that claims more than the buffer holds
        UPDATE_INFO* info = nullptr;
        {
            std::lock_guard lock(m_mHistory);
            m_History.insert(m_History.end(), buffer, buffer + n);
            ++m_nVersion;
            info = MakeUpdate(buffer, n, m_nVersion, false);
        }
        if (!info) {
            return;  // out of memory: read the state again
        }
        Post(info);
    }
}

UPDATE_INFO* ProjectDocument::MakeUpdate(const uint8_t* bytes, uint32_t length, uint32_t version,
                                         bool full) {
    auto* info = static_cast<UPDATE_INFO*>(CoTaskMemAlloc(sizeof(UPDATE_INFO)));
    if (!info) {
        return nullptr;
    }
    info->arrText = static_cast<uint8_t*>(CoTaskMemAlloc(length));
    if (!info->arrText) {
        CoTaskMemFree(info);
        return nullptr;
    }
    if (length) {
        std::memcpy(info->arrText, bytes, length);
    }
    info->uLength = length;
    info->uVersion = version;
    info->bFullUpdate = full ? VARIANT_TRUE : VARIANT_FALSE;
    return info;
}

void ProjectDocument::FreeUpdate(UPDATE_INFO* info) {
    if (info) {
        CoTaskMemFree(info->arrText);
        CoTaskMemFree(info);
    }
}

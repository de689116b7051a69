/*
 * Implements the project document's life cycle, its view bookkeeping, its connection handling and
 * the IPluginDocument calls that plug-ins make. The constructor starts the receiver thread at
 * once. The destructor sets Exiting, wakes the thread and joins it before closing the document,
 * then frees any updates still queued. Updates reach views in two steps: Post queues them and
 * calls the notifier, and DeliverUpdates drains the queue on the caller's thread. Connect opens
 * the transport and resumes the receiver, while Disconnect pauses the receiver before closing the
 * transport. The Send and Receive methods hold the history lock around each transport call:
 * SendArray needs the receiver Running, and the Ex variants need it Paused.
 */
#include "ProjectDocument.h"

#include <algorithm>
#include <cstring>

#include "ComServer.h"
#include "PluginObjects.h"
#include "TelvaneStrings.h"

ProjectDocument::ProjectDocument(std::function<void()> notifier)
    : m_fNotifier(std::move(notifier)) {
    // The thread is assigned in the body, after every member has been initialised, so ReceiverLoop
    // never sees an unconstructed member.
    m_Receiver = std::thread([this] { ReceiverLoop(); });
}

ProjectDocument::~ProjectDocument() {
    {
        std::lock_guard lock(m_mState);
        // Set under the state lock so the change is ordered with ChangeState, which refuses to
        // change the state once it is Exiting.
        m_eState = ReceiverState::Exiting;
        m_WakeEvent.Set();
    }
    // Joining first means the receiver thread has ended before the transport and history are torn
    // down.
    m_Receiver.join();
    CloseDocument();
    std::lock_guard lock(m_mPending);
    // Updates that were posted but never delivered are freed here, since DeliverUpdates will not
    // run again.
    for (UPDATE_INFO* info : m_Pending) {
        FreeUpdate(info);
    }
    m_Pending.clear();
}

// ---- life cycle ----------------------------------------------------------------

void ProjectDocument::NewDocument() {
    m_bModified = false;
    m_sPath.clear();
    SetActiveView(nullptr);
    ClearContents();
}

bool ProjectDocument::OpenDocument(const std::string& path) {
    // The current contents are cleared before loading, so a failed load leaves an empty untitled
    // document rather than the previous one.
    m_bModified = false;
    m_sPath.clear();
    SetActiveView(nullptr);
    ClearContents();
    if (!LoadFromFile(path)) {
        return false;
    }
    m_sPath = path;
    return true;
}

bool ProjectDocument::SaveDocument() {
    if (!SaveToFile()) {
        return false;
    }
    m_bModified = false;
    return true;
}

bool ProjectDocument::SaveDocumentAs(const std::string& path) {
    // The new path is in place while SaveToFile runs, and the previous one is restored on failure,
    // so a failed Save As keeps the old path.
    std::string previous = std::exchange(m_sPath, path);
    if (!SaveToFile()) {
        m_sPath = std::move(previous);
        return false;
    }
    m_bModified = false;
    return true;
}

void ProjectDocument::CloseDocument() {
    SetActiveView(nullptr);
    // Iterates over a copy because RemoveView erases from m_Views.
    for (DocumentView* view : std::vector<DocumentView*>(m_Views)) {
        RemoveView(view);
    }
    CloseContents();
    m_bModified = false;
    m_sPath.clear();
    m_pActiveView = nullptr;
}

bool ProjectDocument::ClearContents() {
    {
        std::lock_guard lock(m_mHistory);
        m_History.clear();
        // shrink_to_fit releases the capacity of a long history, not just its contents.
        m_History.shrink_to_fit();
        m_nVersion = 0;
    }
    // The two locks are taken one after the other and never nested.
    std::lock_guard lock(m_mExclusive);
    m_bExclusive = false;
    return true;
}

void ProjectDocument::CloseContents() {
    // Runs while m_Transport is still set; with no transport it does nothing.
    Disconnect();
    m_Transport.reset();
    m_Plugins.clear();
    m_ViewOrder.clear();
    ClearContents();  // history, version and the exclusive flag
    // Forced to false even if Disconnect could not close the transport, because the transport
    // record is already gone.
    m_bConnected = false;
    m_ActivePropPage = ActivePropPage();
    m_nActiveViewIndex = -1;
}

void ProjectDocument::AddView(DocumentView* view) {
    // Adding a view twice does nothing, so Attach runs once per view.
    if (std::find(m_Views.begin(), m_Views.end(), view) != m_Views.end()) {
        return;
    }
    m_Views.push_back(view);
    view->Attach(this);
}

void ProjectDocument::RemoveView(DocumentView* view) {
    // The active view is deactivated before it is detached.
    if (view == m_pActiveView) {
        view->Deactivate();
        m_pActiveView = nullptr;
    }
    const auto it = std::find(m_Views.begin(), m_Views.end(), view);
    if (it != m_Views.end()) {
        view->Detach();
        m_Views.erase(it);
    }
}

void ProjectDocument::SetActiveView(DocumentView* view) {
    if (m_pActiveView) {
        m_pActiveView->Deactivate();
        m_pActiveView = nullptr;
    }
    // Only an attached view can become active; null or any other pointer leaves no active view.
    if (view && std::find(m_Views.begin(), m_Views.end(), view) != m_Views.end()) {
        view->Activate();
        m_pActiveView = view;
    }
}

void ProjectDocument::UpdateAllViews(DocumentView* sender, UPDATE_INFO* hint) {
    // The loop runs over a copy, so a view's Update may change m_Views without invalidating the
    // iteration.
    for (DocumentView* view : std::vector<DocumentView*>(m_Views)) {
        if (view != sender) {
            view->Update(hint);
        }
    }
}

void ProjectDocument::DeliverUpdates() {
    for (;;) {
        UPDATE_INFO* info = nullptr;
        {
            // The lock is held only long enough to pop one entry, so views are updated without it
            // and the receiver can keep posting meanwhile.
            std::lock_guard lock(m_mPending);
            if (m_Pending.empty()) {
                return;
            }
            info = m_Pending.front();
            m_Pending.pop_front();
        }
        // Entries with no text array are freed without reaching the views.
        if (info && info->arrText) {
            UpdateAllViews(nullptr, info);
        }
        FreeUpdate(info);
    }
}

void ProjectDocument::Post(UPDATE_INFO* info) {
    {
        std::lock_guard lock(m_mPending);
        m_Pending.push_back(info);
    }
    // The notifier runs outside the queue lock, on whichever thread posted.
    if (m_fNotifier) {
        m_fNotifier();
    }
}

bool ProjectDocument::Connect() {
    if (!m_Transport) {
        TelvaneMessage(TelvaneString::NO_TRANSPORT);
        return false;
    }
    if (m_bConnected) {
        return true;
    }
    // A transport that says why it failed is heard: its description goes in the box.
    ComClearErrorInfo();
    // If Open succeeds but the receiver cannot resume, the document still counts as connected and
    // the box reports the resume failure.
    HRESULT hr = m_Transport->m_pTransport->Open();
    if (SUCCEEDED(hr)) {
        m_bConnected = true;
        hr = ResumeReceiver();
    }
    if (FAILED(hr)) {
        TelvaneErrorBox(hr, true);
    }
    return m_bConnected;
}

bool ProjectDocument::Disconnect() {
    if (!m_Transport || !m_bConnected) {
        // With no transport or no connection nothing is closed; the result says whether the
        // document is disconnected.
        return !m_bConnected;
    }
    // PauseReceiver blocks on the idle event before Close is called.
    PauseReceiver();
    const HRESULT hr = m_Transport->m_pTransport->Close();
    if (FAILED(hr)) {
        TelvaneErrorBox(hr);
        // After a failed Close the document stays connected, with the receiver left paused.
        return false;
    }
    m_bConnected = false;
    return true;
}

bool ProjectDocument::IsExclusive() const {
    std::lock_guard lock(m_mExclusive);
    return m_bExclusive;
}

void ProjectDocument::RebuildViewOrder(const std::vector<DocumentView*>& tabs) {
    m_ViewOrder.clear();
    for (DocumentView* tab : tabs) {
        // Tabs whose view gives no ID are left out of the order.
        if (const std::optional<GUID> id = PluginObjectId(tab->View())) {
            m_ViewOrder.push_back({tab->PluginId(), *id});
        }
    }
    // The project is marked modified even when the order did not change.
    m_bModified = true;
}

void ProjectDocument::SetTransport(std::optional<TransportRecord> transport) {
    m_Transport = std::move(transport);
}

std::vector<uint8_t> ProjectDocument::History() const {
    std::lock_guard lock(m_mHistory);
    // Returns a copy taken under the lock, so the caller can read it while other threads change
    // the history.
    return m_History;
}

// ---- IPluginDocument -------------------------------------------------------------

HRESULT ProjectDocument::QueryInterface(REFIID iid, void** object) {
    if (!object) {
        return E_POINTER;
    }
    if (iid == IID_IUnknown || iid == IID_IPluginDocument) {
        *object = static_cast<IPluginDocument*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT ProjectDocument::AcceptChanges() {
    // Returns S_FALSE with no transport and S_OK when not connected; otherwise it returns S_OK
    // only while the receiver runs.
    if (!m_Transport) {
        return S_FALSE;
    }
    if (!m_bConnected) {
        return S_OK;
    }
    // Reads the atomic state without taking the state lock.
    return m_eState == ReceiverState::Running ? S_OK : S_FALSE;
}

HRESULT ProjectDocument::GetVersionNumber(unsigned int* result) {
    if (!result) {
        return E_POINTER;
    }
    std::lock_guard lock(m_mHistory);
    *result = m_nVersion;
    return S_OK;
}

HRESULT ProjectDocument::GetHistory(UPDATE_INFO** result) {
    if (!result) {
        return E_POINTER;
    }
    std::lock_guard lock(m_mHistory);
    *result = MakeUpdate(m_History.data(), static_cast<uint32_t>(m_History.size()), m_nVersion,
                         true);
    // A null from MakeUpdate is reported as E_OUTOFMEMORY.
    return *result ? S_OK : E_OUTOFMEMORY;
}

HRESULT ProjectDocument::ClearHistory() {
    // The state lock is taken before the history lock, so the receiver state cannot change while
    // the history is cleared.
    std::lock_guard state(m_mState);
    // When the receiver is not running, the call succeeds without clearing anything.
    if (m_eState != ReceiverState::Running) {
        return S_OK;
    }
    std::lock_guard history(m_mHistory);
    m_History.clear();
    // The version moves on, say from 4 to 5, and a full update with no bytes carries the new
    // version to the queue.
    ++m_nVersion;
    if (UPDATE_INFO* info = MakeUpdate(nullptr, 0, m_nVersion, true)) {
        Post(info);
    }
    return S_OK;
}

HRESULT ProjectDocument::SendChar(char ch) {
    // One byte, subject to all of SendArray's checks.
    return SendArray(reinterpret_cast<unsigned char*>(&ch), 1);
}

HRESULT ProjectDocument::SendString(LPSTR text) {
    if (!text) {
        return E_INVALIDARG;
    }
    // The terminating null is not sent, and an empty string sends zero bytes.
    return SendArray(reinterpret_cast<unsigned char*>(text),
                     static_cast<unsigned int>(std::strlen(text)));
}

bool ProjectDocument::EnsureConnected() {
    // Connects on demand, so any send or receive may open the transport and show its error box.
    return m_bConnected || Connect();
}

HRESULT ProjectDocument::SendArray(unsigned char* array, unsigned int count) {
    if (!array) {
        return E_INVALIDARG;
    }
    if (!EnsureConnected()) {
        return E_ACCESSDENIED;
    }
    // The history lock serialises this transport call with the other Send and Receive methods.
    std::lock_guard lock(m_mHistory);
    if (m_eState != ReceiverState::Running || !m_Transport) {
        return E_ACCESSDENIED;
    }
    unsigned int sent = count;
    // sent is in/out: it holds count going in and the number of bytes written coming out, with no
    // stop event and no timeout.
    const HRESULT hr = m_Transport->m_pTransport->SendData(array, &sent, 0, INFINITE);
    // A partial send is E_FAIL even when the transport reports success; for example, 5 bytes asked
    // and 3 sent.
    if (SUCCEEDED(hr) && sent != count) {
        return E_FAIL;
    }
    return hr;
}

HRESULT ProjectDocument::SendArrayEx(unsigned char* data, unsigned int* length,
                                     UINT_PTR stopEvent, DWORD timeoutMs) {
    if (!data || !length) {
        return E_INVALIDARG;
    }
    if (!EnsureConnected()) {
        return E_ACCESSDENIED;
    }
    std::lock_guard lock(m_mHistory);
    // Unlike SendArray, the Ex calls are refused unless the receiver is Paused.
    if (m_eState != ReceiverState::Paused || !m_Transport) {
        return E_ACCESSDENIED;
    }
    // length is passed straight through, so a partial transfer is left for the caller to see.
    return m_Transport->m_pTransport->SendData(data, length, stopEvent, timeoutMs);
}

HRESULT ProjectDocument::ReceiveArrayEx(unsigned char* data, unsigned int* length,
                                        UINT_PTR stopEvent, DWORD timeoutMs,
                                        VARIANT_BOOL waitAll) {
    if (!data || !length) {
        return E_INVALIDARG;
    }
    if (!EnsureConnected()) {
        return E_ACCESSDENIED;
    }
    std::lock_guard lock(m_mHistory);
    if (m_eState != ReceiverState::Paused || !m_Transport) {
        return E_ACCESSDENIED;
    }
    // Same state rule as SendArrayEx; waitAll is passed to the transport unchanged.
    return m_Transport->m_pTransport->ReceiveData(data, length, stopEvent, timeoutMs, waitAll);
}

HRESULT ProjectDocument::EnterExclusiveMode() {
    std::lock_guard lock(m_mExclusive);
    // A second Enter fails with E_ACCESSDENIED until Leave is called.
    if (m_bExclusive) {
        return E_ACCESSDENIED;
    }
    m_bExclusive = true;
    return S_OK;
}

HRESULT ProjectDocument::LeaveExclusiveMode() {
    std::lock_guard lock(m_mExclusive);
    // Leaving when not in exclusive mode is E_FAIL.
    if (!m_bExclusive) {
        return E_FAIL;
    }
    m_bExclusive = false;
    return S_OK;
}

HRESULT ProjectDocument::ResumeReceiver() {
    if (!EnsureConnected()) {
        return E_ACCESSDENIED;
    }
    // ChangeState returns false when the state is already Running or is Exiting, which maps to
    // E_FAIL.
    return ChangeState(ReceiverState::Running) ? S_OK : E_FAIL;
}

HRESULT ProjectDocument::PauseReceiver() {
    if (!EnsureConnected()) {
        return E_ACCESSDENIED;
    }
    if (!ChangeState(ReceiverState::Paused)) {
        return E_FAIL;
    }
    // Returns only once the idle event is signalled, with no timeout; a call made while already
    // Paused returns E_FAIL without waiting.
    m_IdleEvent.Wait(INFINITE);
    return S_OK;
}

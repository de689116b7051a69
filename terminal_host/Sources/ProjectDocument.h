#pragma once
// One terminal project: the plug-ins in use with their saved properties, the
// order of the view tabs, the transport, the active tab and property page,
// and the connection with its receiver thread and history. It is the
// IPluginDocument the views talk to.
//
// Threads: the owner's user-interface thread makes every call except the
// IPluginDocument methods, which plug-ins may call from any thread. The
// receiver thread reads the transport and queues the history it appends;
// the owner is told through the notifier (on the receiver thread) and takes
// the queue on its own thread with DeliverUpdates, so views never see
// history on the receiver thread, and always in the order it was read.
//
// Locks: historyLock guards the history, its version and the transport calls
// of the Send/Receive methods; stateLock guards receiver state changes
// (ClearHistory takes it before historyLock); exclusiveLock the exclusive flag.

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ComEvent.h"
#include "ComPtr.h"
#include "DocumentView.h"
#include "TelvaneInterfaces.h"

enum class ReceiverState : int32_t { Paused = 0, Running = 1, Exiting = 2 };

// Page kinds of the project properties dialog, in its page order.
enum class PropPageKind : int32_t { None = -1, ProjectPlugins = 0, PluginProperties = 1,
                                    GlobalProperties = 2 };

struct ViewOrderEntry {
    CLSID m_PluginId;
    GUID m_ViewId;
    friend bool operator==(const ViewOrderEntry&, const ViewOrderEntry&) = default;
};

struct TransportRecord {
    CLSID m_PluginId;
    ComPtr<ITerminalPlugin> m_pPlugin;
    ComPtr<IPluginTransport> m_pTransport;
};

struct ActivePropPage {
    PropPageKind m_eKind = PropPageKind::None;
    CLSID m_PluginId;
    GUID m_PageId;
};

using PluginTable = std::map<CLSID, ComPtr<ITerminalPlugin>>;

// The name of a page kind in project files; null for none.
const char* PropPageKindName(PropPageKind kind);

class ProjectDocument final : public IPluginDocument {
public:
    // notifier: called (on any thread) when updates wait for DeliverUpdates.
    explicit ProjectDocument(std::function<void()> notifier);
    ~ProjectDocument();
    ProjectDocument(const ProjectDocument&) = delete;
    ProjectDocument& operator=(const ProjectDocument&) = delete;

    // ---- life cycle (user-interface thread) ----
    void NewDocument();
    bool OpenDocument(const std::string& path);
    // Whether the file can be opened at all (well-formed, valid, a known page
    // kind), with the same messages as the open; checked before the current
    // project is closed, so a bad file does not cost the open project.
    static bool CheckProjectFile(const std::string& path);
    bool SaveDocument();
    bool SaveDocumentAs(const std::string& path);
    void CloseDocument();
    bool ClearContents();
    void CloseContents();

    void AddView(DocumentView* view);
    void RemoveView(DocumentView* view);
    void SetActiveView(DocumentView* view);
    void UpdateAllViews(DocumentView* sender, UPDATE_INFO* hint);
    // Takes the waiting updates to every attached view, in the order read.
    void DeliverUpdates();

    bool Connect();
    bool Disconnect();
    bool IsConnected() const { return m_bConnected; }
    bool IsExclusive() const;
    // The view order becomes that of the tabs; the project is then modified.
    void RebuildViewOrder(const std::vector<DocumentView*>& tabs);

    // ---- project contents ----
    const std::string& Path() const { return m_sPath; }
    bool IsModified() const { return m_bModified; }
    PluginTable& Plugins() { return m_Plugins; }
    const std::vector<ViewOrderEntry>& ViewOrder() const { return m_ViewOrder; }
    int ActiveViewIndex() const { return m_nActiveViewIndex; }
    const std::optional<TransportRecord>& Transport() const { return m_Transport; }
    // Only while not connected.
    void SetTransport(std::optional<TransportRecord> transport);
    ActivePropPage& ActivePage() { return m_ActivePropPage; }
    DocumentView* ActiveView() const { return m_pActiveView; }
    ReceiverState State() const { return m_eState.load(); }
    std::vector<uint8_t> History() const;

    // ---- IPluginDocument (any thread) ----
    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT AcceptChanges() override;
    HRESULT GetVersionNumber(unsigned int* result) override;
    HRESULT GetHistory(UPDATE_INFO** result) override;
    HRESULT ClearHistory() override;
    HRESULT SendChar(char ch) override;
    HRESULT SendString(LPSTR text) override;
    HRESULT SendArray(unsigned char* array, unsigned int count) override;
    HRESULT SendArrayEx(unsigned char* data, unsigned int* length, UINT_PTR stopEvent,
                        DWORD timeoutMs) override;
    HRESULT ReceiveArrayEx(unsigned char* data, unsigned int* length, UINT_PTR stopEvent,
                           DWORD timeoutMs, VARIANT_BOOL waitAll) override;
    HRESULT EnterExclusiveMode() override;
    HRESULT LeaveExclusiveMode() override;
    HRESULT ResumeReceiver() override;
    HRESULT PauseReceiver() override;

private:
    friend class ProjectFileReader;
    friend class ProjectFileWriter;

    bool LoadFromFile(const std::string& path);
    bool SaveToFile();
    // Connects when needed; false when that failed.
    bool EnsureConnected();
    // Under stateLock: false when the state is already that or exiting.
    bool ChangeState(ReceiverState state);
    void ReceiverLoop();
    void ReadLoop();
    void Post(UPDATE_INFO* info);
    static UPDATE_INFO* MakeUpdate(const uint8_t* bytes, uint32_t length, uint32_t version,
                                   bool full);
    static void FreeUpdate(UPDATE_INFO* info);

    std::string m_sPath;
    bool m_bModified = false;
    std::vector<DocumentView*> m_Views;
    DocumentView* m_pActiveView = nullptr;
    PluginTable m_Plugins;
    std::vector<ViewOrderEntry> m_ViewOrder;
    int m_nActiveViewIndex = -1;
    std::optional<TransportRecord> m_Transport;
    std::atomic<bool> m_bConnected{false};
    std::atomic<ReceiverState> m_eState{ReceiverState::Paused};
    bool m_bExclusive = false;
    std::vector<uint8_t> m_History;
    uint32_t m_nVersion = 0;
    ActivePropPage m_ActivePropPage;

    mutable std::mutex m_mHistory;
    std::mutex m_mState;
    mutable std::mutex m_mExclusive;
    ComEvent m_WakeEvent{false, false};
    ComEvent m_IdleEvent{true, true};

    std::function<void()> m_fNotifier;
    std::mutex m_mPending;
    std::deque<UPDATE_INFO*> m_Pending;
    std::thread m_Receiver;
};

/*
 * Keeps one tab per plug-in view of the project document and mirrors tab changes back into that
 * document. CreateViews builds the tabs from the document's plug-ins in the stored order. Activate
 * creates a view's plug-in window the first time its tab is shown, then registers the view with
 * the document and makes it active. RemoveTab detaches a view from the document before deleting
 * its window and page. m_Tabs matches the QTabWidget's tabs index for index, and m_nActive is the
 * tab whose window is shown. ScheduleDelivery batches the document's update notifications into
 * single queued calls on this object's thread.
 */
#include "MainView.h"

#include <QApplication>
#include <QTabBar>
#include <QVBoxLayout>

#include "PluginObjects.h"
#include "ProjectPropertiesDialog.h"
#include "TelvaneHandles.h"
#include "TelvaneStrings.h"

MainView::MainView(QWidget* parent) : QTabWidget(parent) {
    setObjectName("Telvane_MainView");
    setIconSize(QSize(16, 16));
    setDocumentMode(true);
    // The document reports new updates through this callback, which only queues a delivery and
    // does no work itself.
    m_pDocument = std::make_unique<ProjectDocument>([this] { ScheduleDelivery(); });
    // Selecting a tab, by the user or by setCurrentIndex, is what runs Activate.
    connect(this, &QTabWidget::currentChanged, this, [this](int index) { Activate(index); });
    setMovable(true);
    connect(tabBar(), &QTabBar::tabMoved, this, [this](int from, int to) { OnTabMoved(from, to); });
}

MainView::~MainView() {
    // RemoveTab calls into the document, so the tabs must be removed while the document still
    // exists.
    RemoveAllTabs();
    m_pDocument.reset();
}

// Called on the receiver thread: one queued delivery at a time carries
// everything that arrived meanwhile, so a flood never floods the event queue.
void MainView::ScheduleDelivery() {
    // exchange returns the previous flag, so only the call that turns it from false to true posts;
    // later calls return at once until the posted lambda runs.
    if (!m_bDeliveryPosted.exchange(true)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The flag is cleared before delivering, so an update that arrives during
                // DeliverUpdates posts a new delivery and is not lost.
                m_bDeliveryPosted = false;
                m_pDocument->DeliverUpdates();
            },
            Qt::QueuedConnection);
    }
}

// The entry is pushed before addTab so the two index sequences agree. The signal blocker stops
// addTab's currentChanged from reaching Activate, so callers activate a tab themselves.
void MainView::InsertTab(TabEntry entry) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    entry.m_pPage = page;
    IPluginView* view = entry.m_pView->View();
    const QString text = QString::fromStdString(PluginObjectName(view).value_or(""));
    HICON icon = nullptr;
    // The icon is used only when GetWindowIcon succeeds; otherwise the tab gets an empty icon.
    const QIcon image = SUCCEEDED(view->GetWindowIcon(&icon)) ? TelvaneTakeIcon(icon) : QIcon();
    m_Tabs.push_back(std::move(entry));
    const QSignalBlocker block(this);
    addTab(page, image, text);
}

void MainView::AppendViewsOf(const CLSID& plugin, ITerminalPlugin* object) {
    for (ComPtr<IPluginView>& view : CollectViews(object)) {
        TabEntry entry;
        entry.m_PluginId = plugin;
        entry.m_pPlugin = ComPtr(object);
        entry.m_pView = std::make_unique<DocumentView>(plugin, std::move(view));
        InsertTab(std::move(entry));
    }
}

void MainView::CreateViews() {
    std::vector<TabEntry> collected;
    for (auto& [clsid, plugin] : m_pDocument->Plugins()) {
        for (ComPtr<IPluginView>& view : CollectViews(plugin.Get())) {
            TabEntry entry;
            entry.m_PluginId = clsid;
            entry.m_pPlugin = plugin;
            entry.m_pView = std::make_unique<DocumentView>(clsid, std::move(view));
            collected.push_back(std::move(entry));
        }
    }
    // First the stored order, then the views it does not name.
    for (const ViewOrderEntry& wanted : m_pDocument->ViewOrder()) {
        // Each stored entry takes at most one matching view, and the loop breaks because erase
        // invalidates the iterator. Entries that match no view are skipped. Example: stored order
        // B, A with views A, B, C collected gives tabs B, A, C.
        for (auto it = collected.begin(); it != collected.end(); ++it) {
            if (it->m_PluginId == wanted.m_PluginId &&
                PluginObjectId(it->m_pView->View()) == wanted.m_ViewId) {
                InsertTab(std::move(*it));
                collected.erase(it);
                break;
            }
        }
    }
    for (TabEntry& entry : collected) {
        InsertTab(std::move(entry));
    }
    if (!m_Tabs.empty()) {
        const int stored = m_pDocument->ActiveViewIndex();
        // A stored index out of range falls back to the first tab, so a stored 5 with three tabs
        // selects tab 0.
        const int index = stored >= 0 && stored < count() ? stored : 0;
        // m_nActive is reset so Activate cannot return early on a stale value. If the tab is
        // already current, setCurrentIndex emits nothing, so Activate is called directly.
        m_nActive = -1;
        if (currentIndex() == index) {
            Activate(index);
        } else {
            setCurrentIndex(index);
        }
    }
}

void MainView::Activate(int index) {
    // Returns early for the tab already active and for an index m_Tabs does not hold yet. An index
    // of -1, meaning no tab, continues on to deactivate.
    if (index == m_nActive || index >= static_cast<int>(m_Tabs.size())) {
        return;
    }
    // The QPointer is null if the old window was destroyed, so only a window that still exists is
    // hidden.
    if (m_nActive >= 0 && m_nActive < static_cast<int>(m_Tabs.size()) &&
        m_Tabs[static_cast<size_t>(m_nActive)].m_pWindow) {
        m_Tabs[static_cast<size_t>(m_nActive)].m_pWindow->hide();
    }
    m_nActive = index;
    if (index < 0) {
        m_pDocument->SetActiveView(nullptr);
        return;
    }
    TabEntry& tab = m_Tabs[static_cast<size_t>(index)];
    // The flag is set before the attempt, so a failed creation is not retried and the tab stays
    // empty.
    if (!tab.m_bCreated) {
        tab.m_bCreated = true;
        HWND window = nullptr;
        if (SUCCEEDED(tab.m_pView->View()->CreatePluginWindow(TelvaneHandle(tab.m_pPage),
                                                              &window)) &&
            window) {
            tab.m_pWindow = TelvaneWidget(window);
            tab.m_pPage->layout()->addWidget(tab.m_pWindow);
            // Only views that got a window are added to the document.
            m_pDocument->AddView(tab.m_pView.get());
        }
    }
    if (!tab.m_pWindow) {
        m_pDocument->SetActiveView(nullptr);  // an empty tab only deactivates the old view
        return;
    }
    tab.m_pWindow->show();
    m_pDocument->SetActiveView(tab.m_pView.get());
    tab.m_pWindow->setFocus();
}

void MainView::RemoveTab(int index) {
    TabEntry& tab = m_Tabs[static_cast<size_t>(index)];
    m_pDocument->RemoveView(tab.m_pView.get());  // deactivates and detaches
    // Deleting through the QPointer is a no-op when the window is already gone.
    delete tab.m_pWindow.data();
    {
        const QSignalBlocker block(this);
        // Blocked so that removeTab's currentChanged cannot run Activate while m_Tabs still holds
        // the removed entry.
        removeTab(index);
    }
    delete tab.m_pPage;
    m_Tabs.erase(m_Tabs.begin() + index);  // the view, then its plug-in object
    // Keeps m_nActive on the same tab: removing tab 1 while tab 3 is active makes it 2. Removing
    // the active tab leaves none active.
    if (m_nActive == index) {
        m_nActive = -1;
    } else if (m_nActive > index) {
        --m_nActive;
    }
}

void MainView::RemoveAllTabs() {
    // Removing from the end means no later index shifts during the loop.
    while (!m_Tabs.empty()) {
        RemoveTab(static_cast<int>(m_Tabs.size()) - 1);
    }
    m_nActive = -1;
}

void MainView::RemoveViewsOf(const CLSID& plugin) {
    // Walking backwards keeps the indexes not yet visited valid after each removal.
    for (int i = static_cast<int>(m_Tabs.size()) - 1; i >= 0; --i) {
        if (m_Tabs[static_cast<size_t>(i)].m_PluginId == plugin) {
            RemoveTab(i);
        }
    }
}

std::vector<DocumentView*> MainView::TabViews() const {
    std::vector<DocumentView*> views;
    for (const TabEntry& tab : m_Tabs) {
        views.push_back(tab.m_pView.get());
    }
    return views;
}

void MainView::SelectNextTab(bool forward) {
    if (count() == 0) {
        return;
    }
    const int current = currentIndex();
    // Adding count()-1 steps back one place without a negative modulo. With 4 tabs: from 3 forward
    // gives 0, and from 0 back gives (0+3)%4 = 3.
    const int next = current < 0 ? (forward ? 0 : count() - 1)
                                 : (current + (forward ? 1 : count() - 1)) % count();
    setCurrentIndex(next);
}

void MainView::OnTabMoved(int from, int to) {
    // The QTabBar has already moved the tab, so m_Tabs is reordered to match it.
    TabEntry moved = std::move(m_Tabs[static_cast<size_t>(from)]);
    m_Tabs.erase(m_Tabs.begin() + from);
    m_Tabs.insert(m_Tabs.begin() + to, std::move(moved));
    m_nActive = currentIndex();  // the selection follows the dragged tab
    m_pDocument->RebuildViewOrder(TabViews());
}

QWidget* MainView::ActiveViewWindow() const {
    return m_nActive >= 0 && m_nActive < static_cast<int>(m_Tabs.size())
               ? m_Tabs[static_cast<size_t>(m_nActive)].m_pWindow.data()
               : nullptr;
}

UI_STATE MainView::CommandState(unsigned int command) const {
    // Disabled when no tab is active or the active tab has no live window.
    if (m_nActive < 0 || !ActiveViewWindow()) {
        return UI_DISABLED;
    }
    UI_STATE state = UI_DISABLED;
    // A failed query counts as disabled, whatever the view wrote to state.
    if (FAILED(m_Tabs[static_cast<size_t>(m_nActive)].m_pView->View()->GetUIState(command,
                                                                                  &state))) {
        return UI_DISABLED;
    }
    return state;
}

void MainView::ForwardCommand(unsigned int command) {
    if (QWidget* window = ActiveViewWindow()) {
        // The command is sent synchronously to the active view's window as an event; with no
        // window nothing is sent.
        TelvaneCommandEvent event(command);
        QApplication::sendEvent(window, &event);
    }
}

void MainView::ProjectProperties() {
    ProjectDocument& document = *m_pDocument;
    // Without exclusive access the user gets a message and nothing is changed.
    if (FAILED(document.EnterExclusiveMode())) {
        TelvaneMessage(TelvaneString::NO_EXCLUSIVE_ACCESS);
        return;
    }
    const bool wasConnected = document.IsConnected();
    // The connection is closed while the dialog runs and reopened afterwards, whether the dialog
    // was accepted or cancelled.
    if (wasConnected) {
        document.Disconnect();
    }
    ProjectPropertiesDialog dialog(this, document);
    if (dialog.exec() == QDialog::Accepted) {
        // A plug-in's tabs are removed before the plug-in leaves the document's map.
        for (const CLSID& removed : dialog.RemovedPlugins()) {
            RemoveViewsOf(removed);
            document.Plugins().erase(removed);
        }
        document.SetTransport(dialog.WorkingTransport());
        // Only plug-ins new to the document get tabs appended; plug-ins that stay keep their
        // existing tabs.
        for (auto& [clsid, plugin] : dialog.WorkingPlugins()) {
            if (!document.Plugins().contains(clsid)) {
                document.Plugins()[clsid] = plugin;
                AppendViewsOf(clsid, plugin.Get());
            }
        }
        document.ActivePage() = dialog.ActivePage();
        // When the remembered page's plug-in has left the project, only the page kind is kept and
        // its ids are cleared.
        if (!document.Plugins().contains(document.ActivePage().m_PluginId)) {
            document.ActivePage() = ActivePropPage{dialog.ActivePage().m_eKind, {}, {}};
        }
        // If the active tab was removed, the first tab is activated, using the same direct-call
        // rule as CreateViews.
        if (count() > 0 && m_nActive < 0) {
            if (currentIndex() == 0) {
                Activate(0);
            } else {
                setCurrentIndex(0);
            }
        }
        document.RebuildViewOrder(TabViews());
    } else {
        // On cancel the dialog's last shown page is still remembered.
        document.ActivePage() = dialog.ActivePage();
    }
    if (wasConnected) {
        document.Connect();
    }
    // Exclusive mode ends only after the connection has been restored.
    document.LeaveExclusiveMode();
}

#pragma once
// The tab view ("Telvane_MainView"): one tab per plug-in view, the project
// document, and the commands that act on the project's views and connection.

#include <QPointer>
#include <QTabWidget>
#include <atomic>
#include <memory>
#include <vector>

#include "ProjectDocument.h"

class MainView : public QTabWidget {
    Q_OBJECT
public:
    explicit MainView(QWidget* parent);
    ~MainView() override;

    ProjectDocument& Document() { return *m_pDocument; }

    // After new and open: the tabs of the project's plug-ins, in the stored order.
    void CreateViews();
    // Removes every tab (views detached, windows destroyed, references released).
    void RemoveAllTabs();
    // Tabs of one plug-in: appended when it joins the project, removed when it leaves.
    void AppendViewsOf(const CLSID& plugin, ITerminalPlugin* object);
    void RemoveViewsOf(const CLSID& plugin);
    std::vector<DocumentView*> TabViews() const;

    void SelectNextTab(bool forward);
    // A tab dragged to another place: the stored order follows and the project is modified.
    void OnTabMoved(int from, int to);
    // The window of the active view, when it was created.
    QWidget* ActiveViewWindow() const;
    UI_STATE CommandState(unsigned int command) const;
    void ForwardCommand(unsigned int command);

    void ProjectProperties();

private:
    struct TabEntry {
        CLSID m_PluginId;
        ComPtr<ITerminalPlugin> m_pPlugin;
        std::unique_ptr<DocumentView> m_pView;
        QWidget* m_pPage = nullptr;  // the tab's own page, which holds the view's window
        QPointer<QWidget> m_pWindow;
        bool m_bCreated = false;
    };

    void InsertTab(TabEntry entry);
    void RemoveTab(int index);
    void Activate(int index);
    void ScheduleDelivery();

    std::unique_ptr<ProjectDocument> m_pDocument;
    std::vector<TabEntry> m_Tabs;
    int m_nActive = -1;
    std::atomic<bool> m_bDeliveryPosted{false};
};

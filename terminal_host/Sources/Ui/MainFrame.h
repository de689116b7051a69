#pragma once
// The main frame ("Telvane_MainFrame"): menu, tool bar, status bar with the
// connection pane, the tab view, the project commands and the window settings.

#include <QMainWindow>
#include <map>

class MainView;
class QAction;
class QLabel;
class QSettings;

class MainFrame : public QMainWindow {
public:
    MainFrame();
    ~MainFrame() override;

    MainView* View() const { return m_pView; }
    QAction* Action(unsigned int command) const;
    // The start-up project rule: reopen the last project or start a new one.
    void StartProject();

    void NewProject();
    // Opens path (no dialog); false when refused, the open project then kept.
    bool OpenProject(const QString& path);
    bool SaveProject();
    bool SaveProjectAs(const QString& path = {});
    void Connect();
    void Disconnect();
    // What the idle pass does: commands enabled, connection shown.
    void UpdateUi();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* AddCommand(QMenu* menu, unsigned int command, const QString& text,
                        const QKeySequence& keys = {});
    bool AskToSave();
    void UpdateTitle();
    void ShowOptions();
    void ShowAbout();
    void SaveWindowSettings();
    void RestoreWindowSettings();

    MainView* m_pView;
    QLabel* m_pConnectionPane;
    QToolBar* m_pToolBar;
    std::map<unsigned int, QAction*> m_Actions;
    int m_nConnectionShown = 0;  // 0 unknown, 1 connected, 2 disconnected
    bool m_bAutoLoadRead = false;
    int m_nAutoLoad = 0;
};

// The program's settings: organisation "Morvik", application "Telvane".
QSettings& TelvaneSettings();

/*
 * Builds the main window, with menus, toolbar and status bar, around a MainView and its
 * ProjectDocument. Each command is a QAction stored in m_Actions under its numeric id. Menu,
 * toolbar and shortcut handlers go through that map, and a 200 ms timer reapplies enabled and
 * visible states from the document. QSettings in INI format keeps the window placement, the
 * toolbar and the auto-load choice: they are read at construction and StartProject, and written on
 * close and from Options.
 */
#include "MainFrame.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "KvMessageBox.h"
#include "MainView.h"
#include "TelvaneStrings.h"

namespace {
namespace Cmd {
// These ids key m_Actions and make up object names "ctl<id>", so each must differ from every
// other.
constexpr unsigned int NEW = 57600, OPEN = 57601, SAVE = 57603, SAVE_AS = 57604;
constexpr unsigned int PROPERTIES = 32775, CONNECT = 32776, DISCONNECT = 32777;
constexpr unsigned int EXIT = 57665, OPTIONS = 32774, TOOLBAR = 59392, STATUS_BAR = 59393;
constexpr unsigned int ABOUT = 57664, NEXT_PANE = 57680, PREV_PANE = 57681;
}  // namespace Cmd
// These commands are forwarded to the view, which also decides their enabled state. Each must be
// added with AddCommand before the lookups below.
constexpr unsigned int EDIT_COMMANDS[] = {57643, 57635, 57634, 57637, 57642, 57633};
const QString FILE_FILTER = "KovraTerminal Project Files (*.tlprj);;All Files (*)";
}  // namespace

// One instance is built on first call and shared by every caller, stored in INI format under the
// user's scope.
QSettings& TelvaneSettings() {
    static QSettings settings(QSettings::IniFormat, QSettings::UserScope, "Morvik", "Telvane");
    return settings;
}

MainFrame::MainFrame() {
    setObjectName("Telvane_MainFrame");
    m_pView = new MainView(this);
    setCentralWidget(m_pView);

    QMenu* file = menuBar()->addMenu("&File");
    // The "\t..." part of the text is only a display hint that AddCommand cuts off; the working
    // key is the QKeySequence.
    AddCommand(file, Cmd::NEW, "&New\tCtrl+N", QKeySequence::New);
    AddCommand(file, Cmd::OPEN, "&Open...\tCtrl+O", QKeySequence::Open);
    AddCommand(file, Cmd::SAVE, "&Save\tCtrl+S", QKeySequence::Save);
    AddCommand(file, Cmd::SAVE_AS, "Save &As...");
    file->addSeparator();
    AddCommand(file, Cmd::CONNECT, QString::fromUtf8(TelvaneString::CONNECT));
    AddCommand(file, Cmd::DISCONNECT, QString::fromUtf8(TelvaneString::DISCONNECT));
    AddCommand(file, Cmd::PROPERTIES, "Pro&ject Properties...", QKeySequence("Ctrl+P"));
    file->addSeparator();
    AddCommand(file, Cmd::EXIT, "E&xit");
    QMenu* edit = menuBar()->addMenu("&Edit");
    AddCommand(edit, 57643, "&Undo\tCtrl+Z", QKeySequence::Undo);
    edit->addSeparator();
    AddCommand(edit, 57635, "Cu&t\tCtrl+X", QKeySequence::Cut);
    AddCommand(edit, 57634, "&Copy\tCtrl+C", QKeySequence::Copy);
    AddCommand(edit, 57637, "&Paste\tCtrl+V", QKeySequence::Paste);
    edit->addSeparator();
    AddCommand(edit, 57642, "Select &All\tCtrl+A", QKeySequence::SelectAll);
    AddCommand(edit, 57633, "&Erase All");
    QMenu* view = menuBar()->addMenu("&View");
    AddCommand(view, Cmd::TOOLBAR, "&Toolbar")->setCheckable(true);
    AddCommand(view, Cmd::STATUS_BAR, "&Status Bar")->setCheckable(true);
    view->addSeparator();
    AddCommand(view, Cmd::NEXT_PANE, "Next Pane", QKeySequence("Ctrl+Tab"));
    AddCommand(view, Cmd::PREV_PANE, "Previous Pane", QKeySequence("Ctrl+Shift+Tab"));
    view->addSeparator();
    AddCommand(view, Cmd::OPTIONS, "&Options...");
    // The second keys of the accelerator table.
    Action(57643)->setShortcuts({QKeySequence("Ctrl+Z"), QKeySequence("Alt+Backspace")});
    // setShortcuts replaces the single key AddCommand set, and the first key in the list is the
    // primary one.
    Action(57635)->setShortcuts({QKeySequence("Ctrl+X"), QKeySequence("Shift+Del")});
    Action(57634)->setShortcuts({QKeySequence("Ctrl+C"), QKeySequence("Ctrl+Ins")});
    Action(57637)->setShortcuts({QKeySequence("Ctrl+V"), QKeySequence("Shift+Ins")});
    // Ctrl+F6 becomes the primary key while Ctrl+Tab stays bound, so both keys move between panes.
    Action(Cmd::NEXT_PANE)->setShortcuts({QKeySequence("Ctrl+F6"), QKeySequence("Ctrl+Tab")});
    Action(Cmd::PREV_PANE)->setShortcuts(
        {QKeySequence("Ctrl+Shift+F6"), QKeySequence("Ctrl+Shift+Tab")});
    QMenu* help = menuBar()->addMenu("&Help");
    AddCommand(help, Cmd::ABOUT, "&About KovraTerminal...");

    m_pToolBar = addToolBar("Standard");
    m_pToolBar->setObjectName("ctl59392");
    const struct {
        unsigned int command;
        QStyle::StandardPixmap icon;
    } tools[] = {{Cmd::NEW, QStyle::SP_FileIcon},         {Cmd::OPEN, QStyle::SP_DialogOpenButton},
                 {Cmd::SAVE, QStyle::SP_DialogSaveButton}, {Cmd::CONNECT, QStyle::SP_MediaPlay},
                 {Cmd::DISCONNECT, QStyle::SP_MediaStop},  {Cmd::PROPERTIES, QStyle::SP_FileDialogDetailedView}};
    // The toolbar reuses the menu's QAction objects, so enabling or hiding a command affects both
    // places.
    for (const auto& tool : tools) {
        QAction* action = Action(tool.command);
        action->setIcon(style()->standardIcon(tool.icon));
        m_pToolBar->addAction(action);
    }
    // Both bars start visible; RestoreWindowSettings may uncheck the toolbar afterwards.
    Action(Cmd::TOOLBAR)->setChecked(true);
    Action(Cmd::STATUS_BAR)->setChecked(true);

    statusBar()->setObjectName("ctl59393");
    // The default pane keeps "Ready"; menu prompts would otherwise wipe it.
    auto* ready = new QLabel(QString::fromUtf8(TelvaneString::READY), this);
    statusBar()->addWidget(ready, 1);
    m_pConnectionPane = new QLabel(this);
    m_pConnectionPane->setObjectName("ConnectionPane");
    // A permanent widget sits at the right and keeps the connection text that UpdateUi sets.
    statusBar()->addPermanentWidget(m_pConnectionPane);

    connect(Action(Cmd::NEW), &QAction::triggered, this, [this] {
        // AskToSave is false on Cancel or on a failed save, and then the current project stays.
        if (!m_pView->Document().IsExclusive() && AskToSave()) NewProject();
    });
    connect(Action(Cmd::OPEN), &QAction::triggered, this, [this] {
        if (m_pView->Document().IsExclusive() || !AskToSave()) return;
        // An empty path means the dialog was cancelled.
        const QString path = QFileDialog::getOpenFileName(this, {}, {}, FILE_FILTER);
        if (!path.isEmpty()) OpenProject(path);
    });
    connect(Action(Cmd::SAVE), &QAction::triggered, this, [this] { SaveProject(); });
    connect(Action(Cmd::SAVE_AS), &QAction::triggered, this, [this] { SaveProjectAs(); });
    connect(Action(Cmd::CONNECT), &QAction::triggered, this, [this] { Connect(); });
    connect(Action(Cmd::DISCONNECT), &QAction::triggered, this, [this] { Disconnect(); });
    connect(Action(Cmd::PROPERTIES), &QAction::triggered, this, [this] {
        m_pView->ProjectProperties();
        // The properties dialog may change the transport, so states are refreshed at once instead
        // of waiting for the timer.
        UpdateUi();
    });
    // close() goes through closeEvent, which may refuse.
    connect(Action(Cmd::EXIT), &QAction::triggered, this, &QWidget::close);
    // toggled fires on every check change, so unchecking hides the bar and checking shows it.
    connect(Action(Cmd::TOOLBAR), &QAction::toggled, m_pToolBar, &QWidget::setVisible);
    connect(Action(Cmd::STATUS_BAR), &QAction::toggled, statusBar(), &QWidget::setVisible);
    connect(Action(Cmd::NEXT_PANE), &QAction::triggered, this, [this] { m_pView->SelectNextTab(true); });
    connect(Action(Cmd::PREV_PANE), &QAction::triggered, this, [this] { m_pView->SelectNextTab(false); });
    connect(Action(Cmd::OPTIONS), &QAction::triggered, this, [this] { ShowOptions(); });
    connect(Action(Cmd::ABOUT), &QAction::triggered, this, [this] { ShowAbout(); });
    for (const unsigned int command : EDIT_COMMANDS) {
        // command is captured by value so each action forwards its own id.
        connect(Action(command), &QAction::triggered, this,
                [this, command] { m_pView->ForwardCommand(command); });
    }
    // The idle pass of the frame.
    auto* idle = new QTimer(this);
    connect(idle, &QTimer::timeout, this, [this] { UpdateUi(); });
    // Runs every 200 ms.
    idle->start(200);
    // The geometry and toolbar state are restored before the first UpdateUi.
    RestoreWindowSettings();
    UpdateUi();
}

MainFrame::~MainFrame() = default;

QAction* MainFrame::AddCommand(QMenu* menu, unsigned int command, const QString& text,
                               const QKeySequence& keys) {
    // Keeps the text before the first tab, so "&Open...\tCtrl+O" shows as "&Open...".
    const QString shown = text.section('\t', 0, 0);
    auto* action = new QAction(shown, this);
    action->setObjectName(QString("ctl%1").arg(command));
    if (!keys.isEmpty()) {
        action->setShortcut(keys);
    }
    menu->addAction(action);
    // A second call with the same id replaces the map entry, and the earlier action stays in its
    // menu without being reachable through Action.
    m_Actions[command] = action;
    return action;
}

QAction* MainFrame::Action(unsigned int command) const {
    const auto it = m_Actions.find(command);
    // nullptr for an id that was never added.
    return it == m_Actions.end() ? nullptr : it->second;
}

void MainFrame::UpdateUi() {
    ProjectDocument& document = m_pView->Document();
    const bool exclusive = document.IsExclusive();
    const bool connected = document.IsConnected();
    for (const unsigned int command : {Cmd::DISCONNECT, Cmd::PROPERTIES, Cmd::NEW, Cmd::OPEN,
                                       Cmd::SAVE, Cmd::SAVE_AS}) {
        // Connect is not in this list, so it stays enabled while the document is exclusive.
        Action(command)->setEnabled(!exclusive);
    }
    for (const unsigned int command : EDIT_COMMANDS) {
        const UI_STATE state = m_pView->CommandState(command);
        // UI_DONTCARE leaves the action in whatever enabled state it already has.
        if (state != UI_DONTCARE) {
            Action(command)->setEnabled(state == UI_ENABLED);
        }
    }
    // 1 stands for connected and 2 for disconnected. The actions and pane are changed only when
    // this differs from the cached value, not on every tick.
    const int shown = connected ? 1 : 2;
    if (shown != m_nConnectionShown) {
        m_nConnectionShown = shown;
        Action(Cmd::CONNECT)->setVisible(!connected);
        Action(Cmd::DISCONNECT)->setVisible(connected);
        m_pConnectionPane->setText(QString::fromUtf8(connected ? TelvaneString::CONNECTED
                                                               : TelvaneString::DISCONNECTED));
    }
}

void MainFrame::UpdateTitle() {
    const std::string& path = m_pView->Document().Path();
    const QString name = path.empty() ? QString::fromUtf8(TelvaneString::UNTITLED)
                                      : QFileInfo(QString::fromStdString(path)).completeBaseName();
    setWindowTitle(QString::fromUtf8(TelvaneString::PROGRAM) + " - " + name);
}

void MainFrame::NewProject() {
    // Tabs go before the document closes, and views are created only after the new document
    // exists.
    m_pView->RemoveAllTabs();
    m_pView->Document().CloseDocument();
    m_pView->Document().NewDocument();
    m_pView->CreateViews();
    UpdateTitle();
}

bool MainFrame::OpenProject(const QString& path) {
    // A file that cannot be opened costs nothing: the open project stays.
    if (!ProjectDocument::CheckProjectFile(path.toStdString())) {
        return false;
    }
    m_pView->RemoveAllTabs();
    ProjectDocument& document = m_pView->Document();
    document.CloseDocument();
    const bool opened = document.OpenDocument(path.toStdString());
    // The old document is already closed, so a failed open is replaced by a new empty one, and
    // false is returned.
    if (!opened) {
        document.NewDocument();
    }
    m_pView->CreateViews();
    UpdateTitle();
    UpdateUi();
    return opened;
}

bool MainFrame::SaveProject() {
    ProjectDocument& document = m_pView->Document();
    if (document.IsExclusive()) {
        return false;
    }
    // A project with no path yet is saved through the Save As dialog.
    if (document.Path().empty()) {
        return SaveProjectAs();
    }
    const bool saved = document.SaveDocument();
    UpdateTitle();
    return saved;
}

bool MainFrame::SaveProjectAs(const QString& given) {
    ProjectDocument& document = m_pView->Document();
    if (document.IsExclusive()) {
        return false;
    }
    QString path = given;
    if (path.isEmpty()) {
        QFileDialog dialog(this);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilter(FILE_FILTER);
        // Qt appends "tlprj" when the typed name has no suffix.
        dialog.setDefaultSuffix(QString::fromUtf8(TelvaneString::DEFAULT_EXTENSION));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
            return false;
        }
        // A non-empty given path skips the dialog entirely.
        path = dialog.selectedFiles().front();
    }
    const bool saved = document.SaveDocumentAs(path.toStdString());
    UpdateTitle();
    return saved;
}

void MainFrame::Connect() {
    m_pView->Document().Connect();
    UpdateUi();
}

void MainFrame::Disconnect() {
    if (!m_pView->Document().IsExclusive()) {
        m_pView->Document().Disconnect();
    }
    UpdateUi();
}

bool MainFrame::AskToSave() {
    if (!m_pView->Document().IsModified()) {
        return true;
    }
    const int answer = KvMessageBox(TelvaneString::SAVE_CHANGES, TelvaneString::PROGRAM,
                                    KvMB::YESNOCANCEL | KvMB::ICONWARNING);
    if (answer == KvID::YES) {
        return SaveProject();
    }
    // Yes gives the result of the save, No gives true, and Cancel or a closed box gives false.
    return answer == KvID::NO;
}

void MainFrame::StartProject() {
    QSettings& settings = TelvaneSettings();
    m_bAutoLoadRead = true;
    m_nAutoLoad = settings.value("AutoLoadProject", 0).toInt();
    // The stored path is cut to at most 259 characters.
    const QString last = settings.value("LastDocumentPath").toString().left(259);
    // The last project opens only when auto-load is on, a path is stored and the open succeeds;
    // otherwise the window starts with a new project.
    if (!(m_nAutoLoad != 0 && !last.isEmpty() && OpenProject(last))) {
        NewProject();
    }
}

void MainFrame::closeEvent(QCloseEvent* event) {
    if (!AskToSave()) {
        // Ignoring the event keeps the window open with the project untouched.
        event->ignore();
        return;
    }
    QSettings& settings = TelvaneSettings();
    const std::string& path = m_pView->Document().Path();
    // With auto-load off, the stored path is cleared so that no project is remembered.
    settings.setValue("LastDocumentPath",
                      m_nAutoLoad != 0 ? QString::fromStdString(path) : QString());
    settings.setValue("AutoLoadProject", m_nAutoLoad);
    // The project is closed before the window settings are saved.
    m_pView->RemoveAllTabs();
    m_pView->Document().CloseDocument();
    SaveWindowSettings();
    event->accept();
}

void MainFrame::SaveWindowSettings() {
    QSettings& settings = TelvaneSettings();
    settings.setValue("MainFrameWindowPlacement", saveGeometry());
    // Records the toolbar as one band under the toolbar's id, with its width, line break and
    // visibility.
    settings.setValue("RebarBandCount", 1);
    settings.setValue("Rebar0_ID", 59392);
    settings.setValue("Rebar0_CX", m_pToolBar->width());
    settings.setValue("Rebar0_BreakLine", toolBarBreak(m_pToolBar) ? 1 : 0);
    settings.setValue("Rebar0_Visible", m_pToolBar->isVisible() ? 1 : 0);
    // sync writes the values to the file immediately.
    settings.sync();
}

void MainFrame::RestoreWindowSettings() {
    QSettings& settings = TelvaneSettings();
    if (!restoreGeometry(settings.value("MainFrameWindowPlacement").toByteArray())) {
        // An empty or unreadable placement fails restoreGeometry and gives a 720 by 480 window.
        resize(720, 480);
    }
    // The toolbar is hidden only when a band was recorded and marked invisible; missing keys leave
    // it shown.
    if (settings.value("RebarBandCount", 0).toInt() > 0 &&
        settings.value("Rebar0_Visible", 1).toInt() == 0) {
        Action(Cmd::TOOLBAR)->setChecked(false);
        m_pToolBar->hide();
    }
}

void MainFrame::ShowOptions() {
    QDialog dialog(this);
    dialog.setObjectName("dlg123");
    dialog.setWindowTitle("Options");
    auto* autoLoad = new QCheckBox("&Load last opened project automatically", &dialog);
    autoLoad->setObjectName("ctl1027");
    QSettings& settings = TelvaneSettings();
    // The box starts from the stored setting, not from m_nAutoLoad.
    autoLoad->setChecked(settings.value("AutoLoadProject", 0).toInt() != 0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(autoLoad);
    layout->addWidget(buttons);
    if (dialog.exec() == QDialog::Accepted) {
        // Cancel changes nothing; OK stores 0 or 1 and writes it at once.
        m_nAutoLoad = autoLoad->isChecked() ? 1 : 0;
        settings.setValue("AutoLoadProject", m_nAutoLoad);
        settings.setValue("LastDocumentPath", settings.value("LastDocumentPath").toString());
        settings.sync();
    }
}

void MainFrame::ShowAbout() {
    QMessageBox about(this);
    about.setObjectName("dlg100");
    about.setWindowTitle("About KovraTerminal");
    about.setIconPixmap(windowIcon().pixmap(48, 48));
    // Rich text makes the link and bold name render.
    about.setTextFormat(Qt::RichText);
    about.setText("<b>KovraTerminal</b> Version 2.09<br>Terminal for the Kovra camera family<br>"
                  "<a href=\"https://www.varkel.example/\">Varkel Inc</a>");
    about.exec();
}

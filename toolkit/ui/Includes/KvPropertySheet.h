#pragma once
// A dialog of tabbed pages with a menu bar and a row of buttons: the frame of
// every configuration sheet and of the programs' main windows.
//
// Pages are not owned: AddPage, InsertPage and RemovePage may run at any time,
// also while the sheet is shown, and a page taken out keeps its state. When
// pages change, the active page is asked first (OnKillActive, then the new
// page's OnSetActive); a refusal keeps the page that was active.
//
// The sheet's own buttons are OK (id 1), Cancel (2) and Apply (12321); Apply
// is enabled while a page is modified. Commands (menu items, accelerators,
// buttons added with AddCommandButton) are named by their ids (KvUiIds.h) and
// reach the program through CommandTriggered.

#include <QDialog>
#include <QKeySequence>
#include <memory>
#include <vector>

#include "KvPropertyPage.h"

class QBoxLayout;
class QMenu;
class QMenuBar;
class QPushButton;
class QStackedWidget;
class QTabBar;

class KvPropertySheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int ID_OK = 1;
    static constexpr int ID_CANCEL = 2;
    static constexpr int ID_APPLY = 12321;

    explicit KvPropertySheet(const QString& caption, QWidget* parent = nullptr);
    ~KvPropertySheet() override;

    void AddPage(KvPropertyPage* page);
    // A page the sheet owns from now on (pages that libraries add for one
    // dialog); it is deleted with the sheet.
    void AddPage(std::unique_ptr<KvPropertyPage> page);
    void InsertPage(int index, KvPropertyPage* page);
    // Takes the page out (it is not deleted); another page becomes active
    // when it was the active one.
    void RemovePage(KvPropertyPage* page);
    int GetPageCount() const { return static_cast<int>(m_Pages.size()); }
    KvPropertyPage* GetPage(int index) const;
    // -1 when the page is not in the sheet.
    int GetPageIndex(const KvPropertyPage* page) const;
    KvPropertyPage* GetActivePage() const { return GetPage(m_nActive); }
    int GetActiveIndex() const { return m_nActive; }
    // False when the active page or the new one refused.
    bool SetActivePage(int index);
    bool SetActivePage(KvPropertyPage* page);

    // The menu bar above the pages, made on first use.
    QMenuBar* GetMenuBar();
    // A menu item named by its command id; triggering it sends the command.
    QAction* AddCommand(QMenu* menu, int id, const QString& text,
                        const QKeySequence& shortcut = {});
    // A push button in the button row, named by its id: each one goes left of
    // those added before; a click sends the command.
    QPushButton* AddCommandButton(int id, const QString& text);
    // The sheet's own buttons and those added; null for another id.
    QPushButton* GetButton(int id) const;

    // The active page's OnKillActive, then OnApply of every modified page.
    // False when a page refused.
    bool Apply();

signals:
    void CommandTriggered(int id);
    void ActivePageChanged(int index);

public slots:
    // OK: Apply, then the sheet closes with Accepted.
    void accept() override;
    // Cancel and the close box: every page's OnReset, then Rejected.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    // Escape and Enter stand for Cancel and OK, and do nothing where those
    // buttons are disabled (a program's main sheet has neither).
    void keyPressEvent(QKeyEvent* event) override;
    // How Apply applies one modified page: its OnApply. A sheet whose pages
    // are applied by another object (a camera's OnApply) replaces it.
    virtual bool ApplyPage(KvPropertyPage* page) { return page->OnApply(); }

private:
    void OnTabClicked(int index);
    bool Activate(int index);
    void ShowIndex(int index);
    void Detach(KvPropertyPage* page);
    void UpdateApply();

    QBoxLayout* m_pLayout;
    QTabBar* m_pTabs;
    QStackedWidget* m_pStack;
    QBoxLayout* m_pButtonRow;
    QMenuBar* m_pMenuBar = nullptr;
    std::vector<QPushButton*> m_Buttons;
    std::vector<KvPropertyPage*> m_Pages;
    std::vector<std::unique_ptr<KvPropertyPage>> m_Owned;
    int m_nActive = -1;
};

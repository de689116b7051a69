/*
 * A tabbed dialog of KvPropertyPage widgets, in which a tab bar and a stacked widget share one
 * index per page and m_nActive names the page that accepted activation, or is -1. Every switch of
 * pages goes through Activate. Activate lets the old page refuse to let go (OnKillActive),
 * initialises the new page once, and lets the new page refuse (OnSetActive). Tab-bar signals are
 * blocked whenever the code moves the tabs itself. OK and Apply apply every modified page, Cancel
 * resets each page, and the Apply button stays enabled while any page is modified.
 */
#include "KvPropertySheet.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>

#include "KvUiIds.h"

KvPropertySheet::KvPropertySheet(const QString& caption, QWidget* parent) : QDialog(parent) {
    setWindowTitle(caption);
    m_pLayout = new QVBoxLayout(this);
    m_pTabs = new QTabBar(this);
    m_pTabs->setExpanding(false);
    m_pTabs->setDrawBase(false);
    m_pStack = new QStackedWidget(this);
    m_pStack->setFrameShape(QFrame::StyledPanel);
    m_pLayout->addWidget(m_pTabs);
    m_pLayout->addWidget(m_pStack, 1);
    m_pLayout->setSpacing(0);

    m_pButtonRow = new QHBoxLayout;
    m_pButtonRow->setContentsMargins(0, 8, 0, 0);
    m_pButtonRow->addStretch(1);
    m_pLayout->addLayout(m_pButtonRow);
    const struct {
        int m_nId;
        const char* m_pText;
    } own[] = {{ID_OK, "OK"}, {ID_CANCEL, "Cancel"}, {ID_APPLY, "&Apply"}};
    for (const auto& b : own) {
        auto* button = KvSetControlId(new QPushButton(tr(b.m_pText), this), b.m_nId);
        // No button becomes the default by taking focus, so Enter keeps pressing OK, which applies
        // before closing.
        button->setAutoDefault(false);
        m_pButtonRow->addWidget(button);
        m_Buttons.push_back(button);
    }
    GetButton(ID_OK)->setDefault(true);
    connect(GetButton(ID_OK), &QPushButton::clicked, this, &KvPropertySheet::accept);
    connect(GetButton(ID_CANCEL), &QPushButton::clicked, this, &KvPropertySheet::reject);
    connect(GetButton(ID_APPLY), &QPushButton::clicked, this, &KvPropertySheet::Apply);
    UpdateApply();

    connect(m_pTabs, &QTabBar::currentChanged, this, &KvPropertySheet::OnTabClicked);
}

KvPropertySheet::~KvPropertySheet() {
    // The pages belong to whoever made them; they must outlive the stack.
    for (KvPropertyPage* page : m_Pages) {
        Detach(page);
    }
    m_Pages.clear();
    m_Owned.clear();
}

void KvPropertySheet::AddPage(KvPropertyPage* page) {
    InsertPage(GetPageCount(), page);
}

void KvPropertySheet::AddPage(std::unique_ptr<KvPropertyPage> page) {
    AddPage(page.get());
    m_Owned.push_back(std::move(page));
}

void KvPropertySheet::InsertPage(int index, KvPropertyPage* page) {
    if (!page || page->m_pSheet) {
        return;
    }
    index = std::clamp(index, 0, GetPageCount());
    page->m_pSheet = this;
    m_Pages.insert(m_Pages.begin() + index, page);
    {
        const QSignalBlocker quiet(m_pTabs);
        m_pStack->insertWidget(index, page);
        m_pTabs->insertTab(index, page->GetCaption());
        // Inserting at or before the active page shifts it right: with page 1 active, inserting at
        // 0 makes it 2. -1 stays -1, and ShowIndex then leaves the tabs alone.
        if (m_nActive >= index) {
            ++m_nActive;
        }
        ShowIndex(m_nActive);
    }
    connect(page, &KvPropertyPage::ModifiedChanged, this, &KvPropertySheet::UpdateApply);
    UpdateApply();
    // A visible sheet with no active page activates the newcomer; a hidden sheet waits for
    // showEvent.
    if (m_nActive < 0 && isVisible()) {
        Activate(index);
    }
}

void KvPropertySheet::RemovePage(KvPropertyPage* page) {
    const int index = GetPageIndex(page);
    if (index < 0) {
        return;
    }
    const bool wasActive = index == m_nActive;
    {
        const QSignalBlocker quiet(m_pTabs);
        m_Pages.erase(m_Pages.begin() + index);
        m_pTabs->removeTab(index);
        Detach(page);
        if (wasActive) {
            m_nActive = -1;
        } else if (m_nActive > index) {
            --m_nActive;
        }
        ShowIndex(m_nActive);
    }
    UpdateApply();
    // The page going away is not asked: a neighbour simply takes its place.
    if (wasActive && !m_Pages.empty()) {
        // The page that took its index, or the new last page: removing active page 2 of three
        // activates page 1.
        Activate(std::min(index, GetPageCount() - 1));
    }
}

KvPropertyPage* KvPropertySheet::GetPage(int index) const {
    return index >= 0 && index < GetPageCount() ? m_Pages[static_cast<size_t>(index)] : nullptr;
}

int KvPropertySheet::GetPageIndex(const KvPropertyPage* page) const {
    const auto it = std::find(m_Pages.begin(), m_Pages.end(), page);
    return it == m_Pages.end() ? -1 : static_cast<int>(it - m_Pages.begin());
}

bool KvPropertySheet::SetActivePage(int index) {
    if (!GetPage(index)) {
        return false;
    }
    return index == m_nActive || Activate(index);
}

bool KvPropertySheet::SetActivePage(KvPropertyPage* page) {
    return SetActivePage(GetPageIndex(page));
}

QMenuBar* KvPropertySheet::GetMenuBar() {
    if (!m_pMenuBar) {
        m_pMenuBar = new QMenuBar(this);
        m_pLayout->setMenuBar(m_pMenuBar);
    }
    return m_pMenuBar;
}

QAction* KvPropertySheet::AddCommand(QMenu* menu, int id, const QString& text,
                                     const QKeySequence& shortcut) {
    QAction* action = KvSetCommandId(menu->addAction(text), id);
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        // The accelerators work wherever the focus is inside the sheet.
        action->setShortcutContext(Qt::WindowShortcut);
        // Adding the action to the sheet gives its shortcut the sheet's window, whether or not its
        // menu is shown.
        addAction(action);
    }
    // Menu commands and command buttons both end in CommandTriggered with their id; what an id
    // does is left to the receiver.
    connect(action, &QAction::triggered, this, [this, id] { emit CommandTriggered(id); });
    return action;
}

QPushButton* KvPropertySheet::AddCommandButton(int id, const QString& text) {
    auto* button = KvSetControlId(new QPushButton(text, this), id);
    button->setAutoDefault(false);
    // Right after the stretch: the newest button is the leftmost.
    m_pButtonRow->insertWidget(1, button);
    m_Buttons.push_back(button);
    connect(button, &QPushButton::clicked, this, [this, id] { emit CommandTriggered(id); });
    return button;
}

QPushButton* KvPropertySheet::GetButton(int id) const {
    const QString name = KvControlName(id);
    for (QPushButton* button : m_Buttons) {
        if (button->objectName() == name) {
            return button;
        }
    }
    return nullptr;
}

bool KvPropertySheet::Apply() {
    // The active page must let go first, as on a page switch, and a refusal stops the whole apply.
    if (KvPropertyPage* active = GetActivePage(); active && !active->OnKillActive()) {
        return false;
    }
    // A page may take pages out while it applies; walk a copy.
    const std::vector<KvPropertyPage*> pages = m_Pages;
    for (KvPropertyPage* page : pages) {
        // A page taken out during the walk is skipped. The first page that fails to apply is
        // brought forward, and the pages after it are not applied.
        if (GetPageIndex(page) >= 0 && page->IsModified() && !ApplyPage(page)) {
            SetActivePage(page);
            UpdateApply();
            return false;
        }
    }
    UpdateApply();
    return true;
}

void KvPropertySheet::accept() {
    if (Apply()) {
        QDialog::accept();
    }
}

void KvPropertySheet::reject() {
    // Every page, modified or not, gets OnReset before the dialog closes, and the walk runs on a
    // copy of the list.
    const std::vector<KvPropertyPage*> pages = m_Pages;
    for (KvPropertyPage* page : pages) {
        page->OnReset();
    }
    QDialog::reject();
}

void KvPropertySheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_nActive < 0 && !m_Pages.empty()) {
        // When pages were added while the sheet was hidden, the tab the tab bar shows is
        // activated, falling back to 0.
        Activate(std::max(0, m_pTabs->currentIndex()));
    }
}

void KvPropertySheet::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool cancel = key == Qt::Key_Escape;
    const bool ok = key == Qt::Key_Return || key == Qt::Key_Enter;
    // QDialog turns Escape into reject and Enter into the default button. Swallowing these keys
    // while Cancel or OK is disabled keeps the keyboard from closing what the mouse cannot.
    if ((cancel && !GetButton(ID_CANCEL)->isEnabled()) || (ok && !GetButton(ID_OK)->isEnabled())) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void KvPropertySheet::OnTabClicked(int index) {
    // The tab bar has already moved to the clicked tab. When activation is refused, it is moved
    // back to the active tab without raising currentChanged again.
    if (index != m_nActive && !Activate(index)) {
        const QSignalBlocker quiet(m_pTabs);
        ShowIndex(m_nActive);
    }
}

bool KvPropertySheet::Activate(int index) {
    KvPropertyPage* next = GetPage(index);
    if (!next) {
        return false;
    }
    KvPropertyPage* previous = GetActivePage();
    if (previous && !previous->OnKillActive()) {
        return false;
    }
    if (!next->m_bInitialised) {
        next->m_bInitialised = true;
        next->OnInitDialog();
    }
    // OnInitDialog may have changed the pages; find the page again.
    index = GetPageIndex(next);
    if (index < 0 || !next->OnSetActive()) {
        // When the new page refuses, the previous page, which has already let go, is made active
        // again if it is still in the sheet; m_nActive was never changed.
        if (previous && GetPageIndex(previous) >= 0) {
            previous->OnSetActive();
        }
        return false;
    }
    index = GetPageIndex(next);
    m_nActive = index;
    {
        const QSignalBlocker quiet(m_pTabs);
        ShowIndex(index);
    }
    emit ActivePageChanged(index);
    return true;
}

void KvPropertySheet::ShowIndex(int index) {
    if (index >= 0) {
        m_pTabs->setCurrentIndex(index);
        m_pStack->setCurrentIndex(index);
    }
}

void KvPropertySheet::Detach(KvPropertyPage* page) {
    // Drops every connection from the page to the sheet, ModifiedChanged among them, and leaves
    // the page unparented and hidden.
    disconnect(page, nullptr, this, nullptr);
    m_pStack->removeWidget(page);
    page->m_pSheet = nullptr;
    page->hide();
    page->setParent(nullptr);
}

void KvPropertySheet::UpdateApply() {
    const bool modified = std::any_of(m_Pages.begin(), m_Pages.end(),
                                      [](const KvPropertyPage* p) { return p->IsModified(); });
    GetButton(ID_APPLY)->setEnabled(modified);
}

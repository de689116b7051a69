/*
 * A property page showing the node map's features as a category tree, with a visibility choice, a
 * "Go to" list, an error list, and beside them one of six value editors for the selected feature.
 * RefreshTree rebuilds everything from the node map at construction and whenever the visibility
 * changes. Each tree item stores its node's index, or CATEGORY, under NODE_INDEX, while both lists
 * store pointers to tree items, so choosing an entry selects that item. ShowEditor follows the
 * current item, and RefreshErrors runs after every value an editor writes. m_Nodes, m_Features and
 * the tree must be rebuilt together, since items hold indexes into m_Nodes.
 */
#include "GenICamTab.h"

#include <algorithm>

#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "CTCImageList.h"
#include "ExplorerFeatures.h"
#include "KvUiIds.h"
#include "KvWaitCursor.h"
#include "ValBoolWnd.h"
#include "ValCommandWnd.h"
#include "ValEnumWnd.h"
#include "ValFloatWnd.h"
#include "ValIntWnd.h"
#include "ValStringWnd.h"

using namespace GenApi;

namespace {

// NODE_INDEX holds an index into m_Nodes; CATEGORY marks category items, which have no editor.
constexpr int NODE_INDEX = Qt::UserRole;
constexpr int CATEGORY = -1;
constexpr int EDITOR_WIDTH = 330;
constexpr int NAVIGATION_ROWS = 6;
constexpr QSize TREE_MINIMUM(300, 260);

// List entries carry the raw tree item pointer, which dies when the tree is cleared; RefreshTree
// therefore clears both lists along with it.
QVariant ItemData(QTreeWidgetItem* item) {
    return QVariant::fromValue(static_cast<void*>(item));
}

}  // namespace

GenICamTab::GenICamTab(CNodeMapRef& map, QWidget* parent)
    : KvPropertyPage(tr(TITLE), parent),
      m_rMap(map),
      m_CategoryIcon(CTCImageList::CategoryIcon()),
      m_FeatureIcon(CTCImageList::FeatureIcon()) {
    auto* layout = new QHBoxLayout(this);

    auto* left = new QVBoxLayout;
    auto* treeGroup = KvSetControlId(new QGroupBox(tr("Features"), this), TREE_GROUP);
    auto* treeLayout = new QVBoxLayout(treeGroup);
    m_pTree = KvSetControlId(new QTreeWidget(treeGroup), TREE);
    m_pTree->setHeaderHidden(true);
    m_pTree->setColumnCount(1);
    m_pTree->setIconSize(QSize(CTCImageList::SIZE, CTCImageList::SIZE));
    treeLayout->addWidget(m_pTree);
    left->addWidget(treeGroup, 1);

    auto* lists = new QGridLayout;
    auto addList = [&](int row, int labelId, const QString& label, int listId) {
        lists->addWidget(KvSetControlId(new QLabel(label, this), labelId), row, 0);
        auto* list = KvSetControlId(new QComboBox(this), listId);
        lists->addWidget(list, row, 1);
        return list;
    };
    m_pVisibility = addList(0, VISIBILITY_LABEL, tr("Visibility:"), VISIBILITY);
    m_pNavigation = addList(1, NAVIGATION_LABEL, tr("Go to:"), NAVIGATION);
    m_pErrors = addList(2, ERRORS_LABEL, tr("Errors:"), ERRORS);
    lists->setColumnStretch(1, 1);
    left->addLayout(lists);
    layout->addLayout(left, 1);

    auto* place = KvSetControlId(new QWidget(this), EDITOR_PLACE);
    place->setFixedWidth(EDITOR_WIDTH);
    auto* placeLayout = new QVBoxLayout(place);
    placeLayout->setContentsMargins(0, 0, 0, 0);
    // Order matters: ShowEditor takes the first editor whose Takes accepts the node.
    m_Editors = {new ValIntWnd(place),  new ValBoolWnd(place),    new ValStringWnd(place),
                 new ValEnumWnd(place), new ValCommandWnd(place), new ValFloatWnd(place)};
    for (ValWnd* editor : m_Editors) {
        editor->hide();
        placeLayout->addWidget(editor);
        // The error list is rebuilt after each write, so it reflects the value just written.
        connect(editor, &ValWnd::ValueWritten, this, &GenICamTab::RefreshErrors);
    }
    placeLayout->addStretch(1);
    layout->addWidget(place);
    // The sheet opens (and stays at least) as large as the tallest editor
    // needs, with a tree that shows a category's worth of features.
    int tallest = 0;
    for (ValWnd* editor : m_Editors) {
        tallest = std::max(tallest, editor->sizeHint().height());
    }
    place->setMinimumHeight(tallest);
    m_pTree->setMinimumSize(TREE_MINIMUM);

    // The item data is the EVisibility value that RefreshTree reads back.
    m_pVisibility->addItem(tr("Beginner"), int(Beginner));
    m_pVisibility->addItem(tr("Expert"), int(Expert));

    // Typing a name offers the matching features and categories at once.
    m_pNavigation->setEditable(true);
    m_pNavigation->setInsertPolicy(QComboBox::NoInsert);
    m_pNavigation->setMaxVisibleItems(NAVIGATION_ROWS);
    m_pNavigation->completer()->setCompletionMode(QCompleter::PopupCompletion);
    m_pNavigation->completer()->setFilterMode(Qt::MatchContains);
    m_pNavigation->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    m_pNavigation->completer()->setMaxVisibleItems(NAVIGATION_ROWS);

    // These connections are made after the visibility list is filled, so adding its first item,
    // which makes it current, triggers no refresh; the tree is built once, explicitly, below.
    connect(m_pTree, &QTreeWidget::currentItemChanged, this, &GenICamTab::ShowEditor);
    connect(m_pVisibility, &QComboBox::currentIndexChanged, this, &GenICamTab::RefreshTree);
    connect(m_pNavigation, &QComboBox::activated, this,
            [this](int row) { SelectFromList(m_pNavigation, row); });
    connect(m_pErrors, &QComboBox::activated, this,
            [this](int row) { SelectFromList(m_pErrors, row); });

    RefreshTree();
}

GenICamTab::~GenICamTab() = default;

void GenICamTab::RefreshTree() {
    // Signals are blocked so clearing fires no ShowEditor mid-rebuild; it runs once at the end
    // against the new node list.
    m_pTree->blockSignals(true);
    m_pTree->clear();
    m_pTree->blockSignals(false);
    m_pNavigation->clear();
    m_pErrors->clear();
    m_Features.clear();
    m_Nodes.clear();
    // The indexes that CollectExplorerFeatures returns refer to this vector.
    m_rMap._GetNodes(m_Nodes);

    // With no visibility chosen (index -1), Beginner is used.
    const EVisibility limit = m_pVisibility->currentIndex() < 0
                                  ? Beginner
                                  : EVisibility(m_pVisibility->currentData().toInt());
    for (const ExplorerFeature& feature : CollectExplorerFeatures(m_Nodes, limit)) {
        InsertFeature(feature.m_nIndex, feature.m_sPath);
    }
    // Only top-level items are expanded, so the first level of categories under them shows.
    for (int i = 0; i < m_pTree->topLevelItemCount(); ++i) {
        m_pTree->topLevelItem(i)->setExpanded(true);
    }
    // Without this, the editable list would show its first entry's text.
    m_pNavigation->setCurrentIndex(-1);
    ShowEditor();
    RefreshErrors();
}

// Only category items match, so a feature that shares a category's name is never used as a parent;
// a null parent means the top level.
QTreeWidgetItem* GenICamTab::ChildNamed(QTreeWidgetItem* parent, const QString& text) {
    const int count = parent ? parent->childCount() : m_pTree->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem* child = parent ? parent->child(i) : m_pTree->topLevelItem(i);
        if (child->text(0) == text && child->data(0, NODE_INDEX).toInt() == CATEGORY) {
            return child;
        }
    }
    return nullptr;
}

// For "Root::ImageFormatControl::Width", Root and ImageFormatControl are found or created as
// categories, then Width is appended as a feature; each new item also gets one navigation entry.
void GenICamTab::InsertFeature(int index, const std::string& path) {
    const QStringList parts = QString::fromStdString(path).split(QStringLiteral("::"));
    QTreeWidgetItem* current = nullptr;
    auto append = [&](const QString& text, int nodeIndex, const QIcon& icon) {
        auto* item = current ? new QTreeWidgetItem(current) : new QTreeWidgetItem(m_pTree);
        item->setText(0, text);
        item->setData(0, NODE_INDEX, nodeIndex);
        item->setIcon(0, icon);
        m_pNavigation->addItem(text, ItemData(item));
        return item;
    };
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        QTreeWidgetItem* child = ChildNamed(current, parts[i]);
        current = child ? child : append(parts[i], CATEGORY, m_CategoryIcon);
    }
    QTreeWidgetItem* item = append(parts.back(), index, m_FeatureIcon);
    // RefreshErrors uses the index to test the node and the item to select it.
    m_Features.push_back({index, path, item});
}

void GenICamTab::ShowEditor() {
    KvWaitCursor wait;
    QTreeWidgetItem* item = m_pTree->currentItem();
    // No selection or a category item gives CATEGORY, and so no node and no editor.
    const int index = item ? item->data(0, NODE_INDEX).toInt() : CATEGORY;
    INode* node = index >= 0 && index < static_cast<int>(m_Nodes.size())
                      ? m_Nodes[static_cast<size_t>(index)]
                      : nullptr;
    ValWnd* chosen = nullptr;
    for (ValWnd* editor : m_Editors) {
        if (node != nullptr && editor->Takes(node)) {
            chosen = editor;
            break;
        }
    }
    for (ValWnd* editor : m_Editors) {
        if (editor != chosen) {
            editor->hide();
        }
    }
    // The chosen editor is given the node and refreshed before it is shown.
    if (chosen != nullptr) {
        chosen->SetNode(node);
        chosen->Refresh();
        chosen->show();
    }
}

void GenICamTab::SelectItem(QTreeWidgetItem* item) {
    if (item != nullptr) {
        m_pTree->setCurrentItem(item);
        m_pTree->scrollToItem(item);
    }
}

void GenICamTab::SelectFromList(QComboBox* list, int row) {
    // The "No errors" entry holds null, which SelectItem ignores.
    SelectItem(static_cast<QTreeWidgetItem*>(list->itemData(row).value<void*>()));
}

void GenICamTab::RefreshErrors() {
    // Kept to choose the same entry again after the rebuild; findText returns -1 when it is gone,
    // and max turns that into the first entry.
    const QString remembered = m_pErrors->currentText();
    m_pErrors->clear();
    for (const Feature& feature : m_Features) {
        INode& node = *m_Nodes[static_cast<size_t>(feature.m_nIndex)];
        if (IsOutOfBounds(node)) {
            m_pErrors->addItem(QString::fromStdString(node.GetName()) + tr(" out of bounds"),
                               ItemData(feature.m_pItem));
        }
    }
    // With no errors, the list has the single disabled "No errors" entry.
    if (m_pErrors->count() == 0) {
        m_pErrors->addItem(tr("No errors"), ItemData(nullptr));
        m_pErrors->setCurrentIndex(0);
        m_pErrors->setEnabled(false);
    } else {
        // The entry chosen before stays chosen; otherwise the first one shows,
        // so that the red list says what is wrong without being opened.
        m_pErrors->setCurrentIndex(std::max(0, m_pErrors->findText(remembered)));
        m_pErrors->setEnabled(true);
    }
    // The alarm colours show exactly when the list is enabled, which means at least one error.
    ShowErrorsAsAlarm(m_pErrors->isEnabled());
}

void GenICamTab::ShowErrorsAsAlarm(bool alarm) {
    m_pErrors->setStyleSheet(
        alarm ? QStringLiteral("QComboBox { color: white; background-color: rgb(255, 64, 64); }")
              : QString());
}

#pragma once
// The "GenICam Explorer" page of the device's configuration sheet: the
// camera's features as a tree of categories, one feature at a time in an
// editor of its kind, and the list of features whose value lies outside
// their own limits. Everything goes through the device's node map.
//
// Controls (object names "ctl" and the number):
//   1101 the tree's frame, 1028 the tree (categories carry -1, features their
//   index in the node list), 1102/1083 the visibility ("Beginner",
//   "Expert"), 1103/1084 the navigation list, 1104/1085 the errors list,
//   1041 the place of the editors (ValIntWnd, ValFloatWnd, ValBoolWnd,
//   ValEnumWnd, ValStringWnd, ValCommandWnd; their controls in ValWnd.h and
//   beside it).

#include <array>
#include <string>
#include <vector>

#include <QIcon>

#include "GenApi/GenApi.h"
#include "KvPropertyPage.h"

class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;
class ValWnd;

class GenICamTab : public KvPropertyPage {
    Q_OBJECT
public:
    enum Control {
        TREE_GROUP = 1101,
        TREE = 1028,
        VISIBILITY_LABEL = 1102,
        VISIBILITY = 1083,
        NAVIGATION_LABEL = 1103,
        NAVIGATION = 1084,
        ERRORS_LABEL = 1104,
        ERRORS = 1085,
        EDITOR_PLACE = 1041,
    };
    static constexpr const char* TITLE = "GenICam Explorer";

    // The map must outlive the page.
    explicit GenICamTab(GenApi::CNodeMapRef& map, QWidget* parent = nullptr);
    ~GenICamTab() override;

    // Builds the tree for the chosen visibility (also on every change of it).
    void RefreshTree();
    // Lists the shown features whose value is out of their limits.
    void RefreshErrors();

private:
    struct Feature {
        int m_nIndex;
        std::string m_sPath;
        QTreeWidgetItem* m_pItem;
    };

    void InsertFeature(int index, const std::string& path);
    QTreeWidgetItem* ChildNamed(QTreeWidgetItem* parent, const QString& text);
    void ShowEditor();
    void SelectItem(QTreeWidgetItem* item);
    void SelectFromList(QComboBox* list, int row);
    void ShowErrorsAsAlarm(bool alarm);

    GenApi::CNodeMapRef& m_rMap;
    GenApi::NodeList_t m_Nodes;
    std::vector<Feature> m_Features;
    QTreeWidget* m_pTree;
    QComboBox* m_pVisibility;
    QComboBox* m_pNavigation;
    QComboBox* m_pErrors;
    // In the order a node's kind is tested: integer, boolean, string,
    // enumeration, command, float.
    std::array<ValWnd*, 6> m_Editors{};
    // The tree's images, painted once for all items.
    QIcon m_CategoryIcon;
    QIcon m_FeatureIcon;
};

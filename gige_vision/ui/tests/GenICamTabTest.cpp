// The explorer page on a small node map: which features the tree shows, which
// editor a feature gets, and the list of features out of their limits.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "ExplorerFixture.h"
#include "ValWnd.h"

namespace {

// Every feature of the tree as "Root/Category/Name", in tree order.
void CollectPaths(QTreeWidgetItem* item, const QString& prefix, std::vector<std::string>& out) {
    // Joins item texts with "/"; top-level items start with an empty prefix, so the root yields
    // just "Root".
    const QString path = prefix.isEmpty() ? item->text(0) : prefix + "/" + item->text(0);
    // The expected lists below hold no category paths, so category items carry a negative value
    // here. They are skipped themselves, but their children are still walked.
    if (item->data(0, Qt::UserRole).toInt() >= 0) {
        out.push_back(path.toStdString());
    }
    for (int i = 0; i < item->childCount(); ++i) {
        CollectPaths(item->child(i), path, out);
    }
}

}  // namespace

class GenICamTabTest : public ExplorerFixture {
protected:
    // Walks every top-level item in order, so the result keeps the tree's order.
    std::vector<std::string> Paths() {
        std::vector<std::string> paths;
        for (int i = 0; i < Tree()->topLevelItemCount(); ++i) {
            CollectPaths(Tree()->topLevelItem(i), {}, paths);
        }
        return paths;
    }
};

TEST_F(GenICamTabTest, TreeShowsTheFeaturesWithinTheVisibility) {
    const std::vector<std::string> beginner = {
        "Root/Image/Width",       "Root/Image/Address", "Root/Image/Offset",   "Root/Image/Mode",
        "Root/Image/Enabled",     "Root/Image/Reset",   "Root/Image/Exposure", "Root/Image/Level",
        "Root/Image/Name",        "Root/Image/Dormant", "Root/Image/Broken",   "Root/Image/Band",
        "Root/Acquisition/Frames"};
    // Beginner visibility shows 13 features, and the streamed message lists the kinds of node left
    // out.
    EXPECT_EQ(Paths(), beginner) << "no Expert, Guru or Invisible feature, no empty category, "
                                    "nothing unimplemented, nothing the acquisition drives";
    auto* visibility = Control<QComboBox>(GenICamTab::VISIBILITY);
    ASSERT_NE(visibility, nullptr);
    EXPECT_EQ(Entries(visibility), (std::vector<std::string>{"Beginner", "Expert"}));

    // Index 1 is "Expert", per the entries just checked.
    visibility->setCurrentIndex(1);
    std::vector<std::string> expert = beginner;
    // Frames is at index 12 of the 13 beginner paths. Inserting Sharpness at 12 pushes Frames to
    // 13, and Counter at 13 pushes it to 14. So the Tuning and Service categories sit after Image
    // and before Acquisition.
    expert.insert(expert.begin() + 12, "Root/Tuning/Sharpness");
    expert.insert(expert.begin() + 13, "Root/Service/Counter");
    EXPECT_EQ(Paths(), expert);
    // Every category and feature can be found by name.
    auto* navigation = Control<QComboBox>(GenICamTab::NAVIGATION);
    const auto names = Entries(navigation);
    // The navigation box lists categories (Root, Image, Tuning, Service) as well as features.
    for (const char* name : {"Root", "Image", "Tuning", "Sharpness", "Service", "Frames"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    }
    // Choosing a name in the navigation box moves the tree's current item to it.
    ExplorerPageDriver::Choose(navigation, "Sharpness");
    EXPECT_EQ(Tree()->currentItem(), Item("Root/Tuning/Sharpness"));
}

TEST_F(GenICamTabTest, EachKindOfFeatureGetsItsEditor) {
    const struct {
        const char* path;
        const char* editor;
    } cases[] = {{"Root/Image/Width", "ValIntWnd"},     {"Root/Image/Enabled", "ValBoolWnd"},
                 {"Root/Image/Name", "ValStringWnd"},   {"Root/Image/Mode", "ValEnumWnd"},
                 {"Root/Image/Reset", "ValCommandWnd"}, {"Root/Image/Exposure", "ValFloatWnd"}};
    for (const auto& c : cases) {
        QWidget* editor = Select(c.path);
        ASSERT_NE(editor, nullptr) << c.path;
        // The editor class is checked through the widget's object name.
        EXPECT_EQ(editor->objectName().toStdString(), c.editor) << c.path;
        auto* group = EditorControl(editor, ValWnd::NAME_GROUP);
        ASSERT_NE(group, nullptr);
        EXPECT_FALSE(group->isHidden());
        EXPECT_TRUE(EditorControl(editor, ValWnd::NOT_AVAILABLE)->isHidden());
    }
    // Select gives nullptr when the item is a category.
    EXPECT_EQ(Select("Root/Image"), nullptr) << "a category has no editor";

    // The Dormant feature gets the opposite layout: the name group is hidden and a disabled "NOT
    // AVAILABLE" label shows instead.
    QWidget* dormant = Select("Root/Image/Dormant");
    ASSERT_NE(dormant, nullptr);
    EXPECT_TRUE(EditorControl(dormant, ValWnd::NAME_GROUP)->isHidden());
    auto* notAvailable = EditorControl<QLabel>(dormant, ValWnd::NOT_AVAILABLE);
    EXPECT_FALSE(notAvailable->isHidden());
    EXPECT_EQ(notAvailable->text(), "NOT AVAILABLE");
    EXPECT_FALSE(notAvailable->isEnabled());
}

TEST_F(GenICamTabTest, EditorShowsTheNodesProperties) {
    QWidget* editor = Select("Root/Image/Width");
    // The lambda captures editor by reference, so reassigning editor below makes it read the newly
    // selected feature's labels.
    auto text = [&](int id) { return EditorControl<QLabel>(editor, id)->text().toStdString(); };
    EXPECT_EQ(EditorControl<QGroupBox>(editor, ValWnd::NAME_GROUP)->title(), "Width");
    EXPECT_EQ(text(ValWnd::ACCESS), "Read write");
    EXPECT_EQ(text(ValWnd::VISIBILITY), "Beginner");
    EXPECT_EQ(text(ValWnd::CACHING), "No cache");
    auto* description = EditorControl<QPlainTextEdit>(editor, ValWnd::DESCRIPTION);
    EXPECT_EQ(description->toPlainText(), "Pixels in a line");
    EXPECT_FALSE(description->isEnabled());
    EXPECT_EQ(EditorControl(editor, 1054)->toolTip(), "Width of the image");

    editor = Select("Root/Image/Level");
    EXPECT_EQ(text(ValWnd::ACCESS), "Read only");
    editor = Select("Root/Image/Name");
    EXPECT_EQ(text(ValWnd::CACHING), "Write through");
}

TEST_F(GenICamTabTest, ErrorsListNamesTheFeaturesOutOfTheirLimits) {
    // With nothing out of limits, the list holds one disabled placeholder entry.
    EXPECT_EQ(Entries(Errors()), (std::vector<std::string>{"No errors"}));
    EXPECT_EQ(Errors()->currentText(), "No errors");
    EXPECT_FALSE(Errors()->isEnabled());

    // Values are put straight into the port and then RefreshTree rebuilds the list. Level is left
    // out despite its 500 because it is read-only. The entries follow tree order, with Width
    // before Exposure.
    m_Port.Put32(ExplorerReg::WIDTH, 5000);
    PutFloat(ExplorerReg::EXPOSURE, 2000.0f);
    m_Port.Put32(ExplorerReg::LEVEL, 500);  // read-only: not the user's to mend
    Page().RefreshTree();
    EXPECT_EQ(Entries(Errors()),
              (std::vector<std::string>{"Width out of bounds", "Exposure out of bounds"}));
    EXPECT_TRUE(Errors()->isEnabled());
    EXPECT_EQ(Errors()->currentText(), "Width out of bounds") << "the first shows without opening";

    // Choosing an entry selects its feature.
    ExplorerPageDriver::Choose(Errors(), "Exposure out of bounds");
    EXPECT_EQ(Tree()->currentItem(), Item("Root/Image/Exposure"));

    // Mending one feature through its editor takes it off the list; the
    // entry the user chose stays chosen.
    ApplyText(Select("Root/Image/Width"), 1054, "640");
    EXPECT_EQ(m_Port.Get32(ExplorerReg::WIDTH), 640u);
    EXPECT_EQ(Entries(Errors()), (std::vector<std::string>{"Exposure out of bounds"}));
    EXPECT_EQ(Errors()->currentText(), "Exposure out of bounds");
}

TEST_F(GenICamTabTest, ShownEditorRefreshesItselfUnlessTheUserIsTyping) {
    // The page must be shown, because a hidden editor keeps its refresh timer off, as the last
    // check proves.
    Page().show();
    auto* width = qobject_cast<ValWnd*>(Select("Root/Image/Width"));
    ASSERT_NE(width, nullptr);
    EXPECT_TRUE(width->IsRefreshTimerActive());
    auto* edit = EditorControl<QLineEdit>(width, 1054);

    m_Port.Put32(ExplorerReg::WIDTH, 800);
    // The timer slot is called directly, so the test does not wait on the timer's interval.
    width->OnRefreshTimer();
    EXPECT_EQ(edit->text(), "800");

    // Typing marks the editor dirty, and a dirty editor's text is not overwritten by the next
    // refresh.
    ASSERT_TRUE(KvType(width, 1054, "1024"));
    EXPECT_TRUE(width->IsDirty());
    m_Port.Put32(ExplorerReg::WIDTH, 960);
    width->OnRefreshTimer();
    EXPECT_EQ(edit->text(), "1024") << "what the user typed is kept until applied";

    // Selecting another feature hides the Width editor, which stops its timer.
    Select("Root/Image/Mode");
    EXPECT_FALSE(width->IsRefreshTimerActive()) << "a hidden editor does not read the device";
}

TEST(GenICamTabFile, CategoriesThatContainEachOtherAreWalkedOnce) {
    MemoryPort port(4);
    GenApi::CNodeMapRef map;
    // Root holds Outer, Outer holds Inner, and Inner points back to Outer and Root. Walking the
    // tree must therefore stop at a category already on the path.
    map._LoadXMLFromString(GenICamFile(R"(
<Category Name="Root"><pFeature>Outer</pFeature></Category>
<Category Name="Outer"><pFeature>Inner</pFeature><pFeature>Gain</pFeature></Category>
<Category Name="Inner"><pFeature>Outer</pFeature><pFeature>Root</pFeature></Category>
<Integer Name="Gain"><Value>3</Value></Integer>
)"));
    map._Connect(&port);
    ExplorerPageDriver driver(map);
    EXPECT_NE(driver.Item("Root/Outer/Gain"), nullptr);
    // After its ancestors are cut off, Inner has no features left, so it is dropped like any empty
    // category.
    EXPECT_EQ(driver.Item("Root/Outer/Inner"), nullptr) << "holds nothing but its own ancestors";
}

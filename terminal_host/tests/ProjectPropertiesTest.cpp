// The project properties dialog: plug-ins checked into and out of the
// project, their pages applied, the transport chosen and cleared.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QListWidget>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

#include "KvMessageBoxRecorder.h"
#include "MainFrame.h"
#include "MainView.h"
#include "TerminalTestSupport.h"

namespace {

// Runs the dialog the command opens; act works in it while it is shown.
void WithDialog(MainFrame& frame, const std::function<void(QDialog&)>& act) {
    // The zero-delay timer fires inside the event loop the dialog runs while ProjectProperties
    // shows it, so act works on an open dialog; ran proves the lambda got that far.
    bool ran = false;
    QTimer::singleShot(0, &frame, [&] {
        auto* dialog = frame.findChild<QDialog*>("ProjectProperties");
        // A failed ASSERT here returns only from the lambda, and ran then stays false.
        ASSERT_NE(dialog, nullptr);
        ran = true;
        act(*dialog);
    });
    frame.View()->ProjectProperties();
    EXPECT_TRUE(ran);
}

void Check(QDialog& dialog, const QString& name, bool checked) {
    auto* list = dialog.findChild<QListWidget*>("ctl1022");
    // The plug-in list must hold exactly one item with this exact text.
    const auto items = list->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << name.toStdString();
    items[0]->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void ShowPage(QDialog& dialog, int page) {
    // Switching tabs is how the dialog moves between its plug-ins, properties and transport pages.
    dialog.findChild<QTabWidget*>()->setCurrentIndex(page);
}

class ProjectProperties : public TerminalTest {};

}  // namespace

TEST_F(ProjectProperties, ChosenPluginsJoinTheProjectAndLeavingTakesTheirTransport) {
    KvMessageBoxRecorder boxes;
    MainFrame frame;
    frame.NewProject();
    ProjectDocument& document = frame.View()->Document();

    WithDialog(frame, [](QDialog& dialog) {
        auto* list = dialog.findChild<QListWidget*>("ctl1022");
        EXPECT_EQ(list->count(), 3);  // every registered plug-in, none checked yet
        Check(dialog, "Terminal view plug-in", true);
        Check(dialog, "Kovra Serial Device Transport", true);
        ShowPage(dialog, 1);
        auto* pages = dialog.findChild<QListWidget*>("PropertyPageList");
        // Headings and the pages below them.
        QStringList texts;
        for (int i = 0; i < pages->count(); ++i) {
            texts << pages->item(i)->text().trimmed();
        }
        EXPECT_EQ(texts, (QStringList{"Views", "Terminal View", "Transports", "Serial Device"}));
        pages->setCurrentRow(1);
        auto* width = dialog.findChild<QSpinBox*>("ctl208");
        ASSERT_NE(width, nullptr);
        // The value 5000 is held back to 1000, as the saved TerminalWidth shows.
        width->setValue(5000);  // held to the largest width
        dialog.findChild<QCheckBox*>("ctl205")->setChecked(true);
        ShowPage(dialog, 2);
        auto* transports = dialog.findChild<QComboBox*>("ctl1025");
        ASSERT_EQ(transports->count(), 1);
        EXPECT_EQ(transports->itemText(0), "Serial Device");
        transports->setCurrentIndex(0);
        dialog.accept();
    });
    EXPECT_EQ(document.Plugins().size(), 2u);
    EXPECT_EQ(frame.View()->count(), 1);
    EXPECT_EQ(frame.View()->currentIndex(), 0);
    ASSERT_TRUE(document.Transport());
    EXPECT_EQ(ComGuidToString(document.Transport()->m_PluginId), TestIds::SERIAL);
    // The active page is recorded as a global-properties page, with the terminal view's page as
    // its id.
    EXPECT_EQ(document.ActivePage().m_eKind, PropPageKind::GlobalProperties);
    EXPECT_EQ(ComGuidToString(document.ActivePage().m_PageId), TestIds::SCRIVEL_PAGE);
    EXPECT_TRUE(document.IsModified());
    const std::string path = File("chosen.tlprj");
    ASSERT_TRUE(frame.SaveProjectAs(QString::fromStdString(path)));
    EXPECT_NE(ReadText(path).find("<Property Name=\"TerminalWidth\">1000</Property>"),
              std::string::npos);
    EXPECT_NE(ReadText(path).find("<Property Name=\"WrapLines\">True</Property>"),
              std::string::npos);

    // Unchecking the transport's plug-in clears the transport; Cancel keeps
    // everything but the page that was shown last.
    WithDialog(frame, [](QDialog& dialog) {
        // It opens on the page shown last (Transport).
        EXPECT_EQ(dialog.findChild<QTabWidget*>()->currentIndex(), 2);
        ShowPage(dialog, 0);
        Check(dialog, "Kovra Serial Device Transport", false);
        ShowPage(dialog, 2);
        // Unchecking the transport's plug-in empties the transport list before the dialog is
        // closed.
        EXPECT_EQ(dialog.findChild<QComboBox*>("ctl1025")->count(), 0);
        ShowPage(dialog, 0);
        dialog.reject();
    });
    EXPECT_TRUE(document.Transport());
    EXPECT_EQ(document.Plugins().size(), 2u);
    EXPECT_EQ(document.ActivePage().m_eKind, PropPageKind::ProjectPlugins);

    WithDialog(frame, [](QDialog& dialog) {
        ShowPage(dialog, 0);
        Check(dialog, "Kovra Serial Device Transport", false);
        Check(dialog, "Terminal view plug-in", false);
        dialog.accept();
    });
    EXPECT_FALSE(document.Transport());
    EXPECT_TRUE(document.Plugins().empty());
    EXPECT_EQ(frame.View()->count(), 0);
    EXPECT_TRUE(boxes.Shown().empty());
    // Starting a new document leaves nothing modified, so closing asks nothing.
    frame.View()->Document().NewDocument();  // nothing to save on the way out
    frame.close();
}

TEST_F(ProjectProperties, RefusedWhileAPluginHoldsTheConnection) {
    KvMessageBoxRecorder boxes;
    MainFrame frame;
    frame.NewProject();
    // Exclusive mode is taken first, so opening the properties is refused with one box.
    ASSERT_EQ(frame.View()->Document().EnterExclusiveMode(), S_OK);
    frame.View()->ProjectProperties();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].m_sText.str(),
              "Can't acquire exclusive access to the connection.\nPlease make sure the "
              "connection is not used exclusively by one of plug-ins.");
    frame.UpdateUi();
    // The command with id 32775 is disabled while exclusive mode is held and enabled once it is
    // left; UpdateUi refreshes it each time.
    EXPECT_FALSE(frame.Action(32775)->isEnabled());
    ASSERT_EQ(frame.View()->Document().LeaveExclusiveMode(), S_OK);
    frame.UpdateUi();
    EXPECT_TRUE(frame.Action(32775)->isEnabled());
    frame.close();
}

// The sheet as the programs use it: pages in and out at run time, the active
// page asked before it is left, Apply over the modified pages, commands by id.
#include <gtest/gtest.h>

#include <QMenuBar>
#include <QPushButton>
#include <memory>
#include <string>
#include <vector>

#include "KvPropertySheet.h"
#include "KvUiTest.h"

namespace {

// A page that writes down what the sheet asked it and answers as told.
class Page : public KvPropertyPage {
public:
    Page(const QString& name, std::vector<std::string>& log) : KvPropertyPage(name), m_Log(log) {}
    void OnInitDialog() override { Note("init"); }
    bool OnSetActive() override { return Note("set"), m_bAcceptSet; }
    bool OnKillActive() override { return Note("kill"), m_bAcceptKill; }
    bool OnApply() override {
        Note("apply");
        return m_bAcceptApply && KvPropertyPage::OnApply();
    }
    void OnReset() override { Note("reset"); }

    bool m_bAcceptSet = true;
    bool m_bAcceptKill = true;
    bool m_bAcceptApply = true;

private:
    void Note(const char* what) { m_Log.push_back(GetCaption().toStdString() + " " + what); }
    std::vector<std::string>& m_Log;
};

std::vector<QString> Captions(const KvPropertySheet& sheet) {
    std::vector<QString> captions;
    for (int i = 0; i < sheet.GetPageCount(); ++i) {
        captions.push_back(sheet.GetPage(i)->GetCaption());
    }
    return captions;
}

}  // namespace

TEST(KvPropertySheet, PagesComeAndGoAtRunTimeAndTheActivePageIsAskedFirst) {
    std::vector<std::string> log;
    Page a("A", log), b("B", log), c("C", log), d("D", log);
    {
        KvPropertySheet sheet("Sheet");
        sheet.AddPage(&a);
        sheet.AddPage(&d);
        sheet.InsertPage(1, &b);
        EXPECT_TRUE(log.empty()) << "nothing is activated before the sheet shows";
        sheet.show();
        EXPECT_EQ(log, (std::vector<std::string>{"A init", "A set"}));
        EXPECT_EQ(sheet.GetActivePage(), &a);

        // Pages go in before the active one: it stays active.
        sheet.InsertPage(0, &c);
        EXPECT_EQ(Captions(sheet), (std::vector<QString>{"C", "A", "B", "D"}));
        EXPECT_EQ(sheet.GetActiveIndex(), 1);

        // A page that refuses to be left keeps the sheet on it.
        log.clear();
        a.m_bAcceptKill = false;
        EXPECT_FALSE(sheet.SetActivePage(&b));
        EXPECT_EQ(sheet.GetActivePage(), &a);
        a.m_bAcceptKill = true;
        // A page that refuses to be shown: the one that was active comes back.
        b.m_bAcceptSet = false;
        EXPECT_FALSE(sheet.SetActivePage(&b));
        EXPECT_EQ(sheet.GetActivePage(), &a);
        EXPECT_EQ(log, (std::vector<std::string>{"A kill", "A kill", "B init", "B set", "A set"}));
        b.m_bAcceptSet = true;
        ASSERT_TRUE(sheet.SetActivePage(&b));

        // Taking pages out leaves them alive; taking the active one out
        // activates its neighbour.
        sheet.RemovePage(&c);
        sheet.RemovePage(&b);
        EXPECT_EQ(Captions(sheet), (std::vector<QString>{"A", "D"}));
        EXPECT_EQ(sheet.GetActivePage(), &d);
        EXPECT_EQ(b.GetSheet(), nullptr);
        sheet.InsertPage(1, &b);
        EXPECT_EQ(Captions(sheet), (std::vector<QString>{"A", "B", "D"}));
        EXPECT_EQ(sheet.GetActivePage(), &d);

        // A page the sheet owns goes with it; a page deleted first leaves it.
        auto* owned = new Page("E", log);
        sheet.AddPage(std::unique_ptr<KvPropertyPage>(owned));
        {
            Page gone("F", log);
            sheet.AddPage(&gone);
            EXPECT_EQ(sheet.GetPageCount(), 5);
        }
        EXPECT_EQ(Captions(sheet), (std::vector<QString>{"A", "B", "D", "E"}));
    }
    // The sheet is gone; the pages it did not own are intact and free.
    EXPECT_EQ(a.GetSheet(), nullptr);
    EXPECT_EQ(a.parent(), nullptr);
}

TEST(KvPropertySheet, ApplyAsksTheActivePageThenAppliesTheModifiedOnes) {
    std::vector<std::string> log;
    Page a("A", log), b("B", log), c("C", log);
    KvPropertySheet sheet("Sheet");
    for (Page* p : {&a, &b, &c}) {
        sheet.AddPage(p);
    }
    sheet.show();
    QPushButton* apply = sheet.GetButton(KvPropertySheet::ID_APPLY);
    ASSERT_NE(apply, nullptr);
    EXPECT_EQ(apply->objectName(), "ctl12321");
    EXPECT_FALSE(apply->isEnabled());
    c.SetModified();
    a.SetModified();
    EXPECT_TRUE(apply->isEnabled());

    log.clear();
    c.m_bAcceptApply = false;
    ASSERT_TRUE(KvClick(&sheet, KvPropertySheet::ID_APPLY));
    EXPECT_EQ(log, (std::vector<std::string>{"A kill", "A apply", "C apply", "A kill", "C init",
                                             "C set"}))
        << "a page that refuses is shown";
    EXPECT_TRUE(c.IsModified());
    EXPECT_FALSE(a.IsModified());
    EXPECT_TRUE(apply->isEnabled());

    c.m_bAcceptApply = true;
    log.clear();
    ASSERT_TRUE(KvClick(&sheet, KvPropertySheet::ID_OK));
    EXPECT_EQ(log, (std::vector<std::string>{"C kill", "C apply"}));
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_FALSE(apply->isEnabled());
}

TEST(KvPropertySheet, MenuCommandsAndAddedButtonsSendTheirIds) {
    KvPropertySheet sheet("Sheet");
    std::vector<int> sent;
    QObject::connect(&sheet, &KvPropertySheet::CommandTriggered,
                     [&](int id) { sent.push_back(id); });
    QMenu* file = sheet.GetMenuBar()->addMenu("&File");
    sheet.AddCommand(file, 57600, "&New\tCtrl+N", QKeySequence("Ctrl+N"));
    QPushButton* help = sheet.AddCommandButton(5001, "&Help");
    QPushButton* info = sheet.AddCommandButton(999, "&CamInfo");
    EXPECT_EQ(KvFindCommand(&sheet, 57600)->property(KV_COMMAND_ID_PROPERTY).toInt(), 57600);
    EXPECT_EQ(KvCommandId(KvFindCommand(&sheet, 57600)), 57600);
    EXPECT_TRUE(KvTrigger(&sheet, 57600));
    EXPECT_TRUE(KvClick(&sheet, 999));
    EXPECT_TRUE(KvClick(&sheet, 5001));
    EXPECT_EQ(sent, (std::vector<int>{57600, 999, 5001}));
    EXPECT_EQ(sheet.GetButton(5001), help);
    sheet.show();
    EXPECT_LT(info->x(), help->x()) << "a button added later stands further left";
}

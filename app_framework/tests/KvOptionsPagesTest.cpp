// The Options sheet of KovraGEV driven by its controls: every refusal with
// its message, the lists and enabling rules the pages derive from the
// settings, and a change that reaches the application and its settings file.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include "KvAppCommands.h"
#include "KvAppFixture.h"
#include "KvIniSettings.h"
#include "KvOptionsPages.h"
#include "KvOptionsRules.h"
#include "KvPropertySheet.h"
#include "KvUiTest.h"

namespace Id = KvOptionsId;

namespace {

// KEEP: the page the sheet opens on.
enum Page { KEEP = -1, CONNECTION, APPLICATION, MEMORY, BUFFER, DISPLAY };

// Fixture for these tests. A test calls StartApp before anything else, since InOptions and the
// settings checks go through m_pApp.
class KvOptionsPagesTest : public KvAppFixture {
protected:
    // Builds the application with its settings in the fixture's folder, so every test starts from
    // the settings that folder gives, then starts it.
    void StartApp() {
        KvAppOptions options;
        options.m_sConfigFolder = m_Folder.path();
        options.m_Pages = ConnectionOnly();
        options.m_OptionsPages = KvOptionsPageList();
        m_pApp = std::make_unique<KvApp>(options);
        m_pApp->Start({});
    }

    // Opens the Options sheet on a page and runs the step in it; the step
    // ends the sheet (OK that passes, or Cancel).
    void InOptions(Page page, const std::function<void(KvPropertySheet&)>& step) {
        // Proves the step ran: if the command returns without the modal sheet ever appearing, the
        // check after the trigger fails.
        bool ran = false;
        // Registered before the command is triggered, so the handler is in place when the sheet
        // opens modally.
        KvWhenModal([&](QDialog* dialog) {
            auto* sheet = qobject_cast<KvPropertySheet*>(dialog);
            ASSERT_NE(sheet, nullptr);
            // KEEP skips SetActivePage, so the page the sheet chose for itself stays shown and can
            // be checked.
            ASSERT_TRUE(page == KEEP || sheet->SetActivePage(page));
            step(*sheet);
            ran = true;
            // A refusal leaves the sheet open. Cancelling it here closes the modal sheet so that
            // KvTrigger can return.
            if (sheet->isVisible()) {
                sheet->reject();
            }
        });
        ASSERT_TRUE(KvTrigger(m_pApp->GetSheet(), KvCmd::OPTIONS));
        EXPECT_TRUE(ran);
    }

    // Types the values and presses OK: the message shown, empty when the
    // sheet closed without one.
    std::string TypeAndOk(KvPropertySheet& sheet,
                          const std::vector<std::pair<int, QString>>& values) {
        // A missing edit is recorded as a failure, but the remaining values are still typed.
        for (const auto& [id, text] : values) {
            auto* edit = KvFindControl<QLineEdit>(On(sheet), id);
            if (!edit) {
                ADD_FAILURE() << "no edit " << id;
                continue;
            }
            edit->setText(text);
        }
        // Only a message box that appears after this count is reported. A message left from an
        // earlier case is never taken as this OK's answer.
        const size_t before = m_Boxes.Shown().size();
        KvClick(&sheet, KvPropertySheet::ID_OK);
        return m_Boxes.Shown().size() > before ? Texts().back() : std::string();
    }

    // Control ids repeat from page to page: controls are looked up on the
    // page shown.
    static QWidget* On(KvPropertySheet& sheet) { return sheet.GetActivePage(); }

    // The combo's texts in list order, for comparing against expected QStringLists.
    static QStringList Items(KvPropertySheet& sheet, int id) {
        QStringList items;
        auto* combo = KvFindControl<QComboBox>(On(sheet), id);
        for (int i = 0; i < combo->count(); ++i) {
            items << combo->itemText(i);
        }
        return items;
    }

    // Owned here. The last test resets it so the settings file is read only after the application
    // is gone.
    std::unique_ptr<KvApp> m_pApp;
};

}  // namespace

TEST_F(KvOptionsPagesTest, RefusalsNameTheRuleAndKeepTheSheetOpen) {
    StartApp();
    const std::string range60s = "Please enter an integer between 1 and 60000.";
    const struct {
        Page m_ePage;
        std::vector<std::pair<int, QString>> m_Values;
        std::string m_sMessage;  // empty: accepted
        // 0 means no focus check; accepted cases use it.
        int m_nFocus;
    } cases[] = {
        {CONNECTION, {{Id::HEARTBEAT_EXPIRATION, "0"}}, "", 0},
        {CONNECTION, {{Id::HEARTBEAT_EXPIRATION, "500"}}, "", 0},
        {CONNECTION,
         {{Id::HEARTBEAT_EXPIRATION, "499"}},
         "Invalid heartbeat expiration value!\nShould be 0, [500 - 600000].",
         Id::HEARTBEAT_EXPIRATION},
        {CONNECTION, {{Id::ANSWER_TIMEOUT, "0"}}, range60s, Id::ANSWER_TIMEOUT},
        {CONNECTION,
         {{Id::PACKET_SIZE, "12x"}},
         "Please enter a positive integer.",
         Id::PACKET_SIZE},
        {MEMORY, {{Id::FIRST_ID, "10"}, {Id::LAST_ID, "14"}}, "", 0},
        {MEMORY,
         {{Id::FIRST_ID, "10"}, {Id::LAST_ID, "13"}},
         "There must be at least 5 buffers!",
         Id::LAST_ID},
        {MEMORY,
         {{Id::FIRST_ID, "20"}, {Id::LAST_ID, "20"}},
         "Last buffer ID must be higher that first buffer ID!",
         Id::LAST_ID},
        {MEMORY,
         {{Id::MAX_COUNT, "4"}},
         "Please enter an integer between 5 and 1024.",
         Id::MAX_COUNT},
    };
    // Cases run in order, and each accepted one is applied. Heartbeat "0" then "500" leaves 500.
    // "499" lies below 500 and is refused. First ID 10 with last ID 14 gives 14-10+1 = 5 buffers
    // and is accepted. 10 with 13 gives 4 and is refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_sMessage.empty() ? "accepted" : c.m_sMessage);
        InOptions(c.m_ePage, [&](KvPropertySheet& sheet) {
            EXPECT_EQ(TypeAndOk(sheet, c.m_Values), c.m_sMessage);
            // The sheet stays open only when it refused.
            EXPECT_EQ(sheet.isVisible(), !c.m_sMessage.empty());
            if (c.m_nFocus != 0) {
                // A refusal moves focus to the offending edit and keeps its page active.
                EXPECT_EQ(sheet.focusWidget(), KvFindControl(On(sheet), c.m_nFocus));
                EXPECT_EQ(sheet.GetActiveIndex(), c.m_ePage);
            }
        });
    }
    // Nothing refused reached the application; the accepted IDs did.
    EXPECT_EQ(m_pApp->Settings().m_nHighMemoryFirstID, 10u);
    EXPECT_EQ(m_pApp->Settings().m_nHighMemoryLastID, 14u);
    // 1000 is the untouched value: the only answer timeout typed was "0", and it was refused.
    EXPECT_EQ(m_pApp->Settings().m_nAnswerTimeout, 1000u);
    EXPECT_EQ(m_pApp->Settings().m_nHeartbeatExpiration, 500u);
}

TEST_F(KvOptionsPagesTest, PagesFollowTheStoredSettings) {
    StartApp();
    // This machine cannot run a High Memory Manager: even a stored choice of
    // it leaves its radio and values disabled.
    m_pApp->Settings().m_bHighMemoryManager = true;
    InOptions(MEMORY, [](KvPropertySheet& sheet) {
        EXPECT_FALSE(KvIsEnabled(On(sheet), Id::HIGH_MANAGER));
        EXPECT_TRUE(KvFindControl<QRadioButton>(On(sheet), Id::HIGH_MANAGER)->isChecked());
        EXPECT_FALSE(KvIsEnabled(On(sheet), Id::FIRST_ID));
        EXPECT_FALSE(KvIsEnabled(On(sheet), Id::LAST_ID_LABEL));
        EXPECT_FALSE(KvIsEnabled(On(sheet), Id::RELEASE_MEMORY));
        // The maximum count stays editable, unlike the High Memory Manager values above.
        EXPECT_TRUE(KvIsEnabled(On(sheet), Id::MAX_COUNT));
    });
    // With the High Memory Manager chosen the queue goes up to 16.
    InOptions(BUFFER, [](KvPropertySheet& sheet) {
        EXPECT_EQ(Items(sheet, Id::QUEUE_SIZE), (QStringList{"4", "8", "16"}));
    });
    // Turned off so the queue sizes below follow the maximum count alone.
    m_pApp->Settings().m_bHighMemoryManager = false;

    // In these cases the sizes are powers of two from 4 up to the maximum count: 20 offers 4, 8
    // and 16 but not 32. A stored 32 above the list shows 16. A stored 12 that is not a listed
    // size shows 4.
    const struct {
        uint32_t m_nMaxCount;
        uint32_t m_nStored;
        QStringList m_Sizes;
        QString m_sShown;
    } queues[] = {
        {5, 4, {"4"}, "4"},
        {20, 8, {"4", "8", "16"}, "8"},
        {16, 32, {"4", "8", "16"}, "16"},
        {1024, 12, {"4", "8", "16", "32", "64", "128", "256", "512", "1024"}, "4"},
    };
    for (const auto& q : queues) {
        m_pApp->Settings().m_nSimpleMemoryMaxCount = q.m_nMaxCount;
        m_pApp->Settings().m_nBufferQueueSize = q.m_nStored;
        InOptions(BUFFER, [&](KvPropertySheet& sheet) {
            EXPECT_EQ(Items(sheet, Id::QUEUE_SIZE), q.m_Sizes) << q.m_nMaxCount;
            EXPECT_EQ(KvFindControl<QComboBox>(On(sheet), Id::QUEUE_SIZE)->currentText(),
                      q.m_sShown);
            EXPECT_EQ(Items(sheet, Id::QUEUE_MODE),
                      (QStringList{"Remove first frame when full", "Drop new frames when full"}));
        });
    }

    // Windowed display, so the adapter choice starts disabled.
    m_pApp->Settings().m_bDisplayFullscreen = false;
    InOptions(DISPLAY, [](KvPropertySheet& sheet) {
        EXPECT_TRUE(KvIsEnabled(On(sheet), Id::COLOUR_ORDER));
        EXPECT_FALSE(KvIsEnabled(On(sheet), Id::ADAPTER)) << "only for full screen";
        EXPECT_EQ(Items(sheet, Id::ADAPTER).value(0), "Adapter #0");
        // The stored colour order 0 is the adapter that uses BGR.
        EXPECT_EQ(KvFindControl<QComboBox>(On(sheet), Id::COLOUR_ORDER)->currentText(),
                  "Display adapter uses BGR");
        // Unchecking the display disables all five of its controls.
        ASSERT_TRUE(KvClick(On(sheet), Id::DISPLAY_ENABLED));
        for (const int id :
             {Id::FULLSCREEN, Id::ADAPTER, Id::COLOUR_ORDER, Id::MEMORY_TYPE, Id::BAYER}) {
            EXPECT_FALSE(KvIsEnabled(On(sheet), id)) << id;
        }
        // Re-checking the display re-enables it, but the adapter stays off while full screen is
        // unchecked.
        ASSERT_TRUE(KvClick(On(sheet), Id::DISPLAY_ENABLED));
        EXPECT_FALSE(KvIsEnabled(On(sheet), Id::ADAPTER));
        ASSERT_TRUE(KvClick(On(sheet), Id::FULLSCREEN));
        EXPECT_TRUE(KvIsEnabled(On(sheet), Id::ADAPTER));
        // The full-screen check survives the display being turned off and on again.
        ASSERT_TRUE(KvClick(On(sheet), Id::DISPLAY_ENABLED));
        ASSERT_TRUE(KvClick(On(sheet), Id::DISPLAY_ENABLED));
        EXPECT_TRUE(KvIsEnabled(On(sheet), Id::ADAPTER)) << "full screen still checked";
    });
}

TEST_F(KvOptionsPagesTest, ChangesAfterOkAreWhatTheProgramUsesAndKeeps) {
    StartApp();
    InOptions(CONNECTION, [&](KvPropertySheet& sheet) {
        KvFindControl<QLineEdit>(On(sheet), Id::ANSWER_TIMEOUT)->setText("2500");
        // Clicks toggle. The expected values show automatic packet size and the automatic GenICam
        // XML option start checked, and reusing the last configuration starts unchecked.
        KvClick(On(sheet), Id::AUTOMATIC_PACKET_SIZE);
        ASSERT_TRUE(sheet.SetActivePage(APPLICATION));
        KvClick(On(sheet), Id::REUSE_LAST_CONFIGURATION);
        KvClick(On(sheet), Id::AUTO_GENICAM_XML);
        ASSERT_TRUE(sheet.SetActivePage(MEMORY));
        KvFindControl<QLineEdit>(On(sheet), Id::MAX_COUNT)->setText("64");
        ASSERT_TRUE(sheet.SetActivePage(BUFFER));
        auto* size = KvFindControl<QComboBox>(On(sheet), Id::QUEUE_SIZE);
        // "16" is looked up by text because its position depends on the list the maximum count
        // produces.
        size->setCurrentIndex(size->findText("16"));
        KvFindControl<QComboBox>(On(sheet), Id::QUEUE_MODE)->setCurrentIndex(1);
        ASSERT_TRUE(sheet.SetActivePage(DISPLAY));
        // Index 0 is stored as RGB mode 1: the combo position and the stored number differ.
        KvFindControl<QComboBox>(On(sheet), Id::COLOUR_ORDER)->setCurrentIndex(0);
        KvFindControl<QComboBox>(On(sheet), Id::MEMORY_TYPE)->setCurrentIndex(1);
        KvClick(On(sheet), Id::BAYER);
        // A single OK after visiting five pages: values entered on earlier pages survive page
        // changes and are all applied together.
        KvClick(&sheet, KvPropertySheet::ID_OK);
    });
    // The memory manager changes only at the next start, and says so.
    EXPECT_EQ(Texts(), (std::vector<std::string>{
                           "Please restart Kovra GigEVision Application for the new settings "
                           "to take effect."}));
    const KvAppSettings& s = m_pApp->Settings();
    EXPECT_EQ(s.m_nAnswerTimeout, 2500u);
    EXPECT_FALSE(s.m_bAutomaticPacketSize);
    EXPECT_TRUE(s.m_bReuseLastSettings);
    EXPECT_FALSE(s.m_bAutoGenicamXMLFromDevice);
    EXPECT_EQ(s.m_nSimpleMemoryMaxCount, 64u);
    EXPECT_EQ(s.m_nBufferQueueSize, 16u);
    EXPECT_TRUE(s.m_bBufferQueueMode);
    EXPECT_EQ(s.m_nDisplayRGBMode, 1u);
    EXPECT_EQ(s.m_nDisplayMemoryType, 1u);
    EXPECT_FALSE(s.m_bBayerInterpolation);
    // The page active at OK is the one remembered.
    EXPECT_EQ(s.m_nLastOptionsPage, uint32_t{DISPLAY});

    // The next Options call opens on the page last shown; Cancel changes nothing.
    InOptions(KEEP, [](KvPropertySheet& sheet) {
        EXPECT_EQ(sheet.GetActiveIndex(), DISPLAY);
        ASSERT_TRUE(sheet.SetActivePage(CONNECTION));
        KvFindControl<QLineEdit>(On(sheet), Id::ANSWER_TIMEOUT)->setText("3000");
        // Cancel drops the "3000" typed above.
        sheet.reject();
    });
    EXPECT_EQ(m_pApp->Settings().m_nAnswerTimeout, 2500u);

    // Destroying the application first, so the file read below is the one it left behind.
    m_pApp.reset();
    KvIniSettings written{
        KvString(Path("Varkel Inc/Kovra GigEVision Application.ini").toStdString())};
    // Booleans are written as 0 or 1. LastOptionsPage holds DISPLAY, which is 4.
    const std::pair<const char*, int64_t> keys[] = {
        {"DefaultAnswerTimeout", 2500},
        {"AutomaticPacketSize", 0},
        {"ReuseLastSettings", 1},
        {"AutoGenicamXMLFromDevice", 0},
        {"Simple Memory Manager Max Count", 64},
        {"Buffer Queue Size", 16},
        {"Buffer Queue Mode", 1},
        {"Display RGB Mode", 1},
        {"Display Memory Type", 1},
        {"Bayer Interpolation", 0},
        {"LastOptionsPage", DISPLAY},
    };
    for (const auto& [key, value] : keys) {
        // The default of -1 makes a missing key fail, because every expected value is 0 or more.
        EXPECT_EQ(written.GetInt("", key, -1), value) << key;
    }
}

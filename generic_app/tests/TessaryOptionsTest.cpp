// Tessary's Options sheet driven by its controls: its four pages, the
// medium-mode box, the GenICam box that only "Enable GenAPI" offers, the
// queue sizes and the memory threshold, and the monitor's refresh in
// Bayer interpolation's place.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include "KvAppCommands.h"
#include "KvOptionsRules.h"
#include "TessaryFixture.h"

namespace Id = KvOptionsId;

namespace {

// The order matches the captions the sheet lists, and each value is handed to SetActivePage as
// that page's position.
enum Page { CONNECTION, APPLICATION, BUFFER, DISPLAY };

class TessaryOptions : public TessaryFixture {
protected:
    // Opens the Options sheet on a page and runs the step in it; the sheet is
    // cancelled when the step left it open.
    void InOptions(Page page, const std::function<void(KvPropertySheet&, QWidget*)>& step) {
        bool ran = false;
        // The handler is registered before the command fires because the sheet is modal; it runs
        // while the sheet is open.
        KvWhenModal([&](QDialog* dialog) {
            auto* sheet = qobject_cast<KvPropertySheet*>(dialog);
            ASSERT_NE(sheet, nullptr);
            // A failed ASSERT here only returns from the lambda; `ran` then stays false, which the
            // check after the trigger reports.
            ASSERT_TRUE(sheet->SetActivePage(page));
            step(*sheet, sheet->GetActivePage());
            ran = true;
            // A step that pressed OK and was accepted leaves the sheet closed; a refused OK, or no
            // OK at all, leaves it visible, so it is rejected and the trigger can return.
            if (sheet->isVisible()) {
                sheet->reject();
            }
        });
        ASSERT_TRUE(KvTrigger(m_pApp->GetSheet(), KvCmd::OPTIONS));
        EXPECT_TRUE(ran);
    }

    static QStringList Items(QWidget* page, int id) {
        QStringList items;
        auto* combo = KvFindControl<QComboBox>(page, id);
        // A missing combo yields an empty list rather than a null dereference, so the comparison
        // fails instead of crashing.
        for (int i = 0; combo && i < combo->count(); ++i) {
            items << combo->itemText(i);
        }
        return items;
    }
};

}  // namespace

TEST_F(TessaryOptions, FourPagesAndTheMediumModeBoxThatRenamesTheProgram) {
    StartApp();
    InOptions(APPLICATION, [&](KvPropertySheet& sheet, QWidget* page) {
        QStringList captions;
        for (int i = 0; i < sheet.GetPageCount(); ++i) {
            captions << sheet.GetPage(i)->GetCaption();
        }
        EXPECT_EQ(captions, (QStringList{"Connection Options", "Application Options",
                                         "Buffer Options", "Display Options"}));
        auto* medium = KvFindControl<QCheckBox>(page, Id::MEDIUM_MODE);
        ASSERT_NE(medium, nullptr);
        EXPECT_EQ(medium->text(), "Camera Link medium Mode");
        EXPECT_FALSE(medium->isChecked());
        auto* genicam = KvFindControl<QCheckBox>(page, Id::AUTO_GENICAM_XML_GENERIC);
        ASSERT_NE(genicam, nullptr);
        EXPECT_EQ(genicam->text(), "Automatic retrieval of GenICam XML");
        // While the stored "Enable GenAPI" setting is off, the GenICam box is both hidden and
        // disabled.
        EXPECT_FALSE(genicam->isVisibleTo(page)) << "\"Enable GenAPI\" is off";
        EXPECT_FALSE(genicam->isEnabled());
        medium->setChecked(true);
        KvClick(&sheet, KvPropertySheet::ID_OK);
    });
    EXPECT_TRUE(m_pApp->Settings().m_bMediumMode);
    EXPECT_EQ(m_pApp->GetSheet()->windowTitle(), "Tessary - Camera Link Medium Mode");
    EndApp();
    // EndApp writes the settings, so the ini now holds "Medium Mode" as 1.
    EXPECT_EQ(QSettings(IniPath(), QSettings::IniFormat).value("Medium Mode").toInt(), 1);

    // The setting is stored before the second start because settings are read at startup; medium
    // mode carries over from the first run.
    Store("Enable GenAPI", 1);
    StartApp();
    InOptions(APPLICATION, [&](KvPropertySheet&, QWidget* page) {
        EXPECT_TRUE(KvFindControl<QCheckBox>(page, Id::MEDIUM_MODE)->isChecked());
        auto* genicam = KvFindControl<QCheckBox>(page, Id::AUTO_GENICAM_XML_GENERIC);
        EXPECT_TRUE(genicam->isVisibleTo(page));
        EXPECT_TRUE(genicam->isEnabled());
        // Once offered, the GenICam box starts checked.
        EXPECT_TRUE(genicam->isChecked());
    });
}

TEST_F(TessaryOptions, QueueSizesFromOneAndTheMemoryThresholdListedOrTyped) {
    // A stored queue size of 1 must survive startup unchanged.
    Store("Buffer Queue Size", 1);
    StartApp();
    EXPECT_EQ(m_pApp->Settings().m_nBufferQueueSize, 1u) << "a queue of one is Tessary's to choose";
    InOptions(BUFFER, [&](KvPropertySheet&, QWidget* page) {
        EXPECT_EQ(Items(page, Id::QUEUE_SIZE),
                  (QStringList{"1", "2", "4", "8", "16", "32", "64", "128", "256", "512", "1024"}));
        EXPECT_EQ(KvFindControl<QComboBox>(page, Id::QUEUE_SIZE)->currentText(), "1");
        // "100%" is listed first, followed by the other levels in ascending order; the default
        // selection is 50%.
        EXPECT_EQ(Items(page, Id::MEMORY_THRESHOLD), (QStringList{"100%", "25%", "50%", "75%"}));
        EXPECT_EQ(KvFindControl<QComboBox>(page, Id::MEMORY_THRESHOLD)->currentText(), "50%");
    });

    const struct {
        QString m_sChosen;  // typed, or an item's text
        uint32_t m_nStored;
        bool m_bRefused;
    } cases[] = {{"75%", 75, false}, {"100%", 100, false}, {"30", 30, false}, {" 40% ", 40, false},
                 {"0", 0, true},     {"101%", 0, true},    {"half", 0, true}};
    for (const auto& c : cases) {
        // Resetting to 50 before each case makes a refused entry show as 50 rather than the
        // previous case's value.
        m_pApp->Settings().m_nMemoryThreshold = 50;
        InOptions(BUFFER, [&](KvPropertySheet& sheet, QWidget* page) {
            auto* threshold = KvFindControl<QComboBox>(page, Id::MEMORY_THRESHOLD);
            threshold->setEditText(c.m_sChosen);
            const size_t before = m_Boxes.Shown().size();
            KvClick(&sheet, KvPropertySheet::ID_OK);
            // A refusal shows a box and keeps the sheet open; InOptions then rejects the sheet.
            EXPECT_EQ(m_Boxes.Shown().size() > before, c.m_bRefused) << c.m_sChosen.toStdString();
            EXPECT_EQ(sheet.isVisible(), c.m_bRefused) << c.m_sChosen.toStdString();
        });
        EXPECT_EQ(m_pApp->Settings().m_nMemoryThreshold, c.m_bRefused ? 50u : c.m_nStored)
            << c.m_sChosen.toStdString();
    }
}

TEST_F(TessaryOptions, TheMonitorsRefreshTakesBayerInterpolationsPlace) {
    StartApp();
    InOptions(DISPLAY, [&](KvPropertySheet& sheet, QWidget* page) {
        EXPECT_EQ(KvFindControl<QWidget>(page, Id::BAYER), nullptr);
        auto* vsync = KvFindControl<QCheckBox>(page, Id::DISPLAY_VSYNC);
        ASSERT_NE(vsync, nullptr);
        EXPECT_EQ(vsync->text(), "Synchronize with monitor's refresh rate");
        QStringList labels;
        for (const QLabel* label : page->findChildren<QLabel*>()) {
            labels << label->text();
        }
        EXPECT_TRUE(labels.contains("Color mode")) << labels.join('|').toStdString();
        EXPECT_TRUE(labels.contains("Display memory type")) << labels.join('|').toStdString();
        // It follows "Enable Display" as the other controls do.
        auto* enabled = KvFindControl<QCheckBox>(page, Id::DISPLAY_ENABLED);
        ASSERT_TRUE(enabled->isChecked());
        enabled->click();
        EXPECT_FALSE(vsync->isEnabled());
        enabled->click();
        ASSERT_TRUE(vsync->isEnabled());
        vsync->setChecked(true);
        KvClick(&sheet, KvPropertySheet::ID_OK);
    });
    EXPECT_TRUE(m_pApp->Settings().m_bDisplayVSync);
    EndApp();
    EXPECT_EQ(QSettings(IniPath(), QSettings::IniFormat).value("Display VSync").toInt(), 1);
}

// A repository as a page: the editor follows the type, read-only parameters
// cannot be changed, and Apply writes only what the user changed through the
// repository's own checks.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "KvMessageBoxRecorder.h"
#include "KvParameterRepositoryPage.h"
#include "KvPropertySheet.h"
#include "KvUiTest.h"

namespace {

// Five parameters, indices 0 to 4: a ranged integer, an enum, a bool, a read-only text and a
// double in the group "Analog".
class Settings : public KvParameterRepository {
public:
    Settings() {
        SetRepositoryName("Camera");
        AddParameter("Shutter", KvParameterType::INT64, 0, "Exposure in microseconds");
        // Range 10..100000, so the later entry of 5 is out of range.
        SetParameterRange(0, 10, 100000);
        SetParameterDefault(0, int64_t{500});
        AddParameter("Mode", KvParameterType::ENUM, 1);
        AddEnumParameterValue(1, "Free run", 0);
        AddEnumParameterValue(1, "Triggered", 1);
        AddParameter("Mirror", KvParameterType::BOOL, 2);
        AddParameter("Model", KvParameterType::TEXT, 3);
        SetParameterDefault(3, "VKR-Q1");
        SetAttributes(3, KV_ATTRIBUTE_READ_ONLY);
        AddParameter("Gain", KvParameterType::DOUBLE, 4);
        SetParameterGroup(4, "Analog");
    }
    int m_nWrites = 0;

protected:
    // Accepts every value and counts only real writes, not check-only calls, so any refusal in the
    // test comes from the repository's own range check.
    KvResult OnParameterSet(uint32_t, uint32_t, const KvString&, bool bCheckOnly, const KvString&,
                            int64_t, double) override {
        m_nWrites += bCheckOnly ? 0 : 1;
        return KvCode::OK;
    }
};

}  // namespace

TEST(KvParameterRepositoryPage, EditorsFollowTheTypesAndApplyWritesOnlyChangedValues) {
    Settings settings;
    KvPropertySheet sheet("Sheet");
    KvParameterRepositoryPage page("Camera");
    page.AddParameterRepository(settings, {});
    // The page is destroyed before the sheet, which the sheet tolerates.
    sheet.AddPage(&page);
    sheet.show();

    auto* shutter = qobject_cast<QLineEdit*>(page.GetEditor("Shutter"));
    // Looks the editor up by repository as well as by name.
    auto* mode = qobject_cast<QComboBox*>(page.GetEditor(settings, "Mode"));
    auto* mirror = qobject_cast<QCheckBox*>(page.GetEditor("Mirror"));
    auto* model = qobject_cast<QLineEdit*>(page.GetEditor("Model"));
    ASSERT_TRUE(shutter && mode && mirror && model);
    EXPECT_EQ(shutter->text(), "500");
    EXPECT_EQ(mode->count(), 2);
    EXPECT_EQ(mode->currentText(), "Free run");
    EXPECT_EQ(model->text(), "VKR-Q1");
    EXPECT_TRUE(model->isReadOnly());
    EXPECT_TRUE(shutter->toolTip().contains("Exposure in microseconds"));

    // Nothing changed: Apply writes nothing.
    EXPECT_FALSE(KvIsEnabled(&sheet, KvPropertySheet::ID_APPLY));

    // A value out of range is refused with the repository's own text; the
    // page stays modified and nothing else is written after it.
    KvMessageBoxRecorder boxes;
    // Setting the index programmatically does not emit activated, so the user's signal is sent by
    // hand for the page to see a change.
    mode->setCurrentIndex(1);
    emit mode->activated(1);
    shutter->setText("5");
    // Likewise, setText alone emits no textEdited.
    emit shutter->textEdited("5");
    ASSERT_TRUE(KvClick(&sheet, KvPropertySheet::ID_APPLY));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_TRUE(boxes.Shown()[0].m_sText.Contains("range")) << boxes.Shown()[0].m_sText.str();
    // Zero writes: the mode change was not written either once the shutter check failed.
    EXPECT_EQ(settings.m_nWrites, 0);
    EXPECT_TRUE(page.IsModified());

    // No textEdited this time: the shutter is already marked changed, and Apply reads the editor's
    // current text.
    shutter->setText("2000");
    mirror->click();
    ASSERT_TRUE(KvClick(&sheet, KvPropertySheet::ID_APPLY));
    EXPECT_EQ(boxes.Shown().size(), 1u);
    // Model is read-only and gain was never touched, so neither is written.
    EXPECT_EQ(settings.m_nWrites, 3) << "shutter, mode and mirror; not model nor gain";
    int64_t value = 0;
    bool flag = false;
    settings.GetParameter(0u, value);
    settings.GetParameter(2u, flag);
    EXPECT_EQ(value, 2000);
    EXPECT_TRUE(flag);
    // Index 1 of the enum, "Triggered", has the value 1.
    settings.GetParameter(1u, value);
    EXPECT_EQ(value, 1);
    EXPECT_FALSE(page.IsModified());
}

// Given a group name, the page creates editors only for that group's parameters.
TEST(KvParameterRepositoryPage, AGroupShowsOnlyItsParameters) {
    Settings settings;
    KvParameterRepositoryPage page("Analog");
    page.AddParameterRepository(settings, "Analog");
    EXPECT_NE(page.GetEditor("Gain"), nullptr);
    EXPECT_EQ(page.GetEditor("Shutter"), nullptr);
}

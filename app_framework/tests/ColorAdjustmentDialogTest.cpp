// The colour dialog's white balance on frames of known colours put into
// channel 0's queue, and what it says when there is no frame or a field is
// out of its range.
#include <gtest/gtest.h>

#include <QLabel>
#include <string>
#include <vector>

#include "ColorAdjustmentDialog.h"
#include "KvAcquisitionPage.h"
#include "KvAppCommands.h"
#include "KvAppFixture.h"
#include "KvImageBuffer.h"
#include "KvPixelType.h"
#include "KvUiTest.h"

using C = ColorAdjustmentDialog;

namespace {

class ColorAdjustmentDialogTest : public KvAppFixture {
protected:
    // The app is started before the page is fetched. The dialog exists only after the page handles
    // COLOR_ADJUSTMENTS, and it is found as a child of that page. The queue is set up for RGB24
    // pixels, which is the three-byte layout that Produce writes.
    void SetUp() override {
        m_pApp = MakeApp({KvMakePageEntry<KvAcquisitionPage>(KvPageRole::Acquisition)});
        m_pApp->Start({});
        auto* page = m_pApp->GetPage(KvPageRole::Acquisition);
        page->OnCommand(KvCmd::COLOR_ADJUSTMENTS);
        m_pDialog = page->findChild<ColorAdjustmentDialog*>();
        ASSERT_NE(m_pDialog, nullptr);
        m_pQueue = m_pApp->GetImageBuffer(0);
        ASSERT_EQ(m_pQueue->SetCapacity(8, 4, KvPixelID::RGB24), KvCode::OK);
    }

    // A frame of one colour completed into the queue, as the receiver does.
    void Produce(uint8_t red, uint8_t green, uint8_t blue) {
        KvWriteSlot slot;
        ASSERT_EQ(m_pQueue->GetNextFreeBuffer(0, nullptr, slot), KvCode::OK);
        auto* bytes = static_cast<uint8_t*>(slot.m_pData);
        // The loop writes only whole three-byte pixels. `i + 2 < m_nSize` stops before a trailing
        // partial pixel: with a size of 10, i takes 0, 3 and 6, so bytes 0 to 8 are written and
        // byte 9 is left untouched.
        for (size_t i = 0; i + 2 < slot.m_nSize; i += 3) {
            bytes[i] = red;
            bytes[i + 1] = green;
            bytes[i + 2] = blue;
        }
        ASSERT_EQ(m_pQueue->CompleteWrite(slot.m_nSlot, KvCode::OK, 1, 1), KvCode::OK);
    }

    QString Result() const { return KvFindControl<QLabel>(m_pDialog, C::ID_RESULT)->text(); }

    std::unique_ptr<KvApp> m_pApp;
    ColorAdjustmentDialog* m_pDialog = nullptr;
    KvImageBuffer* m_pQueue = nullptr;
};

}  // namespace

// Each expected gain brings a channel up to the largest mean. For (200, 100, 50) that is 200/200,
// 200/100 and 200/50, giving (1, 2, 4). A channel whose mean is 0 keeps a gain of 1, and so does
// every channel of an all-black frame.
TEST_F(ColorAdjustmentDialogTest, TheNewestFrameSuggestsGainsThatEvenItsColoursOut) {
    const struct {
        uint8_t r, g, b;
        const char* result;
    } cases[] = {
        {200, 100, 50,
         "Mean RGB value = (200, 100, 50),\nSuggested RGB gain = (1.000, 2.000, 4.000)"},
        {90, 90, 90, "Mean RGB value = (90, 90, 90),\nSuggested RGB gain = (1.000, 1.000, 1.000)"},
        // A colour the frame does not hold cannot be balanced: no gain of infinity.
        {200, 0, 0, "Mean RGB value = (200, 0, 0),\nSuggested RGB gain = (1.000, 1.000, 1.000)"},
        {0, 0, 0, "Mean RGB value = (0, 0, 0),\nSuggested RGB gain = (1.000, 1.000, 1.000)"},
    };
    for (const auto& c : cases) {
        Produce(c.r, c.g, c.b);
        ASSERT_TRUE(KvClick(m_pDialog, C::ID_ANALYZE));
        EXPECT_EQ(Result().toStdString(), c.result);
        // Because each analysis returns its slot to the queue, the next case's Produce finds a
        // free buffer again.
        EXPECT_EQ(m_pQueue->GetFilledCount(), 0u) << "the frame was taken and given back";
    }
    // No message box appears across all four cases. gtest evaluates the streamed `Texts().front()`
    // only when the check fails, which is exactly when the list is non-empty.
    EXPECT_TRUE(Texts().empty()) << Texts().front();
}

// The empty queue is analysed first, so the frame message appears and the result label stays
// empty. Green is set back to 1 before the offset is tried, so the second message comes from the
// offset alone. 0 is below the gain range and 65536 is one above the offset range.
TEST_F(ColorAdjustmentDialogTest, WithoutAFrameOrWithAFieldOutOfRangeItSaysSo) {
    ASSERT_TRUE(KvClick(m_pDialog, C::ID_ANALYZE));
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts().back(),
              "Could not obtain frame from source.  Acquisition must be in continuous mode.");
    EXPECT_EQ(Result(), "");

    ASSERT_TRUE(KvType(m_pDialog, C::ID_GREEN_GAIN, "0"));
    ASSERT_TRUE(KvClick(m_pDialog, C::ID_APPLY));
    EXPECT_EQ(Texts().back(), "Enter a number between 0.0001 and 1000000.");
    ASSERT_TRUE(KvType(m_pDialog, C::ID_GREEN_GAIN, "1"));
    ASSERT_TRUE(KvType(m_pDialog, C::ID_BLUE_OFFSET, "65536"));
    ASSERT_TRUE(KvClick(m_pDialog, C::ID_APPLY));
    EXPECT_EQ(Texts().back(), "Enter an integer between 0 and 65535.");

    ASSERT_TRUE(KvClick(m_pDialog, C::ID_CANCEL));
    auto* page = m_pApp->GetPage(KvPageRole::Acquisition);
    // The test pumps events until the page no longer has the dialog as a child, so closing it need
    // not take effect within the Cancel click.
    EXPECT_TRUE(KvPumpUntil([&] { return page->findChild<ColorAdjustmentDialog*>() == nullptr; }));
}

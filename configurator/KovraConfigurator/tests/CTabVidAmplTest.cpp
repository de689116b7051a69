// The "Video Amp" tab: offsets and gains reach the camera; linked gains keep
// their distance, each within its own range; a gain the camera refuses is
// reported and undone.
#include <gtest/gtest.h>

#include <QSlider>

#include "CTabVidAmpl.h"
#include "KovraConfiguratorBench.h"
#include "KovraGainRow.h"
#include "KovraValueRow.h"

namespace {

using V = CTabVidAmpl;
using G = KovraGainRow;
using R = KovraValueRow;

// Moves a slider by keys: the move is the choice.
void MoveSlider(QWidget* root, int id, int position) {
    auto* slider = KvFindControl<QSlider>(root, id);
    ASSERT_NE(slider, nullptr) << id;
    slider->setValue(position);
    KvPumpEvents();
}

}  // namespace

TEST(CTabVidAmpl, OffsetsAndGainsReachTheCameraAndLinkedGainsStayInRange) {
    KovraConfiguratorBench bench("127.0.161.9", "VKR-R2");
    KvExternalProgramPage* page = bench.Open();
    ASSERT_NE(page, nullptr);

    KovraEnter(page, V::ID_OFFSET1 + R::EDIT, QStringLiteral("40"));
    EXPECT_EQ(bench.CameraSettings().m_nOffset[0], 40);
    KovraEnter(page, V::ID_GAIN2 + G::EDIT, QStringLiteral("12.5"));
    EXPECT_DOUBLE_EQ(bench.CameraSettings().m_dGain[1], 12.5);
    EXPECT_EQ(KovraText(page, V::ID_GAIN2 + G::EDIT), "12.50");
    KovraEnter(page, V::ID_GAIN1 + G::EDIT, QStringLiteral("31"));
    ASSERT_FALSE(bench.m_Boxes.Shown().empty());
    EXPECT_EQ(bench.m_Boxes.Shown().back().m_sText.str(),
              "You must enter a number between  6.00 and 30.00");

    // Channel 2 four positions above channel 1, linked: channel 1 at the top
    // takes channel 2 to the top of its own range, not beyond.
    MoveSlider(page, V::ID_GAIN1 + G::SLIDER, 1000);
    MoveSlider(page, V::ID_GAIN2 + G::SLIDER, 1004);
    KovraClick(page, V::ID_LINK_GAIN);
    MoveSlider(page, V::ID_GAIN1 + G::SLIDER, 1023);
    EXPECT_EQ(KvFindControl<QSlider>(page, V::ID_GAIN2 + G::SLIDER)->value(), 1023);
    EXPECT_EQ(KovraText(page, V::ID_GAIN2 + G::EDIT), "30.00");
    EXPECT_DOUBLE_EQ(bench.CameraSettings().m_dGain[0], 30.0);
    EXPECT_DOUBLE_EQ(bench.CameraSettings().m_dGain[1], 30.0);
    // Moving channel 2 down takes channel 1 along, four positions below.
    MoveSlider(page, V::ID_GAIN2 + G::SLIDER, 504);
    EXPECT_EQ(KvFindControl<QSlider>(page, V::ID_GAIN1 + G::SLIDER)->value(), 500);
    EXPECT_EQ(KovraText(page, V::ID_GAIN1 + G::EDIT),
              QString::number(bench.CameraSettings().m_dGain[0], 'f', 2));
    EXPECT_TRUE(page->ErrorText().isEmpty()) << page->ErrorText().toStdString();
}

TEST(CTabVidAmpl, GainTheCameraRefusesIsReportedAndUndone) {
    // The object's model amplifies more than the camera.
    KovraConfiguratorBench bench("127.0.161.10", "VKR-R2", "VKR-T1");
    KvExternalProgramPage* page = bench.Open();
    ASSERT_NE(page, nullptr);
    KovraEnter(page, V::ID_GAIN1 + G::EDIT, QStringLiteral("20"));
    ASSERT_DOUBLE_EQ(bench.CameraSettings().m_dGain[0], 20.0);

    KovraEnter(page, V::ID_GAIN1 + G::EDIT, QStringLiteral("33"));
    EXPECT_DOUBLE_EQ(bench.CameraSettings().m_dGain[0], 20.0);
    EXPECT_EQ(KovraText(page, V::ID_GAIN1 + G::EDIT), "20.00");
    EXPECT_TRUE(KvPumpUntil([&] { return !page->ErrorText().isEmpty(); }));
}

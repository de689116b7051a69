// The "Pixel Format" tab: taps and pixel formats reach the camera as its
// readout and bit depth; a tap mode the camera refuses is reported and undone.
#include <gtest/gtest.h>

#include "CTabPixFormat.h"
#include "KovraConfiguratorBench.h"
#include "KvCameraInterface.h"

namespace {

using P = CTabPixFormat;

int64_t PixelType(KovraConfiguratorBench& bench) {
    int64_t type = 0;
    EXPECT_EQ(bench.m_pCamera->GetParameter(KvCameraParam::PIXEL_TYPE, type), KvCode::OK);
    return type;
}

}  // namespace

TEST(CTabPixFormat, TapsAndFormatsReachTheCamera) {
    KovraConfiguratorBench bench("127.0.161.3", "VKR-Q2");
    KvExternalProgramPage* page = bench.Open();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(KovraChecked(page, P::ID_TAPS + 1), bench.CameraSettings().m_bDualTap);
    ASSERT_TRUE(KovraChecked(page, P::ID_BIT_DEPTH));  // " 8 Bits"
    EXPECT_FALSE(KvIsEnabled(page, P::ID_PACKED));

    KovraClick(page, P::ID_TAPS);  // "Single tap"
    EXPECT_FALSE(bench.CameraSettings().m_bDualTap);
    KovraClick(page, P::ID_TAPS + 1);
    EXPECT_TRUE(bench.CameraSettings().m_bDualTap);
    EXPECT_TRUE(page->IsTimerActive(KvExternalProgramPage::TIMER_SPEED_ONCE));

    // 12 bits, normalized, then packed; back to 8 bits with "Packed" still
    // checked: the 8-bit format has no packed form.
    KovraClick(page, P::ID_BIT_DEPTH + 2);
    EXPECT_EQ(bench.CameraSettings().m_nBitDepth, 12);
    EXPECT_EQ(PixelType(bench), 0x110003);
    EXPECT_TRUE(KvIsEnabled(page, P::ID_PACKED));
    KovraClick(page, P::ID_PACKED);
    EXPECT_EQ(PixelType(bench), 0x410003);
    KovraClick(page, P::ID_PIXEL_TYPE + 1);  // "Bayer"
    EXPECT_EQ(PixelType(bench), 0x420012);
    KovraClick(page, P::ID_BIT_DEPTH);
    EXPECT_EQ(PixelType(bench), 0x20010);
    EXPECT_EQ(bench.CameraSettings().m_nBitDepth, 8);
    EXPECT_FALSE(KvIsEnabled(page, P::ID_PACKED));
    EXPECT_TRUE(bench.m_Boxes.Shown().empty());
    EXPECT_TRUE(page->ErrorText().isEmpty()) << page->ErrorText().toStdString();
}

TEST(CTabPixFormat, TapModeTheCameraRefusesIsReportedAndUndone) {
    // A two-tap object on a camera that reads out with one tap.
    KovraConfiguratorBench bench("127.0.161.4", "VKR-S1", "VKR-R2");
    KvExternalProgramPage* page = bench.Open();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(KvIsEnabled(page, P::ID_TAPS + 1));

    KovraClick(page, P::ID_TAPS + 1);
    EXPECT_FALSE(bench.CameraSettings().m_bDualTap);
    EXPECT_TRUE(KovraChecked(page, P::ID_TAPS));
    EXPECT_FALSE(KovraChecked(page, P::ID_TAPS + 1));
    EXPECT_TRUE(KvPumpUntil([&] { return !page->ErrorText().isEmpty(); }));
}

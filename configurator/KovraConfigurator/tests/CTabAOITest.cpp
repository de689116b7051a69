// The "AOI" tab on a grabbing camera: a window chosen on the tab reaches the
// camera and sizes the frames of the running acquisition; a window the camera
// refuses is reported and the tab shows the camera's window again.
#include <gtest/gtest.h>

#include "CTabAOI.h"
#include "KovraConfiguratorBench.h"
#include "KovraValueRow.h"
#include "KvImageBuffer.h"

namespace {

using A = CTabAOI;
using R = KovraValueRow;

// The size of a frame formed after the last change.
KvImageInfo FreshFrame(KvImageBuffer& queue) {
    KvReadSlot slot;
    KovraTakeFreshFrame(queue, slot);
    const KvImageInfo info = slot.m_Info;
    queue.ReleaseBuffer(slot.m_nSlot);
    return info;
}

}  // namespace

TEST(CTabAOI, WindowChosenWhileGrabbingReachesTheCameraAndTheFrames) {
    KovraConfiguratorBench bench("127.0.161.1", "VKR-Q2");
    KvExternalProgramPage* page = bench.Open();
    ASSERT_NE(page, nullptr);
    DeviceSet* set = bench.m_pApp->GetDeviceSet();
    KvImageBuffer* queue = bench.m_pApp->GetImageBuffer(0);
    ASSERT_EQ(set->SetupBuffer(*queue, 0), KvCode::OK);
    ASSERT_EQ(set->StartGrabbing(0, *queue, 0), KvCode::OK);
    ASSERT_EQ(FreshFrame(*queue).GetWidth(), 640u);

    KovraClick(page, A::ID_HORIZONTAL + A::MODE + 1);  // "Window"
    KovraEnter(page, A::ID_HORIZONTAL + A::END + R::EDIT, QStringLiteral("320"));
    KovraClick(page, A::ID_VERTICAL + A::MODE + 1);
    KovraEnter(page, A::ID_VERTICAL + A::START + R::EDIT, QStringLiteral("41"));
    KovraEnter(page, A::ID_VERTICAL + A::END + R::EDIT, QStringLiteral("280"));

    const KovraSettings camera = bench.CameraSettings();
    EXPECT_EQ(camera.m_eHorizontalMode, KovraHorizontalMode::Window);
    EXPECT_EQ(camera.m_nWindowLeft, 1);
    EXPECT_EQ(camera.m_nWindowRight, 320);
    EXPECT_EQ(camera.m_eVerticalMode, KovraVerticalMode::Window);
    EXPECT_EQ(camera.m_nWindowTop, 41);
    EXPECT_EQ(camera.m_nWindowBottom, 280);
    ASSERT_TRUE(set->IsGrabbing(0));
    EXPECT_EQ(queue->GetWidth(), 320u);
    EXPECT_EQ(queue->GetHeight(), 240u);
    const KvImageInfo frame = FreshFrame(*queue);
    EXPECT_EQ(frame.GetWidth(), 320u);
    EXPECT_EQ(frame.GetHeight(), 240u);
    EXPECT_EQ(KovraText(page, A::ID_HORIZONTAL + A::END + R::TEXT), "320 pixels");
    EXPECT_TRUE(bench.m_Boxes.Shown().empty());

    // A window that would end before it starts never reaches the camera.
    KovraEnter(page, A::ID_HORIZONTAL + A::START + R::EDIT, QStringLiteral("320"));
    ASSERT_FALSE(bench.m_Boxes.Shown().empty());
    EXPECT_EQ(bench.m_Boxes.Shown().back().m_sText.str(),
              "You must enter a number between 1 and 319");
    EXPECT_EQ(KovraText(page, A::ID_HORIZONTAL + A::START + R::EDIT), "1");
    EXPECT_EQ(bench.CameraSettings().m_nWindowLeft, 1);
    EXPECT_EQ(set->StopGrabbing(0), KvCode::OK);
}

TEST(CTabAOI, WindowTheCameraRefusesIsReportedAndTheTabShowsTheCamerasWindow) {
    // An object of a larger model on the small camera: the tab offers
    // columns the camera does not have.
    KovraConfiguratorBench bench("127.0.161.2", "VKR-Q1", "VKR-R2");
    KvExternalProgramPage* page = bench.Open();
    ASSERT_NE(page, nullptr);
    KovraClick(page, A::ID_HORIZONTAL + A::MODE + 1);
    ASSERT_EQ(bench.CameraSettings().m_eHorizontalMode, KovraHorizontalMode::Window);
    ASSERT_EQ(KovraText(page, A::ID_HORIZONTAL + A::END + R::EDIT), "640");

    KovraEnter(page, A::ID_HORIZONTAL + A::END + R::EDIT, QStringLiteral("1000"));
    EXPECT_EQ(bench.CameraSettings().m_nWindowRight, 640);
    EXPECT_EQ(KovraText(page, A::ID_HORIZONTAL + A::END + R::EDIT), "640");
    EXPECT_TRUE(KvPumpUntil([&] { return !page->ErrorText().isEmpty(); }));
}

// The writer the panels share, on a grabbing camera: a window in window mode
// sizes the frames and reaches the camera, and the acquisition runs on with
// a queue set up for the new frames.
#include <gtest/gtest.h>

#include "CameraLinkGigE.h"
#include "KovraConfiguratorBench.h"
#include "KvCameraInterface.h"
#include "KvImageBuffer.h"

TEST(CameraLinkGigE, WindowSizesTheFramesAndReachesTheCamera) {
    KovraConfiguratorBench bench("127.0.153.45", "VKR-Q1");
    DeviceSet* set = bench.m_pApp->GetDeviceSet();
    ASSERT_NE(set, nullptr);
    KvImageBuffer* queue = bench.m_pApp->GetImageBuffer(0);
    ASSERT_EQ(set->SetupBuffer(*queue, 0), KvCode::OK);
    ASSERT_EQ(set->StartGrabbing(0, *queue, 0), KvCode::OK);

    CameraLinkGigE writer(*bench.m_pApp);
    // Window mode, start 3, width 101: the frame is 100 wide (a multiple of
    // four), the camera's window runs from 3 to 103.
    ASSERT_EQ(writer.SetHorizontalWindow(1, 3, 101), KvCode::OK)
        << bench.m_pCamera->GetInfoString().str();
    int64_t width = 0;
    EXPECT_EQ(bench.m_pCamera->GetParameter(KvCameraParam::WIDTH, width), KvCode::OK);
    EXPECT_EQ(width, 100);
    const KovraSettings camera = bench.CameraSettings();
    EXPECT_EQ(camera.m_eHorizontalMode, KovraHorizontalMode::Window);
    EXPECT_EQ(camera.m_nWindowLeft, 3);
    EXPECT_EQ(camera.m_nWindowRight, 103);
    EXPECT_TRUE(set->IsGrabbing(0));
    EXPECT_EQ(queue->GetWidth(), 100u) << "the queue was set up again for the new frames";
    EXPECT_EQ(set->StopGrabbing(0), KvCode::OK);

    // Settings the camera does not have are refused before anything stops.
    EXPECT_EQ(writer.SetBool(KvString("Flat Field Correction"), true), KvCode::NOT_SUPPORTED);
    EXPECT_EQ(writer.SetInt(KvString("Kovra Frame Time"), 1000), KvCode::NOT_SUPPORTED);
}

// ResetCamera against the simulated ZE Redeze and camera (127.0.0.25, inside
// scripts/netns). Takes the module's full boot wait, about 10 s.

#include <gtest/gtest.h>

#include "KovraDeviceBench.h"

TEST(KovraReset, TheCameraRestartsFromItsBootSetAndTheObjectReadsItBack) {
    KovraDeviceBench bench("127.0.0.25", "VKR-Q1");
    auto camera = bench.Create("VKR-Q1");
    ASSERT_TRUE(camera);
    ASSERT_EQ(camera->SetParameter(KvString("Trigger Duration"), int64_t{9}), KvCode::OK);
    ASSERT_EQ(camera->UpdateToCamera(false), KvCode::OK);
    const std::string before = bench.m_Sim.WithCamera([](KvSimKovraCamera& sim) {
        sim.Write("gws\r");
        sim.Advance(std::chrono::seconds(1));
        return sim.ReadAll();
    });
    ASSERT_NE(before.find("td 9"), std::string::npos) << before;

    EXPECT_EQ(camera->ResetCamera(), KvCode::OK);
    int64_t duration = 0;
    camera->GetParameter(KvString("Trigger Duration"), duration);
    EXPECT_EQ(duration, 1) << "the working settings do not survive a reset";
    // The camera answers again, and the object's push finds nothing to undo.
    EXPECT_EQ(camera->GetCameraName(), KvCode::OK);
    EXPECT_EQ(camera->CameraName(), "VKR-Q1-GE-1M");
    EXPECT_EQ(camera->UpdateToCamera(false), KvCode::OK);
}

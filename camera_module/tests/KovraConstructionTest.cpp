// Every model created through the registry against a simulated camera of
// that model (127.0.0.129, inside scripts/netns).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "KovraDeviceBench.h"

TEST(KovraConstruction, EachModelTakesTheCamerasStateAndASilentCameraLeavesDefaults) {
    for (const KovraModelSpec& model : KovraModelTable()) {
        SCOPED_TRACE(model.m_pName);
        KovraDeviceBench bench("127.0.0.129", model.m_pName);
        bench.Type("std 17");
        bench.Type("sao 1 33");
        const auto start = std::chrono::steady_clock::now();
        auto camera = bench.Create(model.m_pName);
        const auto took = std::chrono::steady_clock::now() - start;
        ASSERT_TRUE(camera);
        std::printf("%s constructed in %lld ms\n", model.m_pName,
                    static_cast<long long>(
                        std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
        int64_t duration = 0, offset = 0, width = 0;
        camera->GetParameter(KvString("Trigger Duration"), duration);
        camera->GetParameter(KvString("Channel 1 Offset"), offset);
        camera->GetParameter(KvCameraParam::WIDTH, width);
        EXPECT_EQ(duration, 17);
        EXPECT_EQ(offset, 33);
        EXPECT_EQ(width, model.m_nWidth - model.m_nWidth % 4);
        EXPECT_EQ(camera->CameraName().Left(6), model.m_pName);
        EXPECT_EQ(camera->GetErrorInfo(), KvCode::OK);
    }

    // A camera that never answers: the device is there, the console silent
    // (the camera is resetting and deaf). The object keeps the model defaults.
    KovraDeviceBench bench("127.0.0.129", "VKR-Q1");
    bench.Type("rc");
    bench.m_Sim.WithCamera([](KvSimKovraCamera& sim) {
        sim.Write("y\r");
        sim.Advance(std::chrono::milliseconds(100));
        return sim.ReadAll();
    });
    auto camera = bench.Create("VKR-Q1");
    ASSERT_TRUE(camera);
    int64_t duration = 0;
    double gain = 0;
    camera->GetParameter(KvString("Trigger Duration"), duration);
    camera->GetParameter(KvString("Channel 1 Gain"), gain);
    EXPECT_EQ(duration, 1);
    EXPECT_EQ(gain, 6.0);
    EXPECT_EQ(camera->CameraName(), "");
}

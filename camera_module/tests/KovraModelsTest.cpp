/*
 * Tests the models registered by this module. The registry must list them in table order with the
 * Camera Link family id and vendor id 30. Each model, created on an unconnected grabber, must
 * carry its sensor limits, pixel format count, parameter ranges and defaults. MODELS is the
 * expected table, and ExpectRange checks one named parameter's range and current value.
 */
#include <gtest/gtest.h>

#include <memory>

#include "KvCameraRegistry.h"
#include "KvGrabber.h"
#include "VarkelKovraModels.h"

namespace {

// One expected row: sensor size, tap count, shutter and long integration minimums, the gain range,
// the maximum standard pre-exposure time and the default double pre-exposure time.
struct ModelRow {
    const char* name;
    uint32_t width, height;
    uint8_t taps;
    int64_t shutterMin, shutterMax, longMin;
    double gainMin, gainMax;
    int64_t preStdMax, preDoubleDefault;
};

// The model table as the programs know it.
const ModelRow MODELS[] = {
    {"VKR-T1", 4000, 2672, 2, 140, 500000, 420, 6.0, 36.0, 655320, 10},
    {"VKR-S1", 1384, 1032, 1, 100, 500000, 70, 6.0, 30.0, 655350, 1},
    {"VKR-T2", 4872, 3248, 2, 620, 655350, 680, 6.0, 36.0, 655320, 10},
    {"VKR-R1", 1000, 1000, 2, 100, 500000, 30, 0.0, 36.0, 655320, 10},
    {"VKR-R4", 1624, 1220, 1, 100, 500000, 70, 6.0, 30.0, 655350, 1},
    {"VKR-R2", 1600, 1200, 2, 50, 500000, 70, 6.0, 30.0, 655320, 10},
    {"VKR-R3", 1920, 1080, 2, 50, 500000, 70, 6.0, 30.0, 655320, 10},
    {"VKR-S2", 2048, 2048, 2, 70, 500000, 120, 6.0, 30.0, 655320, 10},
    {"VKR-Q1", 640, 480, 1, 50, 500000, 10, 6.0, 30.0, 655320, 10},
    {"VKR-Q2", 640, 480, 2, 50, 500000, 10, 6.0, 30.0, 655320, 10},
};

// Reads the range and then the current value of one parameter by name, in the type T. A failed
// range or value read stops that check.
template <typename T>
void ExpectRange(const VarkelKovra& camera, const char* name, T min, T max, T value) {
    T lo{}, hi{}, now{};
    ASSERT_EQ(camera.GetParameterRange(KvString(name), lo, hi), KvCode::OK) << name;
    EXPECT_EQ(lo, min) << name;
    EXPECT_EQ(hi, max) << name;
    ASSERT_EQ(camera.GetParameter(KvString(name), now), KvCode::OK) << name;
    EXPECT_EQ(now, value) << name;
}

}  // namespace

TEST(KovraModels, RegisteredAtLoadInTableOrderForTheCameraLinkModules) {
    KvCameraRegistry registry;
    std::vector<KvString> names;
    // This module is linked in; the maker's other modules come from the folder.
    for (const KvCameraEntry& entry : registry.GetCameras()) {
        // Only entries without a module name count. Those come from this linked module, not from
        // other modules of the same maker.
        if (entry.m_sVendor == "Varkel Inc" && entry.m_sModule.IsEmpty()) {
            names.push_back(entry.m_sName);
            EXPECT_TRUE(entry.m_Ids.Contains(KvMakeCameraID(KV_MODULE_FAMILY_CAMERA_LINK, 0)));
        }
    }
    // Both the count and the order must match MODELS.
    ASSERT_EQ(names.size(), std::size(MODELS));
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(names[i], MODELS[i].name);
    }
    EXPECT_EQ(KvGetVendorID(), 30);
}

TEST(KovraModels, EachModelHasItsSensorRangesAndPixelFormats) {
    for (const ModelRow& row : MODELS) {
        SCOPED_TRACE(row.name);
        KvCameraRegistry registry;
        KvGrabber grabber;
        KvCameraInterface* created = nullptr;
        ASSERT_EQ(registry.CreateCamera(row.name, created, &grabber), KvCode::OK)
            << registry.GetInfoString().str();
        // The unique_ptr owns the created object; camera is only a typed view of it.
        std::unique_ptr<KvCameraInterface> owner(created);
        auto* camera = dynamic_cast<VarkelKovra*>(created);
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera->GetErrorInfo(), KvCode::OK);

        const KvCameraLimits* limits = camera->GetLimits();
        EXPECT_EQ(limits->m_nSensorWidth, row.width);
        EXPECT_EQ(limits->m_nSensorHeight, row.height);
        // Offsets may reach one less than the sensor size: 639 for a 640-wide sensor.
        EXPECT_EQ(limits->m_nMaxOffsetX, row.width - 1);
        EXPECT_EQ(limits->m_nMaxOffsetY, row.height - 1);
        EXPECT_EQ(limits->m_nMaxTaps, row.taps);
        EXPECT_EQ(limits->m_nMinTaps, 1);
        // Only the 640-wide models allow a minimum height of 0.
        EXPECT_EQ(limits->m_nMinHeight, row.width == 640 ? 0u : 1u);
        // Two-tap models list 20 pixel formats, one-tap models 10.
        EXPECT_EQ(limits->GetPixelTypeCount(), row.taps == 2 ? 20u : 10u);
        EXPECT_EQ(limits->m_dFramePeriod, 0.2);
        EXPECT_EQ(limits->m_nMinBuffers, 4u);

        const int64_t w = row.width, h = row.height;
        ExpectRange<int64_t>(*camera, "Horizontal Window Position Left", 1, w - 1, 1);
        // The right edge starts at the full width, for example 640 on VKR-Q1, and the left edge at
        // 1.
        ExpectRange<int64_t>(*camera, "Horizontal Window Position Right", 2, w, w);
        ExpectRange<int64_t>(*camera, "Vertical Window Top Lines", 1, h, 1);
        ExpectRange<int64_t>(*camera, "Vertical Window Bottom Lines", 1, h, h);
        ExpectRange<int64_t>(*camera, "Shutter Time", row.shutterMin, row.shutterMax,
                             row.shutterMin);
        ExpectRange<int64_t>(*camera, "Strobe Position", row.shutterMin, row.shutterMax,
                             row.shutterMin);
        // The long integration range always ends at 10000, whatever the model's minimum.
        ExpectRange<int64_t>(*camera, "Long Integration Time", row.longMin, 10000, row.longMin);
        ExpectRange<double>(*camera, "Channel 1 Gain", row.gainMin, row.gainMax, row.gainMin);
        ExpectRange<double>(*camera, "Channel 2 Gain", row.gainMin, row.gainMax, row.gainMin);
        ExpectRange<int64_t>(*camera, "Pre Exposure Standard Time", 10, row.preStdMax, 10);
        ExpectRange<int64_t>(*camera, "Pre Exposure Double Time", 1, 65535, row.preDoubleDefault);

        // The descriptor's shadow and maximum must follow the model width, not only the public
        // range.
        const KovraDescriptor& right = camera->GetDescriptor(KovraRow::HORIZONTAL_RIGHT);
        EXPECT_EQ(right.m_nShadow, w);
        EXPECT_EQ(right.m_nMax, w);
        EXPECT_EQ(camera->GetDescriptor(KovraRow::CHANNEL1_GAIN).m_dShadow, row.gainMin);
    }
}

// The image format after a read-back, and configurations saved and loaded.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "KvCameraRegistry.h"
#include "KvGrabber.h"
#include "KvSimKovraCamera.h"
#include "KvSimKovraModels.h"
#include "KvXMLDocument.h"
#include "VarkelKovraModels.h"

using namespace std::chrono_literals;
using namespace KvCameraParam;

namespace {

std::unique_ptr<VarkelKovra> Create(const char* model, KvGrabber& grabber) {
    KvCameraRegistry registry;
    KvCameraInterface* created = nullptr;
    EXPECT_EQ(registry.CreateCamera(model, created, &grabber), KvCode::OK);
    return std::unique_ptr<VarkelKovra>(dynamic_cast<VarkelKovra*>(created));
}

// Runs the lines on a simulated camera of the model and reads it back.
void ReadBackFrom(VarkelKovra& camera, const char* model, bool color,
                  std::initializer_list<const char*> lines) {
    KovraCameraOptions options;
    options.m_nBaudRate = 0;
    options.m_bColor = color;
    KvSimKovraCamera sim(*FindKovraModel(model), options);
    const auto exchange = [&](const std::string& line) {
        sim.Write(line + "\r");
        sim.Advance(1s);
        return sim.ReadAll();
    };
    for (const char* line : lines) {
        ASSERT_EQ(exchange(line).find("rror"), std::string::npos) << line;
    }
    camera.StoreCameraName(VarkelKovra::QueryValue(exchange("gmn"), "gmn"));
    camera.ParseWorkingSettings(exchange("gws"));
}

int64_t Base(const VarkelKovra& camera, uint32_t id) {
    int64_t value = -1;
    EXPECT_EQ(camera.GetParameter(id, value), KvCode::OK);
    return value;
}

}  // namespace

TEST(KovraImageFormat, WidthHeightTapsAndPixelTypeFollowTheReadBack) {
    struct Case {
        const char* model;
        bool color, packed;
        std::initializer_list<const char*> lines;
        int64_t width, height, taps;
        uint64_t pixelType;
    };
    const Case cases[] = {
        {"VKR-Q1", false, false, {}, 640, 480, 1, 0x10001},
        // A window of 1490 columns is cut to a multiple of 4.
        {"VKR-R2",
         false,
         false,
         {"shm w", "shw 11 1500", "svm w", "svw 5 1000", "sbd 12"},
         1488,
         996,
         2,
         0x110003},
        // Packed samples and a colour sensor keep even sizes.
        {"VKR-R2",
         true,
         true,
         {"shm w", "shw 1 1003", "svm w", "svw 1 999", "sbd 10"},
         1000,
         998,
         2,
         0x420011},
        {"VKR-Q2", false, false, {"shm c", "svm b", "sdm off"}, 228, 240, 1, 0x10001},
        {"VKR-S2", true, false, {"shm b", "sbd 8"}, 1024, 2048, 2, 0x20010},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        KvGrabber grabber;
        grabber.SetParameter(KvGrabberParam::PACKED, c.packed);
        auto camera = Create(c.model, grabber);
        ReadBackFrom(*camera, c.model, c.color, c.lines);
        camera->DeriveImageFormat();
        EXPECT_EQ(Base(*camera, WIDTH), c.width);
        EXPECT_EQ(Base(*camera, HEIGHT), c.height);
        EXPECT_EQ(Base(*camera, OFFSET_X), 0);
        EXPECT_EQ(Base(*camera, TAPS), c.taps);
        EXPECT_EQ(Base(*camera, PIXEL_TYPE), static_cast<int64_t>(c.pixelType));
        int64_t grabberType = 0, grabberTaps = 0;
        grabber.GetParameter(KvGrabberParam::PIXEL_TYPE, grabberType);
        grabber.GetParameter(KvGrabberParam::TAPS, grabberTaps);
        EXPECT_EQ(grabberType, static_cast<int64_t>(c.pixelType));
        EXPECT_EQ(grabberTaps, c.taps);
        EXPECT_EQ(Base(*camera, BAYER_PATTERN) != 0, c.color);
    }
}

TEST(KovraImageFormat, AConfigurationSavedFromACameraLoadsIntoAnotherOfTheModel) {
    KvGrabber grabber;
    auto camera = Create("VKR-Q1", grabber);
    ReadBackFrom(*camera, "VKR-Q1", false, {"sbd 10"});
    grabber.SetParameter(KvGrabberParam::PACKED, true);
    camera->DeriveImageFormat();
    ASSERT_EQ(camera->SetParameter(KvString("Shutter Time"), int64_t{777}), KvCode::OK);

    KvXMLDocument doc;
    ASSERT_EQ(doc.CreateDocument("Camera_Interface_Application"), KvCode::OK);
    ASSERT_EQ(camera->SaveToXML(doc), KvCode::OK);

    // The Q1 has neither frame time nor flat field, yet its own file loads.
    KvGrabber other;
    auto copy = Create("VKR-Q1", other);
    ASSERT_EQ(copy->LoadFromXML(doc), KvCode::OK) << copy->GetInfoString().str();
    int64_t shutter = 0;
    copy->GetParameter(KvString("Shutter Time"), shutter);
    EXPECT_EQ(shutter, 777);
    EXPECT_EQ(Base(*copy, PIXEL_TYPE), 0x410002);
    int64_t grabberType = 0;
    other.GetParameter(KvGrabberParam::PIXEL_TYPE, grabberType);
    EXPECT_EQ(grabberType, 0x410002) << "the loaded format reaches the grabber";
    EXPECT_EQ(copy->GetBitDepth(), 10);
    EXPECT_EQ(copy->SetParameter(KvString("Flat Field Correction"), true), KvCode::NOT_SUPPORTED)
        << "outside a load the refusal stands";
}

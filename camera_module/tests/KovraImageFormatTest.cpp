// The image format after construction, and configurations saved and loaded,
// against the simulated device (127.0.0.126 and .127, inside scripts/netns).

#include <gtest/gtest.h>

#include "KovraDeviceBench.h"
#include "KvXMLDocument.h"

using namespace KvCameraParam;

namespace {

// Reads a base parameter by numeric id. The value stays -1 if the read leaves it alone, and any
// result other than OK fails the test.
int64_t Base(const VarkelKovra& camera, uint32_t id) {
    int64_t value = -1;
    EXPECT_EQ(camera.GetParameter(id, value), KvCode::OK);
    return value;
}

}  // namespace

TEST(KovraImageFormat, WidthHeightTapsAndPixelTypeFollowTheCamera) {
    struct Case {
        const char* model;
        bool color, packed;
        std::vector<const char*> lines;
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        KovraDeviceBench bench("127.0.0.126", c.model, c.color);
        for (const char* line : c.lines) {
            bench.Type(line);
        }
        // Set before Create so that construction sees the packed setting.
        bench.m_Grabber.SetParameter(KvGrabberParam::PACKED, c.packed);
        auto camera = bench.Create(c.model);
        ASSERT_TRUE(camera);
        EXPECT_EQ(Base(*camera, WIDTH), c.width);
        EXPECT_EQ(Base(*camera, HEIGHT), c.height);
        EXPECT_EQ(Base(*camera, OFFSET_X), 0);
        EXPECT_EQ(Base(*camera, TAPS), c.taps);
        EXPECT_EQ(Base(*camera, PIXEL_TYPE), static_cast<int64_t>(c.pixelType));
        int64_t grabberType = 0, grabberTaps = 0;
        bench.m_Grabber.GetParameter(KvGrabberParam::PIXEL_TYPE, grabberType);
        bench.m_Grabber.GetParameter(KvGrabberParam::TAPS, grabberTaps);
        // Construction passes its pixel type and tap count on to the grabber, not only to the
        // camera object.
        EXPECT_EQ(grabberType, static_cast<int64_t>(c.pixelType));
        EXPECT_EQ(grabberTaps, c.taps);
        // Only the colour cases expect a non-zero Bayer pattern.
        EXPECT_EQ(Base(*camera, BAYER_PATTERN) != 0, c.color);
    }
}

TEST(KovraImageFormat, AConfigurationSavedFromACameraLoadsIntoAnotherOfTheModel) {
    KovraDeviceBench bench("127.0.0.127", "VKR-Q1");
    bench.Type("sbd 10");
    bench.m_Grabber.SetParameter(KvGrabberParam::PACKED, true);
    auto camera = bench.Create("VKR-Q1");
    ASSERT_TRUE(camera);
    ASSERT_EQ(camera->SetParameter(KvString("Shutter Time"), int64_t{777}), KvCode::OK);

    KvXMLDocument doc;
    ASSERT_EQ(doc.CreateDocument("Camera_Interface_Application"), KvCode::OK);
    ASSERT_EQ(camera->SaveToXML(doc), KvCode::OK);
    // The first object is destroyed before a second is created on the same grabber.
    camera.reset();

    // The Q1 has neither frame time nor flat field, yet its own file loads.
    auto copy = bench.Create("VKR-Q1");
    // A different pixel type is put on the grabber, so the check below shows that the load writes
    // its own format there.
    bench.m_Grabber.SetParameter(KvGrabberParam::PIXEL_TYPE, int64_t{0x10001});
    ASSERT_EQ(copy->LoadFromXML(doc), KvCode::OK) << copy->GetInfoString().str();
    int64_t shutter = 0;
    copy->GetParameter(KvString("Shutter Time"), shutter);
    EXPECT_EQ(shutter, 777);
    EXPECT_EQ(Base(*copy, PIXEL_TYPE), 0x410002);
    int64_t grabberType = 0;
    bench.m_Grabber.GetParameter(KvGrabberParam::PIXEL_TYPE, grabberType);
    EXPECT_EQ(grabberType, 0x410002) << "the loaded format reaches the grabber";
    // The load may set the flat field row, but a later direct set is still refused on a model
    // without it.
    EXPECT_EQ(copy->SetParameter(KvString("Flat Field Correction"), true), KvCode::NOT_SUPPORTED)
        << "outside a load the refusal stands";

    // Applying the loaded settings sends the one change to the camera.
    ASSERT_EQ(copy->UpdateToCamera(false), KvCode::OK) << copy->GetInfoString().str();
    // Reads the shutter state straight from the simulated console to see what the update sent.
    const std::string gst = bench.m_Sim.WithCamera([](KvSimKovraCamera& sim) {
        sim.Write("gst\r");
        sim.Advance(std::chrono::seconds(1));
        return sim.ReadAll();
    });
    EXPECT_NE(gst.find("off"), std::string::npos) << "the shutter stays disabled: " << gst;
}

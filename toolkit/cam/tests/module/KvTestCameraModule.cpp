// A camera module as small as the registry allows: two camera kinds, each with
// a creator registered when the library is loaded.

#include <new>

#include "KvCameraRegistry.h"
#include "KvTestCameraModule.h"

namespace {

// The camera's name and vendor are read-only, and its width and height start at the sensor size.
// The limits are handed to the base class, and this class owns them: they are deleted on
// destruction, so each camera needs its own heap copy.
class TestCamera : public KvCameraLink {
public:
    TestCamera(KvGrabber* grabber, const char* name, KvCameraLimits* limits)
        : KvCameraLink(grabber, limits), m_pLimits(limits) {
        SetReadOnlyParameter(KvCameraParam::CAMERA_NAME, KvString(name));
        SetReadOnlyParameter(KvCameraParam::VENDOR, KvString(TEST_VENDOR));
        SetParameter(KvCameraParam::WIDTH, int64_t{limits->m_nSensorWidth});
        SetParameter(KvCameraParam::HEIGHT, int64_t{limits->m_nSensorHeight});
    }
    ~TestCamera() override { delete m_pLimits; }

private:
    KvCameraLimits* m_pLimits;
};

// Each call allocates fresh limits, because every TestCamera deletes the ones it was given. The
// largest offsets are one less than the sensor size. Exactly one pixel type is listed.
KvCameraLimits* MakeLimits() {
    auto* limits = new KvCameraLimits;
    limits->m_nSensorWidth = TEST_SENSOR_WIDTH;
    limits->m_nSensorHeight = TEST_SENSOR_HEIGHT;
    limits->m_nMaxOffsetX = TEST_SENSOR_WIDTH - 1;
    limits->m_nMaxOffsetY = TEST_SENSOR_HEIGHT - 1;
    limits->ClearPixelTypes();
    limits->AddPixelTypeInfo("Grayscale 8, 1 tap", 0x10001, 1);
    return limits;
}

// Registers itself with the registry on construction, for the module IDs KvCameraLink reports, at
// position -1.
struct TestCameraLinkCreator : KvCameraCreator {
    TestCameraLinkCreator() {
        CameraIDList ids;
        KvCameraLink::GetSupportedModules(ids);
        KvCameraRegistry::AddCamera(ids, TEST_CAMERA_LINK_NAME, TEST_VENDOR, this, -1);
    }
    KvCameraInterface* CreateCamera(KvGrabber* grabber) override {
        // A nothrow new gives null instead of throwing when allocation fails.
        return new (std::nothrow) TestCamera(grabber, TEST_CAMERA_LINK_NAME, MakeLimits());
    }
};

struct TestDecoderCreator : KvCameraCreator {
    TestDecoderCreator() {
        CameraIDList ids{KvMakeCameraID(TEST_DECODER_FAMILY, 0)};
        // Put first, to show that the position is kept.
        KvCameraRegistry::AddCamera(ids, TEST_DECODER_NAME, TEST_VENDOR, this, 0);
    }
    KvCameraInterface* CreateCamera(KvGrabber* grabber) override {
        return new (std::nothrow) TestCamera(grabber, TEST_DECODER_NAME, MakeLimits());
    }
};

// These globals are built when the library is loaded, and their constructors perform the
// registration. The registry is handed their addresses.
TestCameraLinkCreator g_CameraLinkCreator;
TestDecoderCreator g_DecoderCreator;

}  // namespace

// Declared extern "C" with default visibility, so the symbol is exported unmangled and can be
// found by name in the loaded library.
extern "C" __attribute__((visibility("default"))) int KvGetVendorID() {
    return TEST_VENDOR_ID;
}

/*
 * Defines the medium-mode Camera Link camera and its creator. The creator builds limits for a 640
 * by 480 frame with one pixel type, then hands them to a new camera, which owns and deletes them.
 * Registration adds the creator to the camera registry once per process.
 */
#include "KvStandardCameraLink.h"

#include <mutex>
#include <new>

#include "KvCameraLink.h"
#include "KvCameraRegistry.h"
#include "KvDeviceDlg.h"

namespace {

// A frame the user changes through the camera's parameters (Width, Height,
// pixel type) to what the camera sends.
constexpr uint32_t DEFAULT_WIDTH = 640;
constexpr uint32_t DEFAULT_HEIGHT = 480;
constexpr uint64_t GRAY8 = 0x10001;

class StandardCameraLink : public KvCameraLink {
public:
    StandardCameraLink(KvGrabber* grabber, KvCameraLimits* limits)
        : KvCameraLink(grabber, limits), m_pLimits(limits) {
        SetFeature(KvCameraLinkFeature::MEDIUM_CONFIG, true);
        SetReadOnlyParameter(KvCameraParam::CAMERA_NAME, KV_MEDIUM_MODE_CAMERA_TYPE);
        SetParameter(KvCameraParam::WIDTH, int64_t{DEFAULT_WIDTH});
        SetParameter(KvCameraParam::HEIGHT, int64_t{DEFAULT_HEIGHT});
    }
    // The camera owns the limits the creator made and frees them here.
    ~StandardCameraLink() override { delete m_pLimits; }

private:
    KvCameraLimits* m_pLimits;
};

struct StandardCameraLinkCreator : KvCameraCreator {
    KvCameraInterface* CreateCamera(KvGrabber* grabber) override {
        // Allocations use nothrow, so running out of memory returns null instead of throwing. If
        // the camera fails, its limits are freed here because nothing else owns them yet.
        auto* limits = new (std::nothrow) KvCameraLimits;
        if (!limits) {
            return nullptr;
        }
        limits->m_nSensorWidth = DEFAULT_WIDTH;
        limits->m_nSensorHeight = DEFAULT_HEIGHT;
        // The largest offsets are one less than the frame size: 639 and 479.
        limits->m_nMaxOffsetX = DEFAULT_WIDTH - 1;
        limits->m_nMaxOffsetY = DEFAULT_HEIGHT - 1;
        limits->ClearPixelTypes();
        limits->AddPixelTypeInfo("Grayscale 8, 1 tap", GRAY8, 1);
        auto* camera = new (std::nothrow) StandardCameraLink(grabber, limits);
        if (!camera) {
            delete limits;
        }
        return camera;
    }
};

}  // namespace

void KvRegisterStandardCameraLink() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        // Static, so the pointer held by the registry stays valid for the rest of the run.
        static StandardCameraLinkCreator creator;
        KvCameraRegistry::AddCamera({}, KV_MEDIUM_MODE_CAMERA_TYPE, "Tessary", &creator, -1);
    });
}

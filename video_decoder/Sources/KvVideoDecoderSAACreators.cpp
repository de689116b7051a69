// The SAA711x camera kinds, registered when the module is loaded. A camera
// is shaped by the device it is made for: its module family, its feature
// bits and whether the progressive converter was asked for.
#include <new>

#include "KvCaptureRegisters.h"
#include "KvDecoderCapture.h"
#include "KvGrabber.h"
#include "KvVideoDecoderSAA.h"

namespace {

constexpr const char* VENDOR = "Varkel Inc";

CameraIDList Family(uint8_t family) {
    CameraIDList ids;
    for (int i = 0; i <= 254; ++i) {
        ids.Add(KvCameraRegistry::GetCameraID(family, static_cast<uint8_t>(i)));
    }
    return ids;
}

KvCameraInterface* MakeCamera(KvGrabber* grabber, bool progressive) {
    uint8_t id[4] = {};
    if (!grabber || !grabber->GetDevice() || grabber->GetDevice()->GetId(id) != KvCode::OK) {
        id[2] = 0;
    }
    KvCameraLimits limits;
    KvFillDecoderLimits(limits);
    const bool family8 = progressive || id[0] == KvCaptureReg::MODULE_SAA7115;
    KvAddSaaPixelTypes(limits, family8, progressive);
    return new (std::nothrow) KvVideoDecoderSAA(grabber, limits, (id[2] & 0x04) != 0, progressive);
}

}  // namespace

KvVideoDecoderCreatorSAA::KvVideoDecoderCreatorSAA() {
    KvCameraRegistry::AddCamera(Family(KvCaptureReg::MODULE_SAA7115), "Video Decoder - SAA 7115",
                                VENDOR, this, -1);
    KvCameraRegistry::AddCamera(Family(KvCaptureReg::MODULE_SAA7113), "Video Decoder - SAA 7113",
                                VENDOR, this, -1);
}

KvCameraInterface* KvVideoDecoderCreatorSAA::CreateCamera(KvGrabber* grabber) {
    return MakeCamera(grabber, false);
}

KvVideoDecoderCreatorSAAProgressive::KvVideoDecoderCreatorSAAProgressive() {
    KvCameraRegistry::AddCamera(Family(KvCaptureReg::MODULE_SAA7115),
                                "Video Decoder - SAA 7115 - B/W Progressive", VENDOR, this, -1);
}

KvCameraInterface* KvVideoDecoderCreatorSAAProgressive::CreateCamera(KvGrabber* grabber) {
    return MakeCamera(grabber, true);
}

namespace {
KvVideoDecoderCreatorSAA g_SAA;
KvVideoDecoderCreatorSAAProgressive g_SAAProgressive;
}  // namespace

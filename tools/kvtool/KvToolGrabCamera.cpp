// kvtool grab --camera: images through a camera object that the camera
// registry creates on a grabber (the way the camera programs grab), saved in
// the format asked (bitmaps by default): colour mosaics converted to RGB with
// the camera's conversion flags and colour filter.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>

#include "KvCameraInterface.h"
#include "KvCameraRegistry.h"
#include "KvChannel.h"
#include "KvConfig.h"
#include "KvDeviceRegisters.h"
#include "KvGigEPixelFormat.h"
#include "KvGrabber.h"
#include "KvImageBuffer.h"
#include "KvToolCommands.h"
#include "KvToolGrab.h"
#include "KvToolSaving.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t QUEUE_SIZE = 8;
constexpr uint32_t IMAGE_WAIT_MS = 5000;

int FailWithKinds(const KvErrorInterface& error, KvCameraRegistry& registry) {
    std::cerr << "kvtool: " << error.GetInfoString().str() << "\nkvtool: camera kinds:";
    for (const KvCameraEntry& entry : registry.GetCameras()) {
        std::cerr << " " << entry.m_sName.str();
    }
    std::cerr << "\n";
    return 1;
}

// Sizes the queue for the camera's frames; a camera that does not know its
// image format yet gets buffers for its whole sensor at two bytes a pixel,
// and each image's own record tells its format.
bool SetupQueue(KvCameraInterface& camera, KvImageBuffer& buffer) {
    int64_t width = 0, height = 0;
    camera.GetParameter(KvCameraParam::WIDTH, width);
    camera.GetParameter(KvCameraParam::HEIGHT, height);
    if (width > 0 && height > 0) {
        if (camera.SetupBuffer(&buffer) != KvCode::OK) {
            KvToolFail(camera);
            return false;
        }
        return true;
    }
    const KvCameraLimits* limits = camera.GetLimits();
    if (!limits || limits->m_nSensorWidth <= 0 || limits->m_nSensorHeight <= 0 ||
        buffer.SetCapacity(static_cast<uint32_t>(limits->m_nSensorWidth),
                           static_cast<uint32_t>(limits->m_nSensorHeight),
                           KvPixelID::GRAY16) != KvCode::OK) {
        KvToolFail("The camera knows neither its image format nor its sensor size");
        return false;
    }
    std::cout << "The camera object does not know its image format yet: buffers sized for its "
              << limits->m_nSensorWidth << "x" << limits->m_nSensorHeight << " sensor\n";
    return true;
}

// The format of one image: the one its own record gives, or the camera's
// pixel type where the stream cannot tell it (fields, deep YUV); pixel type
// 0 when neither is known. Colour mosaics are interpolated with the
// camera's conversion flags and colour filter.
KvFrameFormat FrameFormatOf(KvCameraInterface& camera, const KvImageInfo& info) {
    auto format = KvFindGigEPixelFormat(static_cast<uint32_t>(info.GetPixelType()));
    int64_t cameraType = 0;
    camera.GetParameter(KvCameraParam::PIXEL_TYPE, cameraType);
    const KvPixelType own = KvPixelType::FromID(static_cast<uint64_t>(cameraType));
    if (own.IsValid() && (!format || own.IsInterlaced()) &&
        own.GetBufferSizeFor(info.GetWidth(), info.GetHeight()) == info.GetImageSize()) {
        format = KvGigEPixelFormat{0, own.GetID(), 0};
    }
    if (!format) {
        return {info.GetWidth(), info.GetHeight(), 0, 0, nullptr};
    }
    // The camera's own Bayer decision first; the stream's format otherwise.
    int64_t flags = 0;
    camera.GetParameter(KvCameraParam::CONVERSION_FLAGS, flags);
    if (format->m_nBayerFlag != 0 && (flags & KvConversion::BAYER_MASK) == 0) {
        flags |= format->m_nBayerFlag;
    }
    if (flags & KvConversion::BAYER_MASK) {
        flags |= KvConversion::INTERPOLATE;  // colour, not the raw mosaic in grey
    }
    return {info.GetWidth(), info.GetHeight(), format->m_nPixelType, static_cast<uint32_t>(flags),
            camera.GetRGBFilter()};
}

// The kind whose name begins the name the camera answered (the longest such
// name); empty when none does.
std::string KindOfAnsweredName(KvCameraRegistry& registry, const std::string& answered) {
    std::string kind;
    for (const KvCameraEntry& entry : registry.GetCameras()) {
        const std::string& name = entry.m_sName.str();
        if (name.size() > kind.size() && answered.compare(0, name.size(), name) == 0) {
            kind = name;
        }
    }
    return kind;
}

// Creates the camera of the kind given, or identifies it: the device names
// the family of the camera it carries, a camera of that family asks the
// camera its name, and the kind that name begins with is created.
std::unique_ptr<KvCameraInterface> CreateCamera(KvCameraRegistry& registry, KvGrabber& grabber,
                                                std::string& kind) {
    KvCameraInterface* created = nullptr;
    if (!kind.empty()) {
        if (registry.CreateCamera(KvString(kind.c_str()), created, &grabber) != KvCode::OK) {
            FailWithKinds(registry, registry);
        }
        return std::unique_ptr<KvCameraInterface>(created);
    }
    uint32_t id = 0;
    if (grabber.GetDevice()->ReadRegister(KvDeviceReg::CAMERA_ID, &id) != KvCode::OK || id == 0) {
        KvToolFail("The device names no camera: give --type KIND");
        return nullptr;
    }
    const KvCameraID cameraId =
        KvCameraRegistry::GetCameraID(static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id));
    if (registry.FindCamera(cameraId) != KvCode::OK ||
        registry.CreateCamera(&created, &grabber) != KvCode::OK) {
        FailWithKinds(registry, registry);
        return nullptr;
    }
    std::unique_ptr<KvCameraInterface> camera(created);
    KvString answered;
    camera->GetParameter(KvCameraParam::CAMERA_NAME, answered);
    kind = KindOfAnsweredName(registry, answered.str());
    if (kind.empty()) {
        KvToolFail("No camera kind fits the name the camera answered (\"" + answered.str() +
                   "\"): give --type KIND");
        return nullptr;
    }
    if (kind == registry.GetName().str()) {
        return camera;
    }
    camera.reset();
    if (registry.CreateCamera(KvString(kind.c_str()), created, &grabber) != KvCode::OK) {
        FailWithKinds(registry, registry);
        return nullptr;
    }
    return std::unique_ptr<KvCameraInterface>(created);
}

}  // namespace

int KvToolGrabCamera(const KvToolArgs& args, const KvToolGrabOptions& options) {
    KvConfig config;
    FillKvToolConfig(args.m_sAddress, true, config);
    KvGrabber grabber;
    if (grabber.Connect(config) != KvCode::OK) {
        return KvToolFail(grabber);
    }
    KvCameraRegistry registry;
    std::string kind = options.m_sType;
    std::unique_ptr<KvCameraInterface> camera = CreateCamera(registry, grabber, kind);
    if (!camera) {
        return 1;
    }
    for (const auto& [name, value] : options.m_Settings) {
        if (camera->SetParameter(KvString(name.c_str()), KvString(value.c_str())) != KvCode::OK) {
            return KvToolFail("Cannot set " + name + ": " + camera->GetInfoString().str());
        }
    }
    if (!options.m_Settings.empty() && camera->UpdateToCamera(true) != KvCode::OK) {
        return KvToolFail("The camera did not take the settings: " + camera->GetInfoString().str());
    }

    KvImageBuffer buffer(1, 1, KvPixelID::GRAY8, QUEUE_SIZE, KvBufferQueue::DROP_OLDEST);
    if (!SetupQueue(*camera, buffer)) {
        return 1;
    }
    if (camera->StartGrabbing(0, &buffer) != KvCode::OK) {
        return KvToolFail(*camera);
    }
    KvToolFrameSaver saver(options);
    uint32_t saved = 0, received = 0;
    uint64_t bytes = 0;
    uint32_t width = 0, height = 0, pixelFormat = 0;
    Clock::time_point first, last;
    int status = 0;
    for (uint32_t i = 0; i < options.m_nCount; ++i) {
        KvReadSlot slot;
        if (buffer.GetNextFilledBuffer(slot, IMAGE_WAIT_MS) != KvCode::OK) {
            status = KvToolFail("No image within " + std::to_string(IMAGE_WAIT_MS / 1000) + " s");
            break;
        }
        last = Clock::now();
        if (received++ == 0) {
            first = last;
        }
        bytes += slot.m_Info.GetImageSize();
        width = slot.m_Info.GetWidth();
        height = slot.m_Info.GetHeight();
        pixelFormat = static_cast<uint32_t>(slot.m_Info.GetPixelType());
        std::string error;
        const bool written =
            saver.Save(slot.m_pData, slot.m_Info.GetImageSize(), slot.m_Info.GetImageID(),
                       slot.m_Info.GetTimestamp(), FrameFormatOf(*camera, slot.m_Info),
                       camera->GetPerformanceMonitor()->GetFrameRate(), error);
        buffer.ReleaseBuffer(slot.m_nSlot);
        if (!written) {
            std::cerr << "kvtool: cannot save image " << slot.m_Info.GetImageID() << ": " << error
                      << "\n";
            status = 1;
            break;
        }
        ++saved;
    }
    saver.Finish();
    // Counted before the stop, whose cancelled receive is no image of the camera.
    const KvPerfMonitor& monitor = *camera->GetPerformanceMonitor();
    const uint64_t bad = monitor.GetBadImageCount();
    const uint64_t dropped = buffer.GetDroppedCount();
    if (camera->StopGrabbing(0) != KvCode::OK) {
        std::cerr << "kvtool: " << camera->GetInfoString().str() << "\n";
    }
    if (bad > 0) {
        status = 1;
    }
    const double seconds = std::chrono::duration<double>(last - first).count();
    const double bandwidth =
        received > 1 && seconds > 0 ? bytes * (received - 1.0) / received / seconds / 1e6 : 0;
    KvString answered;
    camera->GetParameter(KvCameraParam::CAMERA_NAME, answered);
    std::printf("Camera: %s (it answers \"%s\")\n", kind.c_str(), answered.c_str_ascii());
    std::printf("Images: %u received, %llu bad, %llu dropped by the queue, %u saved in %s\n",
                received, static_cast<unsigned long long>(bad),
                static_cast<unsigned long long>(dropped), saved, options.m_sOutput.c_str());
    std::printf(
        "Frame rate: %.2f fps (average %.2f fps)  Bandwidth: %.2f MB/s  (%ux%u, pixel format "
        "0x%08X)\n",
        monitor.GetFrameRate(), monitor.GetAverageRate(), bandwidth, width, height, pixelFormat);
    KvToolPrintPacketStatistics(*grabber.GetDevice(), KvChannel(0));
    camera.reset();
    grabber.Disconnect();
    return status;
}

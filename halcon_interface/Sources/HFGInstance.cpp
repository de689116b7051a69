// Opening a frame grabber: the device entry, the grabber's connection, the
// camera from the registry; and closing it again.
#include "HFGInstance.h"

#include "HFGDebugOutput.h"
#include "KvCameraInterface.h"
#include "KvCameraRegistry.h"
#include "KvConfig.h"
#include "KvConfigBackwardCompatibility.h"
#include "KvImageBuffer.h"
#include "KvPixelConverter.h"

namespace {

// Fallback wait for an image: Open stores it in m_nImageWaitMs before asking the configuration for
// REQUEST_TIMEOUT, so a configuration without that parameter still leaves a set value.
constexpr uint32_t DEFAULT_REQUEST_TIMEOUT_MS = 5000;

}  // namespace

HFGInstance::HFGInstance(KvConfig* config, const KvString& device, uint16_t bufferCount)
    : m_pConfig(config), m_sDevice(device), m_nBufferCount(bufferCount ? bufferCount : 1) {
    for (uint16_t i = 0; i < m_nBufferCount; ++i) {
        m_ImageBuffers.push_back(std::make_unique<KvImageBuffer>(1, 1, 0x10001));
    }
}

// The camera is stopped in three steps while it still exists: grabbing first, then continuous mode
// if SetContinuous turned it on, then any grab still armed on a connected grabber.
HFGInstance::~HFGInstance() {
    if (m_pCamera) {
        if (m_pCamera->IsGrabbing(0)) {
            m_pCamera->StopGrabbing(0);
        }
        if (m_bContinuous) {
            m_pCamera->StopContinuous(0);
        }
        // A grab started ahead of time still has a receive armed into one of
        // the buffers: it ends before the buffers go.
        if (m_Grabber.IsConnected()) {
            m_pCamera->AbortGrab(0);
        }
    }
    // The camera goes before the image buffers, so nothing it drives can still write into them
    // once they are freed.
    m_pCamera.reset();
    m_ImageBuffers.clear();
    m_pConversionBuffer.reset();
    m_pConverter.reset();
}

// Each step returns its failure at once and skips the rest: locate the device in the
// configuration, read the wait, connect the grabber, find the camera type, create the camera on
// the grabber.
KvResult HFGInstance::Open(const FGInstance& request) {
    KvResult result = FindDeviceByName(*m_pConfig, m_sDevice.c_str_ascii());
    if (result != KvCode::OK) {
        HFGDebugOutput("HFGInstance::Open - KvConfig::FindDeviceByName failed\n");
        return result;
    }
    KvString mac, ip;
    // True only when both addresses are read and neither is empty; it picks the second argument of
    // Connect.
    const bool addressed = m_pConfig->GetParameter(KvConfigParam::MAC_ADDRESS, mac) == KvCode::OK &&
                           m_pConfig->GetParameter(KvConfigParam::IP_ADDRESS, ip) == KvCode::OK &&
                           !mac.IsEmpty() && !ip.IsEmpty();
    m_nImageWaitMs = DEFAULT_REQUEST_TIMEOUT_MS;
    m_pConfig->GetParameter(KvConfigParam::REQUEST_TIMEOUT, m_nImageWaitMs);

    result = m_Grabber.Connect(*m_pConfig, addressed ? 2 : 0);
    if (result != KvCode::OK) {
        HFGDebugOutput("HFGInstance::Open - KvGrabber::Connect failed\n");
        return result;
    }
    KvCameraRegistry registry;
    result = registry.FindCamera(KvString(request.m_Open.m_sCameraType));
    if (result != KvCode::OK) {
        HFGDebugOutput("HFGInstance::Open - KvCameraRegistry failed\n");
        return result;
    }
    KvCameraInterface* camera = nullptr;
    result = registry.CreateCamera(&camera, &m_Grabber);
    // Taken into m_pCamera even when CreateCamera fails, so any camera it produced is still owned
    // and freed.
    m_pCamera.reset(camera);
    return result;
}

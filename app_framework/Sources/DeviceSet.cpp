/*
 * Wraps either a camera interface with its grabber, or a GigE Vision device, behind one interface.
 * Every forwarding method uses the camera when one is held and the GigE device otherwise, so one
 * of the two must be set. Channels arrive as plain numbers and are wrapped in KvChannel for the
 * GigE device.
 */
#include "DeviceSet.h"

#include "KvCameraInterface.h"
#include "KvChannel.h"
#include "KvDevice.h"
#include "KvGigEVisionDevice.h"
#include "KvGrabber.h"
#include "KvImageBuffer.h"

DeviceSet::DeviceSet(std::unique_ptr<KvCameraInterface> camera, std::unique_ptr<KvGrabber> grabber)
    : m_pGrabber(std::move(grabber)), m_pCamera(std::move(camera)) {}

DeviceSet::DeviceSet(std::unique_ptr<KvGigEVisionDevice> device)
    : m_pGevDevice(std::move(device)) {}

// Releases the camera before the grabber, and both before the GigE device, in this order whatever
// the order of the members' declarations.
DeviceSet::~DeviceSet() {
    m_pCamera.reset();
    m_pGrabber.reset();
    m_pGevDevice.reset();
}

// The repository behind the info string and XML saving and loading: the camera, else the GigE
// device.
KvPersistentRepository& DeviceSet::Object() const {
    if (m_pCamera) {
        return *m_pCamera;
    }
    return *m_pGevDevice;
}

KvString DeviceSet::GetInfoString() const {
    return Object().GetInfoString();
}

KvDevice* DeviceSet::GetDevice() const {
    return m_pCamera ? m_pCamera->GetDevice() : &m_pGevDevice->GetDevice();
}

uint32_t DeviceSet::GetChannelCount() const {
    KvDevice* device = GetDevice();
    int64_t count = 0;
    // Returns 0 rather than an error for a missing or unconnected device, a failed read or a
    // negative count, so callers can loop over the result directly.
    if (!device || !device->IsConnected() ||
        device->GetParameter(KvDeviceParam::DATA_CHANNELS, count) != KvCode::OK || count < 0) {
        return 0;
    }
    return static_cast<uint32_t>(count);
}

bool DeviceSet::IsGrabbing(uint32_t channel) const {
    return m_pCamera ? m_pCamera->IsGrabbing(channel)
                     : m_pGevDevice->IsGrabbing(KvChannel(channel));
}

KvResult DeviceSet::StartGrabbing(uint32_t channel, KvImageBuffer& buffer, uint32_t flags) {
    return m_pCamera ? m_pCamera->StartGrabbing(channel, &buffer, flags)
                     : m_pGevDevice->StartGrabbing(KvChannel(channel), buffer, flags);
}

KvResult DeviceSet::StopGrabbing(uint32_t channel) {
    return m_pCamera ? m_pCamera->StopGrabbing(channel)
                     : m_pGevDevice->StopGrabbing(KvChannel(channel));
}

// The camera's setup takes no channel; the GigE device gets the channel narrowed to 16 bits.
KvResult DeviceSet::SetupBuffer(KvImageBuffer& buffer, uint32_t channel) {
    return m_pCamera ? m_pCamera->SetupBuffer(&buffer)
                     : m_pGevDevice->SetupBuffer(buffer, static_cast<uint16_t>(channel));
}

KvResult DeviceSet::Grab(uint32_t channel, KvUserBuffer& buffer, uint32_t flags) {
    return m_pCamera ? m_pCamera->Grab(channel, buffer, flags)
                     : m_pGevDevice->Grab(KvChannel(channel), buffer, flags);
}

KvResult DeviceSet::UpdateToCamera(bool flag) {
    return m_pCamera ? m_pCamera->UpdateToCamera(flag) : m_pGevDevice->UpdateToCamera(flag);
}

KvResult DeviceSet::ShowDialog(void* parent) {
    return m_pCamera ? m_pCamera->ShowDialog(parent) : m_pGevDevice->ShowDialog(parent);
}

KvResult DeviceSet::ResetCamera() {
    return m_pCamera ? m_pCamera->ResetCamera() : m_pGevDevice->ResetCamera();
}

KvRGBFilter* DeviceSet::GetRGBFilter() {
    return m_pCamera ? m_pCamera->GetRGBFilter() : &m_pGevDevice->GetRGBFilter();
}

KvResult DeviceSet::SaveToXML(KvXMLDocument& doc) const {
    return Object().SaveToXML(doc);
}

KvResult DeviceSet::LoadFromXML(KvXMLDocument& doc) {
    return Object().LoadFromXML(doc);
}

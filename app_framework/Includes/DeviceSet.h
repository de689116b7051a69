#pragma once
// The one device object of a connection: a camera created through the camera
// registry on a grabber the application owns, or a GigE Vision device.
// Exactly one of camera and gevDevice is set; every operation asks the camera
// when there is one, else the GigE Vision device.

#include <cstdint>
#include <memory>

#include "KvErrorInterface.h"

class KvCameraInterface;
class KvDevice;
class KvGigEVisionDevice;
class KvGrabber;
class KvImageBuffer;
class KvPerfMonitor;
class KvPersistentRepository;
class KvRGBFilter;
class KvXMLDocument;

class DeviceSet {
public:
    // The camera and the grabber it was created on.
    DeviceSet(std::unique_ptr<KvCameraInterface> camera, std::unique_ptr<KvGrabber> grabber);
    explicit DeviceSet(std::unique_ptr<KvGigEVisionDevice> device);
    // The camera goes before its grabber.
    ~DeviceSet();
    DeviceSet(const DeviceSet&) = delete;
    DeviceSet& operator=(const DeviceSet&) = delete;

    KvCameraInterface* camera() const { return m_pCamera.get(); }
    KvGigEVisionDevice* gevDevice() const { return m_pGevDevice.get(); }
    KvGrabber* GetGrabber() const { return m_pGrabber.get(); }

    // The object's parameters, XML persistence and error record.
    KvPersistentRepository& Object() const;
    KvString GetInfoString() const;
    // The network device behind the object.
    KvDevice* GetDevice() const;
    // Device parameter 26; 0 while the device is not connected.
    uint32_t GetChannelCount() const;

    bool IsGrabbing(uint32_t channel) const;
    KvResult StartGrabbing(uint32_t channel, KvImageBuffer& buffer, uint32_t flags);
    KvResult StopGrabbing(uint32_t channel);
    KvResult SetupBuffer(KvImageBuffer& buffer, uint32_t channel);
    KvResult UpdateToCamera(bool flag);
    KvResult ShowDialog(void* parent);
    KvResult ResetCamera();
    // The rates and image counts of a channel's grab.
    KvPerfMonitor* GetPerformanceMonitor(uint32_t channel) const;
    KvRGBFilter* GetRGBFilter();
    KvResult SaveToXML(KvXMLDocument& doc) const;
    KvResult LoadFromXML(KvXMLDocument& doc);

private:
    std::unique_ptr<KvGrabber> m_pGrabber;  // declared first: deleted after the camera
    std::unique_ptr<KvCameraInterface> m_pCamera;
    std::unique_ptr<KvGigEVisionDevice> m_pGevDevice;
};

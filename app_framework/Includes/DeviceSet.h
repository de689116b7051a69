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
class KvUserBuffer;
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
    // One image into a buffer of the caller's own, outside any queue; with the
    // grabber's FLAG_NO_WAIT the buffer's event tells its end. Between
    // StartContinuous and StopContinuous the camera keeps running from one
    // grab to the next (the camera is started by the first grab).
    KvResult Grab(uint32_t channel, KvUserBuffer& buffer, uint32_t flags);
    KvResult UpdateToCamera(bool flag);
    KvResult ShowDialog(void* parent);
    KvResult ResetCamera();
    KvRGBFilter* GetRGBFilter();
    KvResult SaveToXML(KvXMLDocument& doc) const;
    KvResult LoadFromXML(KvXMLDocument& doc);

    // ---- acquisition (DeviceSetAcquisition.cpp) ----
    // One image into the queue.
    KvResult Grab(uint32_t channel, KvImageBuffer& buffer, uint32_t flags);
    // Starts count single-frame acquisitions (a camera) or one of count
    // frames (a GigE Vision device); receives nothing.
    KvResult Trigger(uint32_t channel, uint32_t flags, uint32_t count);
    // Continuous mode without a receive: startCamera also starts the camera
    // (for a multicast master whose images others receive).
    KvResult StartContinuous(uint32_t channel, bool startCamera = false, uint32_t flags = 0);
    KvResult StopContinuous(uint32_t channel);
    KvResult StartRecording(uint32_t channel);
    KvResult StopRecording(uint32_t channel);
    bool IsRecording(uint32_t channel) const;
    // The statistics of the channel's images: rates and image counts.
    KvPerfMonitor* GetPerformanceMonitor(uint32_t channel) const;
    // The acquisition's error record: the grabber's (a camera's grabs record
    // theirs on the camera when the grabber holds none) or the GigE Vision
    // device's; 0 when it holds none.
    KvResult GetAcquisitionError(KvErrorInfo& info) const;

    // The pixel type of the frames (a toolkit identifier; 0 when unknown)
    // and the conversion flags of the camera or device.
    uint64_t GetPixelType() const;
    uint32_t GetConversionFlags() const;
    // The colour settings: red, green, blue gains and offsets.
    KvResult GetColour(double gains[3], uint32_t offsets[3]) const;
    KvResult SetColour(const double gains[3], const uint32_t offsets[3]);
    // The grab options "keep partial images" and "do not request lost
    // packets": the grabber's (committed at once, so the next image follows
    // them) or the GigE Vision device's.
    enum class GrabOption { KeepPartialImages, NoResend };
    bool GetGrabOption(GrabOption option) const;
    bool IsGrabOptionReadOnly(GrabOption option) const;
    KvResult SetGrabOption(GrabOption option, bool on);

private:
    std::unique_ptr<KvGrabber> m_pGrabber;  // declared first: deleted after the camera
    std::unique_ptr<KvCameraInterface> m_pCamera;
    std::unique_ptr<KvGigEVisionDevice> m_pGevDevice;
};

#pragma once
// The device object of a camera that speaks GigE Vision and describes its
// features with a GenICam XML file: a toolkit device for the protocol, a
// GenICam node map bound to it through a register port, and its own software
// parameters, saved with the toolkit's XML configurations together with the
// values of the camera's features.
//
// Software parameters (identifier, name, type):
//   0 "Conversion Flags" int64      1-3 "RGB Filter Red/Green/Blue Gain" double
//   4-6 "RGB Filter Red/Green/Blue Offset" int64
//   8 "Bad Image Passthrough" bool  9 "Ignore Missing Packets" bool
//   16 "Maximum Pending Requests" int64
//   7 "GenICam XML Source" text: where the XML comes from, one of
//       Local:name;address;length   (hexadecimal; the form of a device's URLs)
//       http://...                  File:path          Repository:vendor;model
//     empty: the device's first URL, then its second; "interactive": the
//     selection dialog. Read-only while connected.
//   8192-8198 the parts of the source (location, file name, extension,
//     repository vendor and model, address, length), read-only.
//
// Threads: used from the application's thread; the toolkit device's event
// callback touches the node map from the device's thread. The node map has no
// lock of its own.

#include <memory>

#include "GenApi/GenApi.h"
#include "KvPersistentRepository.h"

class KvConfig;
class KvDevice;
class KvRGBFilter;
class KvBufferQueue;
class KvUserBuffer;
class KvResultEvent;
class KvPerfMonitor;
class KvChannel;
struct DriverSharedMemory;
struct DataReceiverSetting;
struct KvGigEVisionDeviceImpl;

// The device's dialogs, provided by the programs' user interface and asked
// for through the toolkit's dialog hook (KvDialogHook.h); the request's object
// is the KvGigEVisionDevice.
// The configuration sheet of ShowDialog; parent: the parent window.
inline constexpr const char* KV_DIALOG_GIGE_SHEET = "GigEVisionSheet";
// The choice of the GenICam XML behind the source "interactive"; it sets the
// chosen source on the device. No parent.
inline constexpr const char* KV_DIALOG_GENICAM_XML = "GenICamXMLDlg";

namespace KvGigEVisionParam {
inline constexpr uint32_t CONVERSION_FLAGS = 0;
inline constexpr uint32_t RED_GAIN = 1;
inline constexpr uint32_t GREEN_GAIN = 2;
inline constexpr uint32_t BLUE_GAIN = 3;
inline constexpr uint32_t RED_OFFSET = 4;
inline constexpr uint32_t GREEN_OFFSET = 5;
inline constexpr uint32_t BLUE_OFFSET = 6;
inline constexpr uint32_t XML_SOURCE = 7;
inline constexpr uint32_t BAD_IMAGE_PASSTHROUGH = 8;
inline constexpr uint32_t IGNORE_MISSING_PACKETS = 9;
inline constexpr uint32_t MAX_PENDING_REQUESTS = 16;
inline constexpr uint32_t XML_LOCATION = 8192;
inline constexpr uint32_t XML_FILENAME = 8193;
inline constexpr uint32_t XML_EXTENSION = 8194;
inline constexpr uint32_t XML_VENDOR = 8195;
inline constexpr uint32_t XML_MODEL = 8196;
inline constexpr uint32_t XML_ADDRESS = 8197;
inline constexpr uint32_t XML_LENGTH = 8198;
}  // namespace KvGigEVisionParam

class KvGigEVisionDevice : public KvPersistentRepository {
public:
    KvGigEVisionDevice();
    ~KvGigEVisionDevice() override;

    // Whether the node-map library can be loaded. A failure is tried again
    // on the next call; a success is remembered.
    static bool IsAvailable();

    KvResult SaveToXML(KvXMLDocument& doc) const override;
    KvResult LoadFromXML(KvXMLDocument& doc) override;

    virtual KvResult Connect(const KvConfig& config, unsigned long flags);
    virtual KvResult Disconnect();
    virtual KvDevice& GetDevice() const;
    // The configuration sheet, through the program's dialog hook: 0 when it
    // ended with OK, 1 otherwise, 26 when no program installed a hook.
    virtual KvResult ShowDialog(void* parent);
    virtual KvResult UpdateToCamera(bool all) const;
    virtual KvResult ResetCamera();
    virtual unsigned long GetPixelConversionFlags() const;
    // ---- image acquisition (channel: identifier below the device's channel
    // count). Grab flags: KvGrabFlag in GrabbingThread.h. ----
    // Sizes the queue's buffers for the camera's Width, Height and PixelFormat
    // (a KvImageBuffer takes the format itself) and puts the format's Bayer
    // flag into "Conversion Flags"; channel is ignored.
    virtual KvResult SetupBuffer(KvBufferQueue& queue, uint16_t channel);
    virtual KvRGBFilter& GetRGBFilter() const;
    // One image into buffer; starts the camera (SingleFrame, or Continuous on
    // a continuous channel) unless it already runs for the channel. Without
    // an event the call waits even with NO_WAIT.
    virtual KvResult Grab(const KvChannel& channel, void* buffer, uint32_t size,
                          KvResultEvent* event, DriverSharedMemory* info, unsigned long flags,
                          DataReceiverSetting* setting);
    virtual KvResult Grab(const KvChannel& channel, KvUserBuffer& buffer, unsigned long flags);
    virtual KvResult Grab(const KvChannel& channel, KvBufferQueue& queue, unsigned long flags);
    virtual KvResult AbortGrab(const KvChannel& channel);
    // Continuous grabbing into the queue by the channel's worker thread; the
    // answer is the first grab's. The queue must outlive StopGrabbing.
    virtual KvResult StartGrabbing(const KvChannel& channel, KvBufferQueue& queue,
                                   unsigned long flags);
    virtual KvResult StopGrabbing(const KvChannel& channel);
    virtual bool IsGrabbing(const KvChannel& channel) const;
    virtual KvResult StartContinuous(const KvChannel& channel, bool startCamera, uint32_t unused);
    virtual KvResult StopContinuous(const KvChannel& channel);
    // Starts a single- or multi-frame acquisition of quantity (1 to 255)
    // frames; arms no receive.
    virtual KvResult Trigger(const KvChannel& channel, unsigned long flags, unsigned char quantity);
    virtual KvResult StartRecording(const KvChannel& channel, uint32_t unused);
    virtual KvResult StopRecording(const KvChannel& channel);
    virtual bool IsRecording(const KvChannel& channel) const;
    // An invalid channel gets one spare monitor, the same on every call.
    virtual KvPerfMonitor& GetPerformanceMonitor(const KvChannel& channel) const;

    // 28 "GenICam is not available!" when the node map could not be loaded.
    KvResult GetNodeMap(GenApi::CNodeMapRef** map);
    KvResult GetNodeMap(const GenApi::CNodeMapRef** map) const;
    // The repository type of a node: 1 integer, 2 float, 3 boolean, 0 string,
    // 4 enumeration, 14 any other node or a name the map does not have; 13
    // without GenICam.
    uint32_t GetNodeType(const KvString& name);
    // One feature by name, as the node map writes it as text (an enumeration
    // by its entry's name). SetFeature verifies the value and executes a
    // command, whatever the text. 28 when not connected; without a node map
    // 13 (GetFeature) or 28 (SetFeature); 25 for a name the camera's file
    // lacks; 18 for a node without a value (a category); 17 with the node
    // map's own text when it fails, a register the camera refuses included.
    KvResult GetFeature(const KvString& name, KvString& value);
    KvResult SetFeature(const KvString& name, const KvString& value);
    // The camera's AcquisitionMode value for a mode name ("Continuous",
    // "SingleFrame", ...; entry names without "EnumEntry_AcquisitionMode_"),
    // as found at Connect; 18 when the camera does not offer it.
    KvResult GetAcquisitionModeValue(const KvString& mode, int64_t& value);
    // Writes the XML file as the current source serves it (packed or not).
    KvResult SaveGenICamXML(const KvString& path);

protected:
    KvResult OnParameterSet(uint32_t index, uint32_t id, const KvString& name, bool bCheckOnly,
                            const KvString& textValue, int64_t intValue, double realValue) override;

private:
    friend struct KvGigEVisionDeviceImpl;
    void AddSoftwareParameters();

    std::unique_ptr<KvGigEVisionDeviceImpl> m_pImpl;
};

#pragma once
// The inside of a KvGigEVisionDevice: the toolkit device, the node map and
// its port, the nodes the device works with, and the XML retrieval.

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "GenApi/GenApi.h"
#include "KvDevice.h"
#include "KvGigEVisionChannel.h"
#include "KvGigEVisionDevice.h"
#include "KvGigEVisionPort.h"
#include "KvPerfMonitor.h"
#include "KvRGBFilter.h"

class KvImageBuffer;

// Source name of every error the device records.
inline constexpr const char* KV_GEV_SOURCE = "KvGigEVisionDevice";
inline constexpr const char* KV_GENICAM_UNAVAILABLE_TEXT = "GenICam is not available!";
inline constexpr const char* KV_NOT_CONNECTED_TEXT = "Device is not connected!";
inline constexpr const char* KV_TRIGGER_FAILED_TEXT = "Could not trigger the device!";

struct KvGigEVisionDeviceImpl : public KvObject {
    explicit KvGigEVisionDeviceImpl(KvGigEVisionDevice& owner);
    ~KvGigEVisionDeviceImpl() override;

    // Records an error on the owning device and returns its code.
    KvResult Fail(std::string_view message, KvResult code, int line);
    KvResult GenICamUnavailable(KvResult code, int line) {
        return Fail(KV_GENICAM_UNAVAILABLE_TEXT, code, line);
    }

    // The node map reports every failure, a register the camera refuses
    // included, by throwing; nothing it throws may leave the device object.
    // RecordException, called from a catch block only, records the exception
    // being handled and returns its code: a node-map exception gives 17 with
    // message (the node map's own text when null) and the place it was
    // raised, a toolkit error is recorded as it is, anything else is
    // "Unexpected exception", 33.
    KvResult RecordException(const char* message = nullptr);
    // Runs body (which answers a result code) so that an exception becomes
    // the error record instead of leaving the call.
    template <class Body>
    KvResult Guarded(Body&& body, const char* message = nullptr) {
        try {
            return body();
        } catch (...) {
            return RecordException(message);
        }
    }

    // The XML machinery (GenICamXMLSource.cpp, GenICamXMLRetrieval.cpp).
    void ParseXMLSource(const KvString& source);
    KvResult LoadGenICamXML();
    KvResult RetrieveXML(std::string& text, uint32_t& length);
    KvResult RetrieveFromDevice(std::string& text, uint32_t& length);
    KvResult RetrieveFromHttp(std::string& text);
    KvResult RetrieveFromFile(std::string& text);
    KvResult UncompressXML(std::string& text);

    // Binds the node pointers and the acquisition-mode table (Connect, step 8
    // and 9); 25 with the missing node's message. Reading the modes may reach
    // the camera: node-map exceptions pass through.
    KvResult BindNodes();
    // The node of a feature for GetFeature and SetFeature; 28 when not
    // connected, unavailable without a node map, 25 for a name it lacks.
    KvResult FindFeature(const KvString& name, KvResult unavailable, GenApi::INode*& node);
    // Forgets the nodes and deletes the node map and the port.
    void ReleaseGenICam();

    static void OnDeviceEvent(void* context, uint32_t event, uint32_t data);

    // ---- acquisition (KvGigEVisionGrab.cpp, KvGigEVisionContinuous.cpp) ----
    // The channel's state, created on first use; null (and 18 "Invalid
    // channel" recorded) when the identifier is not below the channel count.
    KvGigEVisionChannelState* Channel(const KvChannel& channel);
    bool HasControl() const;
    // The raw grab; countBad: count a failed image as bad here (a queue's
    // grab leaves that to the queue, which counts every completion).
    KvResult RawGrab(const KvChannel& channel, void* buffer, uint32_t size, KvResultEvent* event,
                     DriverSharedMemory* info, uint32_t flags, const DataReceiverSetting* setting,
                     bool countBad);
    // Steps of a grab that starts the camera; GenICam exceptions pass through.
    KvResult StartCameraForGrab(KvGigEVisionChannelState& state, void* buffer, uint32_t size,
                                KvResultEvent* event, DriverSharedMemory* info, uint32_t flags,
                                uint32_t receiveFlags, const DataReceiverSetting* setting);
    uint32_t ReceiveFlags() const;
    DataReceiverSetting DefaultReceiverSetting() const;
    void SendOpeningPacket(const KvChannel& channel);
    void SetDriverContinuous(const KvChannel& channel, bool enable);
    // Arms the port's one-shot flag and executes AcquisitionStart.
    void ExecuteAcquisitionStart(bool continuous);
    // AcquisitionStop (with control) and TLParamsLocked 0; 17 on a GenICam
    // exception.
    KvResult StopDeviceAcquisition();
    KvResult SetMode(const char* mode);
    // Stops the grabbing threads (Disconnect, destruction).
    void StopAllGrabbing();

    KvString GetText(uint32_t id) const;
    int64_t GetInt(uint32_t id) const;
    void SetReadOnly(uint32_t id, bool readOnly);

    KvGigEVisionDevice& m_Owner;
    mutable KvDevice m_Device;
    mutable KvRGBFilter m_RGBFilter{16};
    KvImageBuffer* m_pImageBuffer = nullptr;  // of the last StartGrabbing
    uint32_t m_nGrabFlags = 0;
    bool m_bGenICamAvailable = false;
    std::atomic<bool> m_bPassive{false};
    std::unique_ptr<KvGigEVisionPort> m_pPort;
    std::unique_ptr<GenApi::CNodeMapRef> m_pNodeMap;
    GenApi::CIntegerPtr m_ptrWidth;
    GenApi::CIntegerPtr m_ptrHeight;
    GenApi::CEnumerationPtr m_ptrPixelFormat;
    GenApi::CCommandPtr m_ptrAcquisitionStart;
    GenApi::CCommandPtr m_ptrAcquisitionStop;
    GenApi::CEnumerationPtr m_ptrAcquisitionMode;
    GenApi::CIntegerPtr m_ptrAcquisitionFrameCount;  // may be empty
    GenApi::CIntegerPtr m_ptrTLParamsLocked;         // may be empty
    std::map<KvString, int64_t> m_AcquisitionModes;
    // Per channel identifier; entries stay until the object goes.
    std::mutex m_mChannels;
    std::map<uint32_t, std::unique_ptr<KvGigEVisionChannelState>> m_Channels;
    // Answered for invalid channels, created on first use.
    std::unique_ptr<KvPerfMonitor> m_pSpareMonitor;
    std::mutex m_mSpare;
};

// Reads the device's two XML locations from its bootstrap memory; an empty
// text for a location that cannot be read.
void KvReadGenICamUrls(KvDevice& device, KvString& first, KvString& second);

// Inflates a ZIP archive's first entry or a zlib stream (UncompressXML
// without the device): 0, or 17 with the message in error.
KvResult KvUncompressGenICamXML(std::string& text, std::string& error);

// Fetches an HTTP URL (agent "GenICam", no cached copy, up to 5 redirections
// between HTTP and HTTPS, status 200 and the whole announced body required,
// at most 256 MB, within the time-out). On failure, problem says why, in the
// text the user reads.
bool KvHttpGet(const std::string& url, std::string& body, std::string& problem,
               long timeoutSeconds = 60);

#pragma once
// HFGInstance: one open frame grabber of the interface hFGRD7040CL, through
// which image-processing programs grab from a Kovra camera. It connects a
// grabber to its device entry of the interface's configuration, creates the
// camera the open request names through the camera registry, sets it up for
// the request's colour space and bit depth, grabs synchronously or ahead of
// time, hands frames over as the host's images and maps the host's parameter
// names onto the camera, the grabber and the device's I/O blocks.
//
// The host reaches it only through the callbacks FGInit stores in the class
// record (HFGInterface.cpp); its private pointer in the host's FGInstance is
// this object.

#include <cstdint>
#include <memory>
#include <vector>

#include "HFrameGrabber.h"
#include "KvGrabber.h"
#include "KvString.h"

class KvCameraInterface;
class KvConfig;
class KvImageBuffer;
class KvPixelConverter;
struct KvReadSlot;

class HFGInstance {
public:
    // The configuration is the interface's, shared by every instance.
    HFGInstance(KvConfig* config, const KvString& device, uint16_t bufferCount);
    // Stops grabbing, ends a grab still armed, deletes camera and buffers.
    virtual ~HFGInstance();
    HFGInstance(const HFGInstance&) = delete;
    HFGInstance& operator=(const HFGInstance&) = delete;

    // Connects the grabber to the device entry and creates the camera the
    // request names; the failing call's code.
    KvResult Open(const FGInstance& request);
    // Loads the camera's settings from the configuration file and sets up
    // pixel type, buffers and conversion for the request's colour space;
    // nothing while no setting asks for it.
    KvResult SetupCamera(FGInstance& request);

    // Parameters by the host's names (HFGSetParam.cpp, HFGGetParam.cpp):
    // toolkit codes; a set also tells the host's error number to report.
    // A set of camera_pattern or image_flip writes what it read into value.
    KvResult SetParam(FGInstance& request, const KvString& name, Hcpar& value, HError& hostError);
    KvResult GetParam(FGInstance& request, const KvString& name, Hcpar& value, int32_t& count);

    // Grabbing (HFGGrab.cpp). maxDelay in ms as the host gives it.
    void SetMaxDelay(double maxDelay);
    void StartGrab();
    // The next image: a fresh grab, or the one started ahead of time while
    // it is young enough. H_OK or the host's error number.
    HError GrabFrame(HProc proc, FGInstance& request, Himage* images, int32_t& count);
    void DropPendingGrab() { m_bGrabPending = false; }

    // The camera's parameter names, for the host's parameter query.
    void AppendCameraParameterNames(std::vector<KvString>& names) const;

private:
    struct SetCall;
    using Setter = KvResult (HFGInstance::*)(SetCall&);
    struct SetRule;
    static const SetRule* FindSetRule(const KvString& name);

    // Parameter rules (HFGSetParam.cpp, HFGExtensions.cpp).
    KvResult SetByName(SetCall& call);
    KvResult SetPulseGenGet(SetCall& call);
    KvResult SetPulseGenSet(SetCall& call);
    KvResult SetPulseGenField(SetCall& call);
    KvResult SetGpioConfigurationGet(SetCall& call);
    KvResult SetGpioConfigurationSet(SetCall& call);
    KvResult SetGpioConfigInput(SetCall& call);
    KvResult SetGpioFunctionSelectGet(SetCall& call);
    KvResult SetGpioFunctionSelectSet(SetCall& call);
    KvResult SetGpioFunctionSelect(SetCall& call);
    KvResult SetGpioLookUpTable(SetCall& call);
    KvResult SetGrabberFlag(SetCall& call);
    KvResult SetCameraInteger(SetCall& call);
    KvResult SetGrabberWord(SetCall& call);
    KvResult SetColorSpace(SetCall& call);
    KvResult SetExternalTrigger(SetCall& call);
    KvResult SetExternalTriggerType(SetCall& call);
    KvResult SetFrameRate(SetCall& call);
    KvResult SetChannelIndex(SetCall& call);
    KvResult SetChannelValue(SetCall& call);
    KvResult ReadInsteadOfSet(SetCall& call);
    KvResult SetContinuous(SetCall& call);
    KvResult SetUpdateToCamera(SetCall& call);
    KvResult SetVolatile(SetCall& call);

    // Reads (HFGGetParam.cpp).
    KvResult GetByName(const KvString& name, Hcpar& value);
    KvResult GetFromWhereSetPutIt(FGInstance& request, const KvString& name, Hcpar& value);
    KvResult GetTableName(const KvString& name, Hcpar& value, bool& handled);
    KvResult ReadCameraText(uint32_t id, KvString& storage, Hcpar& value);

    // The device's I/O blocks (HFGExtensions.cpp).
    KvResult CountPulseGenerators(uint32_t& count);
    KvResult ReadPulseGenerator(uint32_t index);
    KvResult WritePulseGenerator(uint32_t index);
    KvResult ReadGpioBytes(uint32_t extension, uint8_t* bytes, uint32_t count);
    KvResult WriteGpioFunctions();
    KvResult WriteGpioConfiguration();
    KvResult ReadGpioProgram(KvString& program);

    // Grabbing and conversion (HFGGrab.cpp, HFGImages.cpp).
    void StartNextGrab(uint32_t flags);
    KvResult TakeImage(KvReadSlot& slot);
    void EndPendingGrab();
    // 0, 17 when the host cannot make an image, or the failing call's code.
    KvResult ConvertToImages(HProc proc, FGInstance& request, KvImageBuffer& buffer,
                             const KvReadSlot& slot, Himage* images, int32_t& count);
    KvResult ConvertColour(const KvReadSlot& slot, uint32_t width, uint32_t height);
    void Deinterlace(const KvReadSlot& slot, uint32_t height, size_t lineBytes);

    // Start of the grab started ahead of time (the time of _ftime64).
    int64_t m_nGrabStartSeconds = 0;
    uint16_t m_nGrabStartMilliseconds = 0;
    uint32_t m_nMaxDelay = 0;  // ms an asynchronous grab may be old
    bool m_bGrabPending = false;
    bool m_bVolatile = true;  // images point into the interface's buffers
    KvConfig* m_pConfig;
    KvString m_sDevice;
    uint16_t m_nBufferCount;
    uint16_t m_nCurrentBuffer = 0;
    std::vector<std::unique_ptr<KvImageBuffer>> m_ImageBuffers;
    KvGrabber m_Grabber;
    int32_t m_nMonoImageKind = HIMAGE_BYTE;
    std::unique_ptr<KvCameraInterface> m_pCamera;
    bool m_bContinuous = false;
    bool m_bReconfigure = false;
    std::unique_ptr<uint8_t[]> m_pConversionBuffer;
    uint32_t m_nConversionBufferSize = 0;
    uint16_t m_nPulseGenIndex = 0;
    uint16_t m_nPulseGenDelay = 4096;
    uint16_t m_nPulseGenWidth = 1024;
    uint8_t m_nPulseGenGranularity = 0;
    bool m_bPulseGenPeriodic = false;
    bool m_bPulseGenLevelTriggered = false;
    uint8_t m_GpioConfig[8] = {};
    uint8_t m_GpioFunction[4] = {};
    uint16_t m_nGainIndex = 1;
    uint16_t m_nOffsetIndex = 1;
    KvString m_sCameraVendor;
    KvString m_sCameraModel;
    KvString m_sCameraProductId;
    KvString m_sCameraSerialNumber;
    std::unique_ptr<KvPixelConverter> m_pConverter;

    // How long a grab waits for its image: the device entry's request
    // time-out, read at open.
    uint32_t m_nImageWaitMs = 0;
    // Texts handed to the host by reads that have no field of their own.
    KvString m_sReadText;
    KvString m_sRequestText;
};

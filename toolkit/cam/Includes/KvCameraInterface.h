#pragma once
// The base of every camera: a persistent parameter repository bound to a
// grabber (which owns the device) and to the camera's limits record. Camera
// modules derive from it (usually through KvCameraLink) and are created by the
// camera registry.
//
// Base parameters, registered first so that index and identifier are equal
// (a derived class's own parameters follow from identifier 41 on):
//    0 "Width", 1 "Height"                       integer, pixels of a frame
//    2 "Horizontal Offset", 3 "Vertical Offset"  integer, window start
//    4 "Horizontal Decimation", 5 "Vertical Decimation"  integer >= 1
//    6 "Horizontal Increment", 7 "Vertical Increment"    integer >= 1, the
//      step in which width and offsets move
//    8 "Horizontal Binning", 9 "Vertical Binning"        integer >= 1
//   10 "Pixel Type"        integer, pixel-type identifier of frames
//   11 "Taps"              integer 1..8
//   12 "Data Channels"     integer >= 1: channels the camera sends images on
//   13 "Camera Trigger Mode" integer 0..4: 0 free running with a programmable
//                          trigger, 1 free running with an edge or level
//                          trigger, 2 level-controlled, 3 programmable,
//                          4 edge-controlled
//   14 "Exposure Time"     integer, microseconds
//   15 "Frame Rate"        real, frames per second
//   16 "Digital Shift", 17 "Camera Pattern", 18 "Image Flip", 19 "Black Level"
//   20 "Vendor", 21 "Camera Name", 22 "Product Identifier", 23 "Serial Number",
//   24 "Firmware Version"  texts, read-only (the module writes them with
//                          read-only checking off)
//   25 "Serial Console"    bool: the camera is configured over the device's
//                          serial console
//   26 "Gain Channels", 27 "Offset Channels"  integer counts
//   28 "Trigger Source", 29 "Trigger Delay", 30 "Strobe Mode", 31 "Strobe Delay"
//   32 "Bayer Pattern"     integer: the mosaic's first colours (the Bayer
//                          conversion flags 0x10, 0x20, 0x40, 0x80; 0 none)
//   33 "Automatic Bayer Pattern"  bool: the pattern follows the window offsets
//                          without the module's help; a module that decides the
//                          pattern itself clears it
//   34 "Conversion Flags"  integer, read-only: the flags every conversion and
//                          display of this camera's frames uses
//   35 "Red Gain", 36 "Green Gain", 37 "Blue Gain"        real, 1.0
//   38 "Red Offset", 39 "Green Offset", 40 "Blue Offset"  unsigned 32-bit, 0
//
// Grabbing: images of a data channel (0 up to "Data Channels") into a buffer
// queue sized by SetupBuffer, over the grabber's device: its stream channel
// and its acquisition registers. Grab takes one image (an idle channel starts
// a single-frame acquisition for it; a continuous channel keeps the camera
// running between grabs); StartGrabbing runs a thread that grabs into the
// queue until StopGrabbing; Grab into a KvUserBuffer takes one image into the
// caller's own memory outside any queue (with FLAG_NO_WAIT several may be
// outstanding, each completing through its buffer's event). Grab flags are KvGrabber's; the grabber's
// parameters 20 and 21 decide whether incomplete images are kept and lost
// packets asked for again. StartRecording keeps the frames in the camera's
// memory (the path is not used by cameras that record in their memory); grabs
// with FLAG_GRAB_RECORDING read them out afterwards, oldest first.

#include <cstdint>
#include <memory>
#include <mutex>

#include "KvCameraLimits.h"
#include "KvPerfMonitor.h"
#include "KvPersistentRepository.h"
#include "KvRGBFilter.h"

class KvCameraGrabbing;
class KvDevice;
class KvGrabber;
class KvImageBuffer;
class KvUserBuffer;

// The names a camera's user interface is asked for (KvDialogHook.h). The
// request's object is the KvCameraInterface.
// The sheet of ShowDialog; parent: the parent window.
inline constexpr const char* KV_DIALOG_CAMERA_SHEET = "KvCameraInterface::ShowDialog";
// The base's pages; parent: the sheet (a KvPropertySheet of the toolkit's UI).
inline constexpr const char* KV_DIALOG_CAMERA_PAGES = "KvCameraInterface::AddPropertyPage";
// Apply of one page the base added; parent: the page.
inline constexpr const char* KV_DIALOG_CAMERA_APPLY = "KvCameraInterface::OnApply";

namespace KvCameraParam {
inline constexpr uint32_t WIDTH = 0;
inline constexpr uint32_t HEIGHT = 1;
inline constexpr uint32_t OFFSET_X = 2;
inline constexpr uint32_t OFFSET_Y = 3;
inline constexpr uint32_t DECIMATION_X = 4;
inline constexpr uint32_t DECIMATION_Y = 5;
inline constexpr uint32_t INCREMENT_X = 6;
inline constexpr uint32_t INCREMENT_Y = 7;
inline constexpr uint32_t BINNING_X = 8;
inline constexpr uint32_t BINNING_Y = 9;
inline constexpr uint32_t PIXEL_TYPE = 10;
inline constexpr uint32_t TAPS = 11;
inline constexpr uint32_t DATA_CHANNELS = 12;
inline constexpr uint32_t TRIGGER_MODE = 13;
inline constexpr uint32_t EXPOSURE_TIME = 14;
inline constexpr uint32_t FRAME_RATE = 15;
inline constexpr uint32_t DIGITAL_SHIFT = 16;
inline constexpr uint32_t CAMERA_PATTERN = 17;
inline constexpr uint32_t IMAGE_FLIP = 18;
inline constexpr uint32_t BLACK_LEVEL = 19;
inline constexpr uint32_t VENDOR = 20;
inline constexpr uint32_t CAMERA_NAME = 21;
inline constexpr uint32_t PRODUCT_ID = 22;
inline constexpr uint32_t SERIAL_NUMBER = 23;
inline constexpr uint32_t FIRMWARE_VERSION = 24;
inline constexpr uint32_t SERIAL_CONSOLE = 25;
inline constexpr uint32_t GAIN_CHANNELS = 26;
inline constexpr uint32_t OFFSET_CHANNELS = 27;
inline constexpr uint32_t TRIGGER_SOURCE = 28;
inline constexpr uint32_t TRIGGER_DELAY = 29;
inline constexpr uint32_t STROBE_MODE = 30;
inline constexpr uint32_t STROBE_DELAY = 31;
inline constexpr uint32_t BAYER_PATTERN = 32;
inline constexpr uint32_t AUTOMATIC_BAYER_PATTERN = 33;
inline constexpr uint32_t CONVERSION_FLAGS = 34;
inline constexpr uint32_t RED_GAIN = 35;
inline constexpr uint32_t GREEN_GAIN = 36;
inline constexpr uint32_t BLUE_GAIN = 37;
inline constexpr uint32_t RED_OFFSET = 38;
inline constexpr uint32_t GREEN_OFFSET = 39;
inline constexpr uint32_t BLUE_OFFSET = 40;
inline constexpr uint32_t COUNT = 41;  // the first identifier a derived class gets
}  // namespace KvCameraParam

class KvCameraInterface : public KvPersistentRepository {
public:
    // Neither pointer is owned: the program owns the grabber (and deletes it
    // after the camera), the derived camera owns its limits record.
    KvCameraInterface(KvGrabber* grabber, KvCameraLimits* limits);
    ~KvCameraInterface() override;

    // ---- grabbing (errors in this object's record) ----------------------
    virtual KvResult Grab(uint32_t channel, KvImageBuffer* buffer, uint32_t flags = 0);
    virtual KvResult Grab(uint32_t channel, KvUserBuffer& buffer, uint32_t flags = 0);
    virtual KvResult StartGrabbing(uint32_t channel, KvImageBuffer* buffer, uint32_t flags = 0);
    virtual KvResult StopGrabbing(uint32_t channel);
    virtual KvResult AbortGrab(uint32_t channel);
    virtual bool IsGrabbing(uint32_t channel) const;
    virtual KvResult StartContinuous(uint32_t channel);
    virtual KvResult StopContinuous(uint32_t channel);
    virtual KvResult Trigger(uint32_t channel);
    virtual KvResult StartRecording(uint32_t channel, const KvString& path);
    virtual KvResult StopRecording(uint32_t channel);
    virtual bool IsRecording(uint32_t channel) const;

    // Sizes the buffer queue for this camera's frames (width 0, height 1,
    // pixel type 10); the queue's own code (18, 28) on failure.
    virtual KvResult SetupBuffer(KvImageBuffer* buffer);

    // Applies the parameters to the camera and the grabber: runs
    // InternalUpdate. The flag is passed through (modules use it to tell a
    // full update from a partial one).
    virtual KvResult UpdateToCamera(bool flag);
    // Sends what changed locally to the camera; the base has nothing to send.
    virtual KvResult LocalUpdate(bool flag);

    // The camera's user interface, asked for by name through the toolkit's
    // dialog hook (26 "No interface available" where nobody provides it).
    // Modules with pages of their own override AddPropertyPage and OnApply
    // and ask for their own names.
    // Adds the camera's pages to a sheet (KV_DIALOG_CAMERA_PAGES).
    virtual KvResult AddPropertyPage(void* sheet);
    // Writes what one page of the sheet holds into the camera
    // (KV_DIALOG_CAMERA_APPLY); the caller updates the camera afterwards.
    virtual KvResult OnApply(void* page);
    // The camera's configuration sheet, modal (KV_DIALOG_CAMERA_SHEET): 0 when
    // it ended with OK, 1 when cancelled.
    virtual KvResult ShowDialog(void* parent);

    // Puts the camera back to its power-up state; the base cannot (26).
    virtual KvResult ResetCamera();

    KvGrabber* GetGrabber() const { return m_pGrabber; }
    // The grabber's device; null without a grabber.
    KvDevice* GetDevice() const;
    KvCameraLimits* GetLimits() const { return m_pLimits; }
    // The statistics of channel 0's images.
    KvPerfMonitor* GetPerformanceMonitor() { return &m_PerfMonitor; }
    // The statistics of a data channel's images (channel 0's for a channel
    // the camera does not have).
    KvPerfMonitor* GetPerformanceMonitor(uint32_t channel);
    // The colour filter made of the parameters 35 to 40 as they are now.
    KvRGBFilter* GetRGBFilter();

protected:
    // Hands the frame format to the grabber (grabber parameters 48 pixel type
    // and 11 taps) and commits it there. 28 without a grabber.
    virtual KvResult InternalUpdate(bool flag);

    // Writes a read-only base parameter from the inside (the camera name, the
    // serial number, the conversion flags).
    template <KvParameterValue T>
    KvResult SetReadOnlyParameter(uint32_t id, const T& value) {
        uint32_t attributes = 0;
        GetAttributes(id, attributes);
        SetAttributes(id, attributes & ~KV_ATTRIBUTE_READ_ONLY);
        const KvResult result = SetParameter(id, value);
        SetAttributes(id, attributes);
        return result;
    }

private:
    void RegisterParameters();
    KvResult NotSupported(const char* operation);
    KvResult AskInterface(const char* dialog, void* parent);

    KvGrabber* m_pGrabber;
    KvCameraLimits* m_pLimits;
    KvPerfMonitor m_PerfMonitor;
    // Declared after the monitor: its threads stop before the monitor goes.
    std::unique_ptr<KvCameraGrabbing> m_pGrabbing;
    std::mutex m_mFilter;
    KvRGBFilter m_RGBFilter{16};
};

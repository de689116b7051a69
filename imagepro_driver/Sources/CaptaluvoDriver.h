#pragma once
// The capture driver's one global state: its settings, the camera it opened
// through the toolkit (configuration, grabber, camera, one image buffer),
// the frame it holds for the host, the delivered pixel format, the capture
// window, and the state of a running time lapse and of the live preview.
// Every entry runs on the host's thread.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "IpCaptureDriver.h"
#include "IpImage.h"
#include "IpSurface.h"
#include "KvBufferQueue.h"
#include "KvChannel.h"
#include "KvConfig.h"
#include "KvMessageBox.h"
#include "KvPixelConverter.h"

class KvCameraInterface;
class KvGrabber;
class KvImageBuffer;

// The name the host lists the driver under; also the section of its settings
// in the host's ini file.
inline constexpr const char* CAPTALUVO_NAME = "Quenlo Technologies RD7040-CL(tm)";
inline constexpr const char* CAPTALUVO_CAPTION = "Aluvo RD7040-CL(tm)";

struct CaptaluvoTimeLapse {
    bool m_bRunning = false;
    bool m_bInTick = false;
    KvString m_sPath;
    int32_t m_nRemaining = 0;  // frames still to take
    int32_t m_nNextNumber = 0;
    IpRect m_Region;
    IpTimeLapseProc m_pCallback = nullptr;
    intptr_t m_nUser = 0;
    int32_t m_nMinutes = 0;  // whole minutes of the interval
    int32_t m_nSeconds = 0;  // the seconds beyond them
    int32_t m_nMinutesLeft = 0;
    uint32_t m_nPeriodMs = 0;
    uintptr_t m_nTimerId = 0;  // what setting the timer answered
    int32_t m_nStatus = 0;
};

struct CaptaluvoPreview {
    bool m_bOpen = false;
    int32_t m_nX = 0;
    int32_t m_nY = 0;
    int32_t m_nFactor = 1;
    int32_t m_nWidth = 0;  // reduced
    int32_t m_nHeight = 0;
    std::unique_ptr<IpBitmapInfo> m_pInfo;
    std::vector<uint8_t> m_Bits;  // bottom-up rows padded to four bytes
    IpPalette* m_pPalette = nullptr;
    std::vector<uint8_t> m_Line;  // one delivered line
};

class CaptaluvoDriver {
public:
    CaptaluvoDriver();
    ~CaptaluvoDriver();
    CaptaluvoDriver(const CaptaluvoDriver&) = delete;
    CaptaluvoDriver& operator=(const CaptaluvoDriver&) = delete;

    // ---- the entries (CaptaluvoDriver.cpp and the files named)
    int32_t Open();
    int32_t Close();
    int32_t Control(int32_t code, int32_t value, void* pointer);  // CaptaluvoControl.cpp
    int32_t Snap();                                               // CaptaluvoFrames.cpp
    int32_t GetLine(int32_t line, int32_t width, void* destination);
    int32_t GetImage(int32_t image);
    int32_t ClearScreen();
    int32_t Add(int32_t count, int32_t divisor, IpProgressProc progress);  // CaptaluvoAverage.cpp
    int32_t TimeLapse(const char* path, int32_t count, int32_t firstNumber, int32_t interval,
                      const IpRect* region, IpTimeLapseProc callback,
                      intptr_t user);  // CaptaluvoTimeLapse.cpp
    void TimerTick();
    int32_t KillTimeLapse();
    int32_t OpenPreview(int32_t x, int32_t y, int32_t* width,
                        int32_t* height);  // CaptaluvoPreview.cpp
    int32_t PaintPreview(IpSurface* surface);
    int32_t ClosePreview();
    intptr_t DialogProc(void* window, uint32_t message,
                        uintptr_t wParam);  // CaptaluvoConfigDialog.cpp

    // Shows a message box with the driver's caption.
    static int Message(std::string_view text, uint32_t style = KvMB::OK | KvMB::ICONERROR);

private:
    // ---- configuration (CaptaluvoConfigure.cpp)
    // Loads the configuration file, connects and creates the camera; the
    // toolkit's code of what failed (after its message).
    KvResult Configure();
    KvResult CreateNewConfiguration();
    // Configure for the dialog: the open flag follows whether a camera is left.
    KvResult Reconfigure();
    void ReadSettings();
    void WriteSettings();
    void DeleteCamera();

    // ---- frames (CaptaluvoFrames.cpp)
    void ReleaseHeld();
    // Takes the next counted frame unless one is held; false when none came.
    bool TakeFrame();
    // The held frame in the delivered format; null when it cannot be converted.
    const uint8_t* DeliveredFrame();
    void SetupConverter();
    // Bytes of one delivered pixel, rounded up to whole bytes.
    size_t DeliveredPixelSize() const;
    int32_t DeliveredImageType() const;

    // ---- controls (CaptaluvoControl.cpp)
    int32_t SetCaptureRect(const IpRect& rect);
    int32_t Binning(bool query, int16_t* fields);
    int32_t CameraDialog(void* parent);
    int32_t ControlAcquisition(int32_t value);
    void FillCapabilities(IpCapabilityRecord& record) const;
    void StopLive();
    KvResult StartLive();

    // ---- time lapse (CaptaluvoTimeLapse.cpp)
    void TakeTimeLapseFrame();
    int32_t SaveTiff(const KvString& name, const IpRect& region);
    void EndTimeLapse(int32_t status);

    // ---- settings
    KvString m_sIniPath;
    KvString m_sDeviceName{"Default"};
    KvString m_sConfigFile{"Config.xml"};

    // ---- the camera
    KvConfig m_Config;
    std::unique_ptr<KvGrabber> m_pGrabber;
    std::unique_ptr<KvCameraInterface> m_pCamera;
    std::unique_ptr<KvImageBuffer> m_pBuffer;
    KvChannel m_Channel{0};
    bool m_bOpen = false;

    // ---- the frame held for the host
    bool m_bHolding = false;
    KvReadSlot m_Held;
    std::vector<uint8_t> m_Converted;  // the held frame in the delivered format
    bool m_bConverted = false;         // m_Converted holds the held frame
    uint16_t m_nGrabbedFrames = 0;     // grabbed, not yet taken

    // ---- the delivered format
    int64_t m_nCameraPixelType = 0;
    uint16_t m_nBitDepth = 8;
    std::unique_ptr<KvPixelConverter> m_pConverter;
    int32_t m_nEightBitSetting = 0;
    int32_t m_nEightBitMode = 0;

    // ---- the capture window
    uint16_t m_nCaptureWidth = 0;
    uint16_t m_nCaptureHeight = 0;
    uint16_t m_nHorizontalBinning = 1;
    uint16_t m_nVerticalBinning = 1;
    IpRect m_CaptureRect;
    IpRect m_FullFrame;
    bool m_bReconfigure = false;

    CaptaluvoTimeLapse m_TimeLapse;
    CaptaluvoPreview m_Preview;
    void* m_pHostWindow = nullptr;

    // What the dialog found when it opened, restored by Cancel.
    KvString m_sDialogDevice;
    KvString m_sDialogConfigFile;
};

// The one driver of the loaded library.
CaptaluvoDriver& TheCaptaluvoDriver();

#define CAPTALUVO_EXPORT extern "C" __attribute__((visibility("default")))

// The time lapse's timer procedure, an export of its own.
CAPTALUVO_EXPORT void AcqTimerCallBack(void* window, uint32_t message, uintptr_t id, uint32_t time);

#pragma once
// What a camera model can do: its sensor geometry, the limits of its window,
// binning and decimation, its taps, a few capability fields, and the pixel
// formats it offers. A camera module fills one record per camera object; the
// programs read it to size buffers and to build their format lists.
//
// The fields keep the order of the toolkit's record, since programs and
// modules name them by position ("the fourth 32-bit field").

#include <cstdint>
#include <vector>

#include "KvObject.h"
#include "KvResultCodes.h"
#include "KvString.h"

// One pixel format a camera offers: the same identifier may appear once per
// tap count.
struct KvPixelTypeInfo {
    KvString m_sName;
    uint64_t m_nPixelType = 0;
    uint8_t m_nTaps = 1;
};

class KvCameraLimits : public KvObject {
public:
    KvCameraLimits() = default;

    // 32-bit fields.
    uint32_t m_nCameraKind = 0;      // 0 area scan, 1 line scan
    uint32_t m_nMinWidth = 1;        // smallest window width
    uint32_t m_nWidthIncrement = 1;  // step of the window width
    uint32_t m_nSensorWidth = 0;     // pixels of a full sensor row
    uint32_t m_nMinHeight = 1;       // smallest window height (0: no vertical window)
    uint32_t m_nSensorHeight = 0;    // rows of the full sensor
    uint32_t m_nMinOffsetX = 0;
    uint32_t m_nMaxOffsetX = 0;  // largest horizontal window start
    uint32_t m_nMinOffsetY = 0;
    uint32_t m_nMaxOffsetY = 0;  // largest vertical window start
    // 16-bit fields: binning and decimation limits.
    uint16_t m_nMinHorizontalBinning = 1;
    uint16_t m_nMaxHorizontalBinning = 1;
    uint16_t m_nMinVerticalBinning = 1;
    uint16_t m_nMaxVerticalBinning = 1;
    uint16_t m_nMinHorizontalDecimation = 1;
    uint16_t m_nMaxHorizontalDecimation = 1;
    uint16_t m_nMinVerticalDecimation = 1;
    uint16_t m_nMaxVerticalDecimation = 1;
    // 8-bit fields: taps.
    uint8_t m_nMinTaps = 1;
    uint8_t m_nMaxTaps = 1;
    // 16-bit fields: gain and offset channels, and the digital shift steps.
    uint16_t m_nGainChannels = 0;
    uint16_t m_nOffsetChannels = 0;
    uint16_t m_nDigitalShifts = 0;
    // 32-bit fields: the exposure range in microseconds and the trigger delay
    // range in microseconds (0 and 0: not controlled through the base).
    uint32_t m_nMinExposure = 0;
    uint32_t m_nMaxExposure = 0;
    uint32_t m_nMinTriggerDelay = 0;
    uint32_t m_nMaxTriggerDelay = 0;
    // 16-bit fields: the strobe outputs and trigger inputs of the camera.
    uint16_t m_nStrobeOutputs = 0;
    uint16_t m_nTriggerInputs = 0;
    // 32-bit capability switches (1 = supported): free running, external
    // trigger, software trigger, continuous grab, single grab, recording,
    // serial console.
    uint32_t m_nFreeRunning = 1;
    uint32_t m_nExternalTrigger = 1;
    uint32_t m_nSoftwareTrigger = 1;
    uint32_t m_nContinuousGrab = 1;
    uint32_t m_nSingleGrab = 1;
    uint32_t m_nRecording = 1;
    uint32_t m_nSerialConsole = 1;
    // Real fields: the smallest and the usual frame period in seconds that the
    // grabber's time-outs start from.
    double m_dMinFramePeriod = 0.0;
    double m_dFramePeriod = 0.0;
    // 32-bit fields: buffers a grab needs at least, the user-data size, and
    // the three image-information switches (image id, time stamp, status).
    uint32_t m_nMinBuffers = 1;
    uint32_t m_nUserDataSize = 0;
    uint32_t m_nImageIds = 1;
    uint32_t m_nTimeStamps = 1;
    uint32_t m_nImageStatus = 1;

    // The pixel-format list.
    void ClearPixelTypes() { m_PixelTypes.clear(); }
    // 18 for an empty name, a name already listed, taps outside 1..8, or a
    // pixel type of zero.
    KvResult AddPixelTypeInfo(const KvString& name, uint64_t pixelType, uint8_t taps);
    size_t GetPixelTypeCount() const { return m_PixelTypes.size(); }
    // Null past the end.
    const KvPixelTypeInfo* GetPixelTypeInfo(size_t index) const;
    // The entry of this identifier and tap count; null when none.
    const KvPixelTypeInfo* FindPixelType(uint64_t pixelType, uint8_t taps) const;

private:
    std::vector<KvPixelTypeInfo> m_PixelTypes;
};

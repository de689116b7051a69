#pragma once
// The camera features of the plain GigE Vision camera: the registers its
// GenICam file describes (Width, Height, offsets, PixelFormat, acquisition,
// exposure, gain). The device checks values the way the file's limits say, so a
// client that ignores the file still cannot put the camera in a bad state.

#include "KvDeviceRegisters.h"
#include "SimRegisterBlock.h"

class SimCameraFeatures : public SimRegisterBlock {
public:
    // Register offsets from KvDeviceReg::FEATURES_BASE.
    enum Offset : uint32_t {
        WIDTH = 0x00,
        HEIGHT = 0x04,
        OFFSET_X = 0x08,
        OFFSET_Y = 0x0C,
        PIXEL_FORMAT = 0x10,
        PAYLOAD_SIZE = 0x14,
        ACQUISITION_MODE = 0x18,
        ACQUISITION_START = 0x1C,
        ACQUISITION_STOP = 0x20,
        ACQUISITION_FRAME_COUNT = 0x24,
        EXPOSURE_TIME = 0x28,  // IEEE float, microseconds
        FRAME_RATE = 0x2C,     // IEEE float, Hz
        GAIN = 0x30,           // IEEE float, dB
        TL_PARAMS_LOCKED = 0x34,
        ACQUISITION_STATUS = 0x38,
        SENSOR_WIDTH = 0x3C,
        SENSOR_HEIGHT = 0x40,
        RECORDED_FRAME_COUNT = 0x44,  // frames in the camera's memory (read-only)
        END = 0x48,
    };
    // The sensor unless told otherwise; any size up to the largest, in
    // steps of the width's and height's increments, can be asked for.
    static constexpr uint32_t DEFAULT_SENSOR_WIDTH = 1024;
    static constexpr uint32_t DEFAULT_SENSOR_HEIGHT = 768;
    static constexpr uint32_t MAX_SENSOR_WIDTH = 8192;
    static constexpr uint32_t MAX_SENSOR_HEIGHT = 8192;

    // What the device's flash keeps of the camera: the user's settings, not
    // the run-time state (lock, acquisition).
    struct Configuration {
        uint32_t m_nWidth = 640;
        uint32_t m_nHeight = 480;
        uint32_t m_nOffsetX = 0;
        uint32_t m_nOffsetY = 0;
        uint32_t m_nPixelFormat = 0x01080001;  // Mono8
        uint32_t m_nAcquisitionMode = 0;       // Continuous
        uint32_t m_nFrameCount = 1;
        float m_fExposureUs = 10000.0f;
        float m_fFrameRate = 30.0f;
        float m_fGainDb = 0.0f;
    };

    // A sensor of this size (within 16 to MAX_SENSOR_WIDTH, a multiple of 16,
    // by 8 to MAX_SENSOR_HEIGHT, even); the image starts at 640 x 480 or the
    // whole sensor when that is smaller. chunkBytes: what the camera's chunk
    // data adds to every image's payload.
    explicit SimCameraFeatures(uint32_t sensorWidth = DEFAULT_SENSOR_WIDTH,
                               uint32_t sensorHeight = DEFAULT_SENSOR_HEIGHT,
                               uint32_t chunkBytes = 0);

    uint32_t Base() const override { return KvDeviceReg::FEATURES_BASE; }
    uint32_t Size() const override { return KvDeviceReg::FEATURES_SIZE; }
    uint16_t Read(uint32_t offset, std::span<uint8_t> out) override;
    uint16_t Write(uint32_t offset, std::span<const uint8_t> data) override;

    bool IsAcquiring() const { return m_bAcquiring; }
    Configuration GetConfiguration() const;
    // The camera as it comes up after a restart: this configuration, unlocked, idle.
    void Boot(const Configuration& configuration);
    // Each AcquisitionStart counts, even one that finds the camera running: a
    // host that starts again right after the last frame of a run (before the
    // camera noticed the run was over) wants a new run, not the old one's end.
    uint32_t StartCount() const { return m_nStarts; }
    void StopAcquisition() { m_bAcquiring = false; }
    void SetRecordedFrameCount(uint32_t count) { m_nRecordedFrames = count; }
    uint32_t AcquisitionMode() const { return m_nAcquisitionMode; }
    uint32_t AcquisitionFrameCount() const { return m_nFrameCount; }
    uint32_t Width() const { return m_nWidth; }
    uint32_t Height() const { return m_nHeight; }
    uint32_t OffsetX() const { return m_nOffsetX; }
    uint32_t OffsetY() const { return m_nOffsetY; }
    uint32_t PixelFormat() const { return m_nPixelFormat; }
    float FrameRate() const { return m_fFrameRate; }

private:
    uint16_t ReadWord(uint32_t offset, uint32_t& value) const;
    uint16_t WriteWord(uint32_t offset, uint32_t value);
    bool FormatLocked() const { return m_nTlParamsLocked != 0 || m_bAcquiring; }

    uint32_t m_nSensorWidth;
    uint32_t m_nSensorHeight;
    uint32_t m_nChunkBytes = 0;
    uint32_t m_nWidth = Configuration{}.m_nWidth;
    uint32_t m_nHeight = Configuration{}.m_nHeight;
    uint32_t m_nOffsetX = Configuration{}.m_nOffsetX;
    uint32_t m_nOffsetY = Configuration{}.m_nOffsetY;
    uint32_t m_nPixelFormat = Configuration{}.m_nPixelFormat;
    uint32_t m_nAcquisitionMode = Configuration{}.m_nAcquisitionMode;
    uint32_t m_nFrameCount = Configuration{}.m_nFrameCount;
    float m_fExposureUs = Configuration{}.m_fExposureUs;
    float m_fFrameRate = Configuration{}.m_fFrameRate;
    float m_fGainDb = Configuration{}.m_fGainDb;
    uint32_t m_nTlParamsLocked = 0;
    bool m_bAcquiring = false;
    uint32_t m_nStarts = 0;
    uint32_t m_nRecordedFrames = 0;
};

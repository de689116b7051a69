/*
 * Holds the plain camera's feature registers: image window, pixel format, acquisition mode and
 * commands, exposure, frame rate and gain. It also holds the read-only sensor size, payload size,
 * acquisition status and recorded frame count. Block reads and writes are split into 32-bit
 * big-endian words that ReadWord and WriteWord handle one by one, checking each value against the
 * sensor and the current window. Boot puts a saved configuration back and clears the parameter
 * lock and the acquisition state, and GetConfiguration returns the part that is saved.
 */
#include "SimCameraFeatures.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "KvByteOrder.h"
#include "KvGvcp.h"
#include "SimStreamListener.h"

// Hosts without the GenICam file drive acquisition through these addresses.
static_assert(KvAcquisitionReg::MODE ==
              KvDeviceReg::FEATURES_BASE + SimCameraFeatures::ACQUISITION_MODE);
static_assert(KvAcquisitionReg::START ==
              KvDeviceReg::FEATURES_BASE + SimCameraFeatures::ACQUISITION_START);
static_assert(KvAcquisitionReg::STOP ==
              KvDeviceReg::FEATURES_BASE + SimCameraFeatures::ACQUISITION_STOP);
static_assert(KvAcquisitionReg::FRAME_COUNT ==
              KvDeviceReg::FEATURES_BASE + SimCameraFeatures::ACQUISITION_FRAME_COUNT);
static_assert(KvAcquisitionReg::TL_PARAMS_LOCKED ==
              KvDeviceReg::FEATURES_BASE + SimCameraFeatures::TL_PARAMS_LOCKED);
static_assert(KvAcquisitionReg::STATUS ==
              KvDeviceReg::FEATURES_BASE + SimCameraFeatures::ACQUISITION_STATUS);
// The fixed acquisition mode constants must equal the mode values this camera accepts.
static_assert(KvAcquisitionReg::CONTINUOUS_RECORDING == SimAcquisitionMode::CONTINUOUS_RECORDING);
static_assert(KvAcquisitionReg::MULTI_FRAME_READOUT == SimAcquisitionMode::MULTI_FRAME_READOUT);

namespace {

// The entries of the PixelFormat enumeration of the camera's GenICam file.
constexpr uint32_t PIXEL_FORMATS[] = {0x01080001, 0x01100003, 0x01100005, 0x01100007,
                                      0x01080008, 0x01080009, 0x0108000A, 0x0108000B,
                                      0x02180014, 0x02180015, 0x0210001F};

// The bits per pixel sit in bits 16 to 23 of the pixel format code.
uint32_t BitsPerPixel(uint32_t pixelFormat) {
    return (pixelFormat >> 16) & 0xFF;
}

// Reinterprets the word as an IEEE float. NaN, infinities and out-of-range values are refused and
// leave out unchanged.
bool FloatInRange(uint32_t bits, float low, float high, float& out) {
    const float value = std::bit_cast<float>(bits);
    if (!std::isfinite(value) || value < low || value > high) {
        return false;
    }
    out = value;
    return true;
}

}  // namespace

SimCameraFeatures::SimCameraFeatures(uint32_t sensorWidth, uint32_t sensorHeight,
                                     uint32_t chunkBytes)
    : m_nSensorWidth(sensorWidth), m_nSensorHeight(sensorHeight), m_nChunkBytes(chunkBytes) {
    // Starts from a default Configuration, which Boot cuts to this sensor.
    Boot(Configuration{});
}

SimCameraFeatures::Configuration SimCameraFeatures::GetConfiguration() const {
    // Braced initialisation is positional, so this list must stay in the order of Configuration's
    // members.
    return {m_nWidth,           m_nHeight,     m_nOffsetX,    m_nOffsetY,   m_nPixelFormat,
            m_nAcquisitionMode, m_nFrameCount, m_fExposureUs, m_fFrameRate, m_fGainDb};
}

void SimCameraFeatures::Boot(const Configuration& c) {
    // A configuration kept from a larger sensor shrinks to this one.
    m_nWidth = std::min(c.m_nWidth, m_nSensorWidth);
    m_nHeight = std::min(c.m_nHeight, m_nSensorHeight);
    // An offset is kept only if the clamped window still fits. For example, on a 1280-wide sensor,
    // width 640 with offset-x 800 comes back with offset 0, since 800 exceeds 1280 − 640.
    m_nOffsetX = c.m_nOffsetX <= m_nSensorWidth - m_nWidth ? c.m_nOffsetX : 0;
    m_nOffsetY = c.m_nOffsetY <= m_nSensorHeight - m_nHeight ? c.m_nOffsetY : 0;
    m_nPixelFormat = c.m_nPixelFormat;
    m_nAcquisitionMode = c.m_nAcquisitionMode;
    m_nFrameCount = c.m_nFrameCount;
    m_fExposureUs = c.m_fExposureUs;
    m_fFrameRate = c.m_fFrameRate;
    m_fGainDb = c.m_fGainDb;
    // A boot always leaves the parameters unlocked and the camera idle.
    m_nTlParamsLocked = 0;
    m_bAcquiring = false;
}

uint16_t SimCameraFeatures::Read(uint32_t offset, std::span<uint8_t> out) {
    // Stops at the first word that fails; the words before it are already in out.
    for (size_t i = 0; i < out.size(); i += 4) {
        uint32_t value = 0;
        const uint16_t status = ReadWord(offset + static_cast<uint32_t>(i), value);
        if (status != Gvcp::Status::SUCCESS) {
            return status;
        }
        KvBigEndian::Put32(&out[i], value);
    }
    return Gvcp::Status::SUCCESS;
}

uint16_t SimCameraFeatures::Write(uint32_t offset, std::span<const uint8_t> data) {
    // Words are written in order and the first refusal ends the write, so earlier words of the
    // same write stay applied.
    for (size_t i = 0; i < data.size(); i += 4) {
        const uint16_t status =
            WriteWord(offset + static_cast<uint32_t>(i), KvBigEndian::Get32(&data[i]));
        if (status != Gvcp::Status::SUCCESS) {
            return status;
        }
    }
    return Gvcp::Status::SUCCESS;
}

uint16_t SimCameraFeatures::ReadWord(uint32_t offset, uint32_t& value) const {
    switch (offset) {
        case WIDTH:
            value = m_nWidth;
            break;
        case HEIGHT:
            value = m_nHeight;
            break;
        case OFFSET_X:
            value = m_nOffsetX;
            break;
        case OFFSET_Y:
            value = m_nOffsetY;
            break;
        case PIXEL_FORMAT:
            value = m_nPixelFormat;
            break;
        case PAYLOAD_SIZE:
            // Computed on each read. For example, 640 × 480 at 16 bits per pixel gives 614400,
            // plus the chunk bytes appended to every image.
            value = m_nWidth * m_nHeight * BitsPerPixel(m_nPixelFormat) / 8 + m_nChunkBytes;
            break;
        case ACQUISITION_MODE:
            value = m_nAcquisitionMode;
            break;
        case ACQUISITION_START:
        case ACQUISITION_STOP:
            value = 0;
            break;  // commands read back as done
        case ACQUISITION_FRAME_COUNT:
            value = m_nFrameCount;
            break;
        case EXPOSURE_TIME:
            value = std::bit_cast<uint32_t>(m_fExposureUs);
            break;
        case FRAME_RATE:
            value = std::bit_cast<uint32_t>(m_fFrameRate);
            break;
        case GAIN:
            value = std::bit_cast<uint32_t>(m_fGainDb);
            break;
        case TL_PARAMS_LOCKED:
            value = m_nTlParamsLocked;
            break;
        case ACQUISITION_STATUS:
            value = m_bAcquiring ? 1 : 0;
            break;
        case SENSOR_WIDTH:
            value = m_nSensorWidth;
            break;
        case SENSOR_HEIGHT:
            value = m_nSensorHeight;
            break;
        case RECORDED_FRAME_COUNT:
            value = m_nRecordedFrames;
            break;
        default:
            return Gvcp::Status::INVALID_ADDRESS;
    }
    return Gvcp::Status::SUCCESS;
}

uint16_t SimCameraFeatures::WriteWord(uint32_t offset, uint32_t value) {
    using Gvcp::Status::INVALID_PARAMETER;
    using Gvcp::Status::SUCCESS;
    using Gvcp::Status::WRITE_PROTECT;
    switch (offset) {
        case WIDTH:
            // While FormatLocked() holds, the window and the format are write protected.
            if (FormatLocked())
                return WRITE_PROTECT;
            // Width is a multiple of 16, at least 16, and must fit beside the current offset. On a
            // 1280-wide sensor with offset-x 256, 1024 passes and 1040 is refused.
            if (value < 16 || value % 16 || value > m_nSensorWidth - m_nOffsetX)
                return INVALID_PARAMETER;
            m_nWidth = value;
            return SUCCESS;
        case HEIGHT:
            if (FormatLocked())
                return WRITE_PROTECT;
            // Height is even, at least 8, and must fit below the current offset.
            if (value < 8 || value % 2 || value > m_nSensorHeight - m_nOffsetY)
                return INVALID_PARAMETER;
            m_nHeight = value;
            return SUCCESS;
        case OFFSET_X:
            if (FormatLocked())
                return WRITE_PROTECT;
            // Offsets are checked against the current size, so shrinking the window has to come
            // before moving it.
            if (value % 16 || value > m_nSensorWidth - m_nWidth)
                return INVALID_PARAMETER;
            m_nOffsetX = value;
            return SUCCESS;
        case OFFSET_Y:
            if (FormatLocked())
                return WRITE_PROTECT;
            if (value % 2 || value > m_nSensorHeight - m_nHeight)
                return INVALID_PARAMETER;
            m_nOffsetY = value;
            return SUCCESS;
        case PIXEL_FORMAT:
            if (FormatLocked())
                return WRITE_PROTECT;
            // Only codes from the PIXEL_FORMATS table are taken.
            for (uint32_t format : PIXEL_FORMATS) {
                if (format == value) {
                    m_nPixelFormat = value;
                    return SUCCESS;
                }
            }
            return INVALID_PARAMETER;
        case ACQUISITION_MODE:
            // Any mode from continuous up to multi-frame readout is taken.
            if (value > SimAcquisitionMode::LAST)
                return INVALID_PARAMETER;
            m_nAcquisitionMode = value;
            return SUCCESS;
        case ACQUISITION_START:
            // Only the value 1 acts, and every start counts one more run, even when the camera is
            // already acquiring. Other values are accepted and ignored.
            if (value == 1) {
                m_bAcquiring = true;
                ++m_nStarts;
            }
            return SUCCESS;
        case ACQUISITION_STOP:
            if (value == 1)
                m_bAcquiring = false;
            return SUCCESS;
        case ACQUISITION_FRAME_COUNT:
            // A multi-frame count runs from 1 to 65535.
            if (value < 1 || value > 65535)
                return INVALID_PARAMETER;
            m_nFrameCount = value;
            return SUCCESS;
        case EXPOSURE_TIME:
            // The float settings arrive as their bit patterns.
            return FloatInRange(value, 10.0f, 1e6f, m_fExposureUs) ? SUCCESS : INVALID_PARAMETER;
        case FRAME_RATE:
            return FloatInRange(value, 1.0f, 1000.0f, m_fFrameRate) ? SUCCESS : INVALID_PARAMETER;
        case GAIN:
            return FloatInRange(value, 0.0f, 24.0f, m_fGainDb) ? SUCCESS : INVALID_PARAMETER;
        case TL_PARAMS_LOCKED:
            // The lock is a boolean: 0 or 1.
            if (value > 1)
                return INVALID_PARAMETER;
            m_nTlParamsLocked = value;
            return SUCCESS;
        case PAYLOAD_SIZE:
        case ACQUISITION_STATUS:
        case SENSOR_WIDTH:
        case SENSOR_HEIGHT:
        case RECORDED_FRAME_COUNT:
            // Values that the camera computes or the device sets are read-only.
            return WRITE_PROTECT;
        default:
            return Gvcp::Status::INVALID_ADDRESS;
    }
}

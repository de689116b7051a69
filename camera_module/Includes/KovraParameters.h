#pragma once
// The camera parameters of the Kovra family: the rows in registration order
// with their names, types, family ranges and defaults, the descriptor each
// camera parameter carries (default, shadow, minimum, maximum), and the pixel
// formats a one-tap or two-tap model offers.

#include <array>
#include <cstdint>
#include <vector>

#include "KvParameterRepository.h"

// Rows in registration order (row 1 of the family table is index 0).
enum class KovraRow : uint32_t {
    LAST_ERROR_STRING = 0,
    MANUFACTURER_DATA,
    SOFTWARE_VERSION,
    FIRMWARE_VERSION,
    DEFECTIVE_PIXELS_MAP,
    HORIZONTAL_WINDOW_MODE,
    HORIZONTAL_LEFT,
    HORIZONTAL_RIGHT,
    VERTICAL_WINDOW_MODE,
    VERTICAL_TOP,
    VERTICAL_BOTTOM,
    SHUTTER_ENABLE,
    SHUTTER_TIME,
    LONG_INTEGRATION_ENABLE,
    LONG_INTEGRATION_TIME,
    STROBE_ENABLE,
    STROBE_POSITION,
    TRIGGER_DURATION,
    PRE_EXPOSURE_STANDARD,
    PRE_EXPOSURE_DOUBLE,
    USER_LUT,
    CHANNEL1_OFFSET,
    CHANNEL1_GAIN,
    CHANNEL2_OFFSET,
    CHANNEL2_GAIN,
    NOISE_CORRECTION,
    DEFECT_CORRECTION,
    TEST_MODE,
    IMAGE_REVERSAL,
    TRIGGER_TYPE,
    TRIGGER_MODE,
    PULSE_WIDTH_CONTROL,
    NEGATIVE_IMAGE,
    AUTO_IRIS_ENABLE,
    AUTO_IRIS_LEVEL,
    FRAME_RATE_ENABLE,
    FRAME_RATE,
    FRAME_TIME,
    BOOT_MODE,
    TEMPERATURE_ALARM_ENABLE,
    TEMPERATURE_ALARM_SET,
    TEMPERATURE_ALARM_CLEAR,
    CURRENT_TEMPERATURE,
    CAMERA_SPEED,
    CAMERA_EXPOSURE,
    GPIO_PROGRAM,
    EXTERNAL_TRIGGER_EDGE,
    FLAT_FIELD_CORRECTION,
    TEST_POINT,
    COUNT
};

inline constexpr size_t KOVRA_ROW_COUNT = static_cast<size_t>(KovraRow::COUNT);

constexpr size_t Index(KovraRow row) {
    return static_cast<size_t>(row);
}

// One row of the family table. Texts have no range; booleans run 0..1.
struct KovraParameterDef {
    const char* m_pName;
    uint32_t m_nType;  // KvParameterType::TEXT, INT64, DOUBLE or BOOL
    double m_dMin;
    double m_dMax;
    double m_dDefault;
};

const KovraParameterDef& KovraDefinition(KovraRow row);
// The exact name of a row, as the programs use it.
inline const char* KovraName(KovraRow row) {
    return KovraDefinition(row).m_pName;
}

// The four values every camera parameter (rows 6 to 48) carries, in the
// parameter's type: integer and boolean rows use the integer fields, real
// rows the real ones. The shadow is the value last sent to or read from the
// camera.
struct KovraDescriptor {
    int64_t m_nDefault = 0;
    int64_t m_nShadow = 0;
    int64_t m_nMin = 0;
    int64_t m_nMax = 0;
    double m_dDefault = 0.0;
    double m_dShadow = 0.0;
    double m_dMin = 0.0;
    double m_dMax = 0.0;
};

// The descriptors of a fresh camera: family ranges, shadows at the defaults.
std::array<KovraDescriptor, KOVRA_ROW_COUNT> KovraFamilyDescriptors();

// Rows that are pure camera parameters with a descriptor (6 to 48).
constexpr bool HasDescriptor(KovraRow row) {
    return row >= KovraRow::HORIZONTAL_WINDOW_MODE && row <= KovraRow::FLAT_FIELD_CORRECTION;
}
// The five text rows the camera's answers fill.
constexpr bool IsTextRow(KovraRow row) {
    return row <= KovraRow::DEFECTIVE_PIXELS_MAP;
}

struct KovraPixelFormat {
    const char* m_pName;
    uint64_t m_nPixelType;
    uint8_t m_nTaps;
};
// The pixel formats of a model, in the family's order: a model whose most taps
// is 1 offers the ten one-tap rows, a two-tap model all twenty.
std::vector<KovraPixelFormat> KovraPixelFormats(uint8_t maxTaps);

/*
 * Holds the family's parameter table, in KovraRow order, and the pixel formats the cameras can
 * deliver. KovraDefinition looks up a single row. KovraFamilyDescriptors turns the whole table
 * into starting descriptors, with integer and real views of each limit. KovraPixelFormats filters
 * the formats by tap count for a model's limits.
 */
#include "KovraParameters.h"

namespace {

// Short aliases for the parameter types in the table's second column.
constexpr uint32_t TEXT = KvParameterType::TEXT;
constexpr uint32_t INT = KvParameterType::INT64;
constexpr uint32_t REAL = KvParameterType::DOUBLE;
constexpr uint32_t BOOL = KvParameterType::BOOL;

// The family table; models narrow some ranges afterwards.
constexpr KovraParameterDef ROWS[KOVRA_ROW_COUNT] = {
    {"Last Error String", TEXT, 0, 0, 0},
    {"Manufacturer data", TEXT, 0, 0, 0},
    {"Camera Software Version", TEXT, 0, 0, 0},
    {"Camera Firmware Version", TEXT, 0, 0, 0},
    {"Defective Pixels Map", TEXT, 0, 0, 0},
    {"Horizontal Window Mode", INT, 0, 3, 0},
    {"Horizontal Window Position Left", INT, 1, 639, 1},
    {"Horizontal Window Position Right", INT, 2, 640, 640},
    {"Vertical Window Mode", INT, 0, 2, 0},
    {"Vertical Window Top Lines", INT, 1, 480, 1},
    {"Vertical Window Bottom Lines", INT, 1, 480, 480},
    {"Shutter Enable", BOOL, 0, 1, 0},
    {"Shutter Time", INT, 50, 500000, 50},
    {"Long Integration Enable", BOOL, 0, 1, 0},
    {"Long Integration Time", INT, 10, 10000, 10},
    {"Strobe Position Enable", BOOL, 0, 1, 0},
    {"Strobe Position", INT, 50, 500000, 50},
    {"Trigger Duration", INT, 1, 255, 1},
    {"Pre Exposure Standard Time", INT, 10, 655320, 10},
    {"Pre Exposure Double Time", INT, 1, 65535, 10},
    {"User LUT", INT, 0, 2, 0},
    {"Channel 1 Offset", INT, 0, 255, 16},
    {"Channel 1 Gain", REAL, 6.0, 30.0, 6.0},
    {"Channel 2 Offset", INT, 0, 255, 16},
    {"Channel 2 Gain", REAL, 6.0, 30.0, 6.0},
    {"Noise Correction Enable", BOOL, 0, 1, 0},
    {"Defective Pixels Correction Enable", BOOL, 0, 1, 0},
    {"Test Mode", INT, 0, 3, 0},
    {"Image Reversal Enable", BOOL, 0, 1, 0},
    {"Trigger Type", INT, 0, 2, 0},
    {"Trigger Mode", INT, 0, 2, 0},
    {"Exposure Pulse Width Control Enable", BOOL, 0, 1, 0},
    {"Negative Image Enable", BOOL, 0, 1, 0},
    {"Auto Iris Enable", BOOL, 0, 1, 0},
    {"Auto Iris Level", INT, 1, 255, 1},
    {"Kovra Frame Rate Control Enable", BOOL, 0, 1, 0},
    {"Kovra Frame Rate", INT, 2, 3000, 2},
    {"Kovra Frame Time", INT, 333, 500000, 500000},
    {"Boot Mode", INT, 0, 2, 0},
    {"Temperature Alarm Enable", BOOL, 0, 1, 0},
    {"Temperature Alarm Set", INT, -128, 127, 80},
    {"Temperature Alarm Clear", INT, -128, 127, 75},
    {"Current Temperature", REAL, -128.0, 127.0, 0.0},
    {"Camera Speed", REAL, 0.0, 3000.0, 0.0},
    {"Camera Exposure", INT, 0, 110000000, 50},
    {"Kovra GPIO Program", INT, 0, 4, 0},
    {"External Trigger Edge", INT, 0, 1, 1},
    {"Flat Field Correction", BOOL, 0, 1, 0},
    {"Kovra Test Point", INT, 0, 2, 0},
};

// Each format appears once for each tap count, so a model's tap limit selects its subset.
constexpr KovraPixelFormat PIXEL_FORMATS[] = {
    {"Grayscale 8, 1 tap", 0x10001, 1},           {"Grayscale 8, 2 taps", 0x10001, 2},
    {"Grayscale 10, 1 tap packed", 0x410002, 1},  {"Grayscale 10, 1 tap normalized", 0x110002, 1},
    {"Grayscale 10, 2 taps packed", 0x410002, 2}, {"Grayscale 10, 2 taps normalized", 0x110002, 2},
    {"Grayscale 12, 1 tap packed", 0x410003, 1},  {"Grayscale 12, 1 tap normalized", 0x110003, 1},
    {"Grayscale 12, 2 taps packed", 0x410003, 2}, {"Grayscale 12, 2 taps normalized", 0x110003, 2},
    {"Bayer RGB 8, 1 tap", 0x20010, 1},           {"Bayer RGB 8, 2 taps", 0x20010, 2},
    {"Bayer RGB 10, 1 tap packed", 0x420011, 1},  {"Bayer RGB 10, 1 tap normalized", 0x120011, 1},
    {"Bayer RGB 10, 2 taps packed", 0x420011, 2}, {"Bayer RGB 10, 2 taps normalized", 0x120011, 2},
    {"Bayer RGB 12, 1 tap packed", 0x420012, 1},  {"Bayer RGB 12, 1 tap normalized", 0x120012, 1},
    {"Bayer RGB 12, 2 taps packed", 0x420012, 2}, {"Bayer RGB 12, 2 taps normalized", 0x120012, 2},
};

}  // namespace

const KovraParameterDef& KovraDefinition(KovraRow row) {
    // Entries match KovraRow only by position, so the table and the enum must list rows in the
    // same order, and Index(row) must stay below KOVRA_ROW_COUNT.
    return ROWS[Index(row)];
}

std::array<KovraDescriptor, KOVRA_ROW_COUNT> KovraFamilyDescriptors() {
    std::array<KovraDescriptor, KOVRA_ROW_COUNT> descriptors{};
    for (size_t i = 0; i < KOVRA_ROW_COUNT; ++i) {
        const KovraParameterDef& row = ROWS[i];
        KovraDescriptor& d = descriptors[i];
        d.m_dMin = row.m_dMin;
        d.m_dMax = row.m_dMax;
        // A push counts a value as changed when it differs from its shadow. Starting shadows at
        // the defaults means that, on the first push, only values moved away from the default are
        // sent.
        d.m_dDefault = d.m_dShadow = row.m_dDefault;
        // The integer views truncate the real limits: 6.0 becomes 6, and -128.0 becomes -128.
        d.m_nMin = static_cast<int64_t>(row.m_dMin);
        d.m_nMax = static_cast<int64_t>(row.m_dMax);
        d.m_nDefault = d.m_nShadow = static_cast<int64_t>(row.m_dDefault);
    }
    return descriptors;
}

std::vector<KovraPixelFormat> KovraPixelFormats(uint8_t maxTaps) {
    std::vector<KovraPixelFormat> formats;
    for (const KovraPixelFormat& format : PIXEL_FORMATS) {
        // Keeps the table's order. A maxTaps of 0 yields an empty list.
        if (format.m_nTaps <= maxTaps) {
            formats.push_back(format);
        }
    }
    return formats;
}

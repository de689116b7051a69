#pragma once
// The capture module of our network video-interface device when it carries
// video decoder chips for analog cameras (since extension version 1.5): the
// decoders' reset line, the capture control, the video controller that passes
// register accesses to the decoder chip, the frame format each data channel
// delivers, and the decoder settings blocks the module's controller programs
// its chips from. The simulator serves these and the toolkit reads them; both
// include this header. toolkit/protocol/README.md tells it in words.
//
// Which module is fitted is told by the camera identification register
// (KvDeviceReg::CAMERA_ID): its first byte is the module type, its third the
// feature bits below. A module without decoders answers "invalid address" for
// the whole range.

#include <cstdint>
#include <span>
#include <string_view>

#include "KvDeviceRegisters.h"

namespace KvCaptureReg {

// Module types (first identification byte) of the decoder modules.
inline constexpr uint8_t MODULE_TVP5145 = 2;       // one TVP5145
inline constexpr uint8_t MODULE_TVP5145_NEXT = 7;  // one TVP5145, later boards
inline constexpr uint8_t MODULE_SAA7115 = 8;       // one SAA7115 per data channel
inline constexpr uint8_t MODULE_SAA7113 = 10;      // one SAA7113 per data channel
// Feature bits (third identification byte).
inline constexpr uint8_t FEATURE_DECODER_ON_I2C = 0x02;   // reach the TVP5145 over port 3
inline constexpr uint8_t FEATURE_INPUT_SWITCHING = 0x04;  // the module switches inputs itself

// Bus addresses on the I2C port (KvSerialReg::PORT_I2C): the TVP5145, and the
// SAA711x of data channel 0, 1, 2, 3.
inline constexpr uint8_t TVP5145_ADDRESS = 0x5C;
inline constexpr uint8_t SAA7115_ADDRESSES[4] = {0x20, 0x21, 0x22, 0x23};
inline constexpr uint8_t SAA7113_ADDRESSES[4] = {0x25, 0x24, 0x26, 0x27};

inline constexpr uint32_t BASE = KvDeviceReg::SPECIFIC_BASE + 0x3000;
inline constexpr uint32_t SIZE = 0x5000;  // up to 0x00F0_7FFF

// Decoder reset (read/write): while DECODER_RESET_HOLD is set, every decoder
// chip is held in reset: it answers no access, and on release it starts with
// its power-up register values.
inline constexpr uint32_t DECODER_RESET = BASE + 0x0;
inline constexpr uint32_t DECODER_RESET_HOLD = 0x10000000;
// Capture control (read/write): AUTOMATIC_CROPPING cuts every frame to its
// active picture (CROP_COLUMNS and CROP_ROWS fewer).
inline constexpr uint32_t CAPTURE_CONTROL = BASE + 0x4;
inline constexpr uint32_t AUTOMATIC_CROPPING = 0x80000000;
inline constexpr uint32_t CROP_COLUMNS = 16;
inline constexpr uint32_t CROP_ROWS = 8;

// The video controller: register n at VIDEO_CONTROLLER + 4 n. Writing
// VC_ADDRESS reads that decoder register into VC_DATA; writing VC_DATA writes
// the value into the decoder register VC_ADDRESS names. Each transfer leaves
// VC_DONE, or VC_FAILED when the chip did not answer, in VC_STATUS (replacing
// what the last one left); writing a bit to VC_STATUS clears it.
inline constexpr uint32_t VIDEO_CONTROLLER = BASE + 0x10;
inline constexpr uint32_t VC_ADDRESS = 0;
inline constexpr uint32_t VC_DATA = 1;
inline constexpr uint32_t VC_STATUS = 3;
inline constexpr uint32_t VC_REGISTERS = 4;
inline constexpr uint32_t VC_FAILED = 0x10;
inline constexpr uint32_t VC_DONE = 0x20;
constexpr uint32_t VideoControllerRegister(uint32_t n) {
    return VIDEO_CONTROLLER + 4 * n;
}

// The frame format of data channel c, at FormatBase(c): the output pixel type
// (read/write, one of OUTPUT_TYPES: the toolkit's pixel-type identifiers),
// and, read-only, what the channel's decoder delivers with it now: width and
// height, frames per 1000 s, and the status bits.
inline constexpr uint32_t MAX_CHANNELS = 4;
inline constexpr uint32_t FORMAT_BASE = BASE + 0x100;
inline constexpr uint32_t FORMAT_STRIDE = 0x20;
inline constexpr uint32_t FORMAT_PIXEL_TYPE = 0x0;
inline constexpr uint32_t FORMAT_WIDTH = 0x4;
inline constexpr uint32_t FORMAT_HEIGHT = 0x8;
inline constexpr uint32_t FORMAT_MILLI_FPS = 0xC;
inline constexpr uint32_t FORMAT_STATUS = 0x10;
inline constexpr uint32_t FORMAT_WORDS = 5;
inline constexpr uint32_t STATUS_SIGNAL = 0x1;     // the selected input carries video
inline constexpr uint32_t STATUS_FIELDS = 0x2;     // frames are made of two fields
inline constexpr uint32_t STATUS_625_LINES = 0x4;  // else 525 lines
constexpr uint32_t FormatBase(uint32_t channel) {
    return FORMAT_BASE + channel * FORMAT_STRIDE;
}
// Grayscale and YUV 4:2:2 in 8 and 10 bits, 10 bits in the low or top bits of
// 16-bit words, each whole or as two fields one after the other.
inline constexpr uint32_t INTERLACED = 0x200000;
inline constexpr uint32_t OUTPUT_TYPES[] = {0x10001, 0x10002, 0x110002, 0x40001, 0x40002, 0x140002};

// The settings directory (read-only): the number of blocks, then per block its
// type and the mask of the parameters it offers (bit n: parameter n).
inline constexpr uint32_t DIRECTORY = BASE + 0x200;
inline constexpr uint32_t DIRECTORY_MAX = 32;

// Settings block of type t at SettingsBlock(t): parameter n in the 8-byte slot
// (big-endian 64-bit) at 8 n. A block is written whole; the module's controller
// then programs the decoder of the block's channel from it. A write holding a
// value the block cannot take is refused whole ("invalid parameter"); slots of
// parameters the block does not offer are ignored and read 0.
inline constexpr uint32_t SETTINGS_BASE = KvDeviceReg::SPECIFIC_BASE + 0x4000;
inline constexpr uint32_t SETTINGS_STRIDE = 0x80;
inline constexpr uint32_t SETTINGS_SLOTS = 16;
constexpr uint32_t SettingsBlock(uint32_t type) {
    return SETTINGS_BASE + type * SETTINGS_STRIDE;
}

// Block types: a group plus the channel number.
inline constexpr uint32_t GROUP_GENERAL = 16;
inline constexpr uint32_t GROUP_PICTURE = 32;
inline constexpr uint32_t GROUP_GAIN = 48;
inline constexpr uint32_t GROUP_SAA7115_FILTERS = 64;
inline constexpr uint32_t GROUP_SAA7113_FILTERS = 80;
inline constexpr uint32_t GROUP_SAA7115_SYNC = 96;
inline constexpr uint32_t GROUP_MASK = 0x70;
inline constexpr uint32_t CHANNEL_MASK = 0x0F;

struct Setting {
    std::string_view m_sName;
    int64_t m_nMin;
    int64_t m_nMax;
    int64_t m_nDefault;
};

// General: the input (the index of the camera's input list), the progressive
// converter of the black-and-white progressive module (1 to 3, offered there
// only), field detection and selection (0 50 Hz, 1 60 Hz), the time constants,
// the colour standard, and the inputs the module may switch to by itself when
// the selected one carries no video (bit n: input n).
inline constexpr Setting GENERAL[] = {
    {"Video Source", 0, 9, 0},
    {"Progressive Mode", 0, 1, 0},
    {"Progressive Output Level", 0, 1, 0},
    {"Progressive IRE Black Level", 0, 1, 0},
    {"Automatic Field Detection", 0, 1, 1},
    {"Field Selection", 0, 1, 0},
    {"Horizontal Time Constant", 0, 3, 0},
    {"Vertical Noise Reduction", 0, 3, 0},
    {"Fast Colour Time Constant", 0, 1, 0},
    {"Colour Detection Standard", 0, 7, 0},
    {"Automatic Chroma Detection", 0, 3, 0},
    {"Auto Input Switching Mask", 0, 0x3FF, 0},
};
inline constexpr uint32_t GENERAL_PROGRESSIVE_MODE = 1;
inline constexpr uint32_t GENERAL_AUTOMATIC_CHROMA_DETECTION = 10;
inline constexpr uint32_t GENERAL_INPUT_SWITCHING_MASK = 11;
// Picture: brightness (128 neutral), contrast and saturation (64 = 1.0), hue
// (a signed byte: -128 .. 127 is -180 .. 178.6 degrees).
inline constexpr Setting PICTURE[] = {
    {"Brightness", 0, 255, 128},
    {"Contrast", 0, 127, 64},
    {"Saturation", 0, 127, 64},
    {"Hue", 0, 255, 0},
};
inline constexpr Setting GAIN[] = {
    {"Automatic Gain Control", 0, 1, 1},
    {"Static Gain Control", 0, 1, 0},
    {"Static Gain 1", 0, 511, 256},
    {"Static Gain 2", 0, 511, 256},
    {"Automatic Chroma Gain Control", 0, 1, 1},
    {"Chroma Gain", 0, 127, 42},
};
inline constexpr Setting SAA7115_FILTERS[] = {
    {"Luma Filter", 0, 15, 0},
    {"Chroma Trap Comb Filter Bypass", 0, 1, 0},
    {"Luma Comb Filter", 0, 1, 1},
    {"Chroma Comb Filter", 0, 1, 1},
    {"Large Chroma Luma Bandwidth", 0, 1, 0},
    {"Chroma Luma Bandwidth Adjust", 0, 7, 0},
    {"SECAM Colour Killer Level", 0, 3, 0},
    {"PAL NTSC Colour Killer Level", 0, 3, 0},
};
inline constexpr Setting SAA7113_FILTERS[] = {
    {"Aperture Factor", 0, 3, 0},       {"Aperture Bandpass", 0, 3, 0},
    {"Prefilter Active", 0, 1, 1},      {"Chroma Trap Bypass", 0, 1, 0},
    {"Chrominance Bandwidth", 0, 3, 1}, {"Automatic Colour Killer", 0, 1, 1},
};
inline constexpr Setting SAA7115_SYNC[] = {
    {"Vertical Sync", 0, 1, 0},
    {"Vertical Sync Start", 0, 1023, 0},
    {"Vertical Sync Stop", 0, 1023, 0},
};

// The settings of a group (empty for an unknown one).
constexpr std::span<const Setting> SettingsOf(uint32_t group) {
    switch (group) {
        case GROUP_GENERAL:
            return GENERAL;
        case GROUP_PICTURE:
            return PICTURE;
        case GROUP_GAIN:
            return GAIN;
        case GROUP_SAA7115_FILTERS:
            return SAA7115_FILTERS;
        case GROUP_SAA7113_FILTERS:
            return SAA7113_FILTERS;
        case GROUP_SAA7115_SYNC:
            return SAA7115_SYNC;
        default:
            return {};
    }
}

}  // namespace KvCaptureReg

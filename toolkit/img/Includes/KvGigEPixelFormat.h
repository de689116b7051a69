#pragma once
// The toolkit pixel type and Bayer conversion flag of a GigE Vision pixel
// format code, as a network camera's images are sized and converted.

#include <cstdint>
#include <optional>

#include "KvConversionFlags.h"
#include "KvPixelType.h"

struct KvGigEPixelFormat {
    uint32_t m_nGigECode;
    uint64_t m_nPixelType;
    uint32_t m_nBayerFlag;  // KvConversion::BAYER_*, 0 for other formats
};

inline constexpr KvGigEPixelFormat KV_GIGE_PIXEL_FORMATS[] = {
    {0x01080001, KvPixelID::GRAY8, 0},  // Mono8
    {0x01080002, KvPixelID::GRAY8, 0},  // Mono8Signed
    {0x01080008, KvPixelID::BAYER8, KvConversion::BAYER_GRBG},
    {0x01080009, KvPixelID::BAYER8, KvConversion::BAYER_RGGB},
    {0x0108000A, KvPixelID::BAYER8, KvConversion::BAYER_GBRG},
    {0x0108000B, KvPixelID::BAYER8, KvConversion::BAYER_BGGR},
    {0x010C0004, KvPixelID::GRAY10_PACKED_PAIR, 0},  // Mono10Packed
    {0x010C0006, KvPixelID::GRAY12_PACKED_PAIR, 0},  // Mono12Packed
    {0x01100003, KvPixelID::GRAY10, 0},
    {0x01100005, KvPixelID::GRAY12, 0},
    {0x01100007, KvPixelID::GRAY16, 0},
    {0x0110000C, KvPixelID::BAYER10, KvConversion::BAYER_GRBG},
    {0x0110000D, KvPixelID::BAYER10, KvConversion::BAYER_RGGB},
    {0x0110000E, KvPixelID::BAYER10, KvConversion::BAYER_GBRG},
    {0x0110000F, KvPixelID::BAYER10, KvConversion::BAYER_BGGR},
    {0x01100010, KvPixelID::BAYER12, KvConversion::BAYER_GRBG},
    {0x01100011, KvPixelID::BAYER12, KvConversion::BAYER_RGGB},
    {0x01100012, KvPixelID::BAYER12, KvConversion::BAYER_GBRG},
    {0x01100013, KvPixelID::BAYER12, KvConversion::BAYER_BGGR},
    {0x020C001E, KvPixelID::YUV411_PACKED, 0},
    {0x0210001F, KvPixelID::YUV422, 0},
    {0x02180014, KvPixelID::RGB24_PACKED, 0},
    {0x02180015, KvPixelID::BGR24_PACKED, 0},
    {0x02180020, KvPixelID::YUV444_PACKED, 0},
    {0x02200016, KvPixelID::RGBA32_PACKED, 0},
    {0x02200017, KvPixelID::BGRA32_PACKED, 0},
    {0x02300018, KvPixelID::RGB30_PACKED, 0},
    {0x0230001A, KvPixelID::RGB36_PACKED, 0},
};

// No value for a code the toolkit does not map.
inline std::optional<KvGigEPixelFormat> KvFindGigEPixelFormat(uint32_t gigeCode) {
    for (const KvGigEPixelFormat& format : KV_GIGE_PIXEL_FORMATS) {
        if (format.m_nGigECode == gigeCode) {
            return format;
        }
    }
    return std::nullopt;
}

// The converter's vectorised kernels against plain per-pixel references written
// from the conversions' definitions: on widths around the kernels' blocks of
// 16 pixels (so every length of a row's plain tail), and on frames that hold
// every sample value (every R, G, B triple; every U, V pair with every Y).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "ConvertHelper.h"
#include "KvConversionFlags.h"

namespace {

using Values = std::vector<uint32_t>;  // one source value per pixel, row by row

uint8_t Clamp8(int v) {
    return uint8_t(std::clamp(v, 0, 255));
}

size_t RowSize(uint64_t id, uint32_t width) {
    return KvPixelTypeFactory::GetPixelType(id).GetRowSizeFor(width);
}

// Sources, each pixel's value laid out as the format stores it.

// R, G, B from bits 16, 8 and 0.
Bytes Rgb24(const Values& v, uint32_t, uint32_t) {
    Bytes out;
    for (uint32_t p : v) {
        out.insert(out.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
    }
    return out;
}

// Y from bits 0..7 of each pixel; U and V from bits 8..15 and 16..23 of the
// pair's first pixel. A lone last pixel keeps its pair's four bytes.
Bytes Uyvy(const Values& v, uint32_t width, uint32_t height) {
    Bytes out(RowSize(0x40001, width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = out.data() + y * RowSize(0x40001, width);
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t p = v[size_t(y) * width + x];
            uint8_t* pair = row + 4 * (x / 2);
            if (x % 2 == 0) {
                pair[0] = uint8_t(p >> 8);
                pair[2] = uint8_t(p >> 16);
            }
            pair[1 + 2 * (x % 2)] = uint8_t(p);
        }
    }
    return out;
}

// The low 16 bits as a little-endian word, high bits and all.
Bytes Words16(const Values& v, uint32_t, uint32_t) {
    Bytes out;
    for (uint32_t p : v) {
        out.insert(out.end(), {uint8_t(p), uint8_t(p >> 8)});
    }
    return out;
}

// Samples of `depth` bits in rows of the packed type's size; `place` puts
// sample s of column x into its row.
template <typename Place>
Bytes Packed(uint64_t id, uint32_t depth, const Values& v, uint32_t width, uint32_t height,
             Place place) {
    const size_t rowSize = RowSize(id, width);
    Bytes out(rowSize * height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            place(out.data() + y * rowSize, x, v[size_t(y) * width + x] & ((1u << depth) - 1));
        }
    }
    return out;
}

// As a bit stream, the first sample in the low bits.
Bytes BitStream(uint64_t id, uint32_t depth, const Values& v, uint32_t width, uint32_t height) {
    return Packed(id, depth, v, width, height, [depth](uint8_t* row, uint32_t x, uint32_t s) {
        const size_t bit = size_t(x) * depth;
        const uint32_t shifted = s << (bit % 8);
        row[bit / 8] |= uint8_t(shifted);
        row[bit / 8 + 1] |= uint8_t(shifted >> 8);
    });
}

Bytes BitStream12(const Values& v, uint32_t width, uint32_t height) {
    return BitStream(0x410003, 12, v, width, height);
}

Bytes BitStream10(const Values& v, uint32_t width, uint32_t height) {
    return BitStream(0x410002, 10, v, width, height);
}

// In pairs: top eight bits in bytes 0 and 2, low nibbles in 1.
Bytes Pair12(const Values& v, uint32_t width, uint32_t height) {
    return Packed(0x410009, 12, v, width, height, [](uint8_t* row, uint32_t x, uint32_t s) {
        uint8_t* pair = row + 3 * (x / 2);
        pair[x % 2 == 0 ? 0 : 2] = uint8_t(s >> 4);
        pair[1] |= uint8_t((s & 0xF) << (4 * (x % 2)));
    });
}

// References: what each pixel must become.

Bytes Luma(const Values& v, uint32_t, uint32_t) {
    Bytes out;
    for (uint32_t p : v) {
        const uint32_t r = p >> 16 & 255, g = p >> 8 & 255, b = p & 255;
        out.push_back(uint8_t((4899 * r + 9617 * g + 1868 * b + 8192) >> 14));
    }
    return out;
}

// Full-range BT.601 in 14-bit fixed point, rounded to nearest.
Bytes UyvyRgb(const Values& v, uint32_t width, uint32_t height) {
    Bytes out;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t first = v[size_t(y) * width + x - x % 2];
            const int luma = int(v[size_t(y) * width + x] & 255);
            const int d = int(first >> 8 & 255) - 128, e = int(first >> 16 & 255) - 128;
            out.push_back(Clamp8(luma + ((22970 * e + 8192) >> 14)));
            out.push_back(Clamp8(luma + ((-5638 * d - 11700 * e + 8192) >> 14)));
            out.push_back(Clamp8(luma + ((29032 * d + 8192) >> 14)));
        }
    }
    return out;
}

// The top eight of each sample's BITS bits.
template <unsigned BITS>
Bytes TopEightOf(const Values& v, uint32_t, uint32_t) {
    Bytes out;
    for (uint32_t p : v) {
        out.push_back(uint8_t((p & ((1u << BITS) - 1)) >> (BITS - 8)));
    }
    return out;
}

Bytes Samples12(const Values& v, uint32_t, uint32_t) {
    Bytes out;
    for (uint32_t p : v) {
        out.insert(out.end(), {uint8_t(p), uint8_t((p & 0xFFF) >> 8)});
    }
    return out;
}

struct Case {
    const char* name;
    uint64_t from, to;
    Bytes (*source)(const Values&, uint32_t, uint32_t);
    Bytes (*reference)(const Values&, uint32_t, uint32_t);
    uint32_t (*every)(size_t i);  // pixel i of a frame that meets every value
    size_t count;                 // pixels it needs
};

uint32_t Itself(size_t i) {
    return uint32_t(i);
}
// Every R with every G, and every B.
uint32_t EveryChannel(size_t i) {
    return uint32_t((i & 255) << 16 | (i >> 8 & 255) << 8 | (i >> 12 & 255));
}
// Every Y; every U with every V in the first pixels of pairs.
uint32_t EveryChroma(size_t i) {
    return uint32_t((i & 255) | (i >> 2 & 0xFFFF) << 8);
}

const Case kCases[] = {
    {"RGB24 to Gray8", 0x20002, 0x10001, Rgb24, Luma, EveryChannel, 1 << 20},
    {"YUV 4:2:2 to RGB24", 0x40001, 0x20002, Uyvy, UyvyRgb, EveryChroma, 1 << 18},
    {"Gray12 to Gray8", 0x10003, 0x10001, Words16, TopEightOf<12>, Itself, 1 << 16},
    {"Gray16 to Gray8", 0x10005, 0x10001, Words16, TopEightOf<16>, Itself, 1 << 16},
    {"Gray12 normalized to Gray8", 0x110003, 0x10001, Words16, TopEightOf<16>, Itself, 1 << 16},
    {"Gray12 bit stream to Gray8", 0x410003, 0x10001, BitStream12, TopEightOf<12>, Itself, 1 << 12},
    {"Gray10 bit stream to Gray8", 0x410002, 0x10001, BitStream10, TopEightOf<10>, Itself, 1 << 10},
    {"Mono12Packed to Gray12", 0x410009, 0x10003, Pair12, Samples12, Itself, 1 << 12},
    {"Mono12Packed to Gray8", 0x410009, 0x10001, Pair12, TopEightOf<12>, Itself, 1 << 12},
};

// A scrambled value per pixel, so that neighbours differ in every bit.
Values Scrambled(size_t count) {
    Values v(count);
    for (size_t i = 0; i < count; ++i) {
        v[i] = uint32_t(i * 2654435761u) >> 4 ^ uint32_t(i);
    }
    return v;
}

void Check(const Case& c, const Values& values, uint32_t width, uint32_t height) {
    const Bytes got = Convert(c.from, c.to, c.source(values, width, height), width, height);
    const Bytes expected = c.reference(values, width, height);
    ASSERT_EQ(got.size(), expected.size());
    const auto [a, b] = std::mismatch(got.begin(), got.end(), expected.begin());
    EXPECT_TRUE(a == got.end()) << "first difference at byte " << (a - got.begin()) << ": "
                                << int(*a) << " instead of " << int(*b);
}

}  // namespace

TEST(VectorPaths, EveryRowLengthMatchesThePlainReference) {
    for (const Case& c : kCases) {
        for (uint32_t width = 1; width <= 50; ++width) {
            SCOPED_TRACE(testing::Message() << c.name << ", width " << width);
            Check(c, Scrambled(size_t(width) * 3), width, 3);
        }
    }
}

TEST(VectorPaths, EverySampleValueMatchesThePlainReference) {
    constexpr uint32_t kWidth = 4097;  // odd, and one pixel past whole blocks
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const uint32_t height = uint32_t((c.count + kWidth - 1) / kWidth);
        Values values(size_t(kWidth) * height);
        for (size_t i = 0; i < values.size(); ++i) {
            values[i] = c.every(i % c.count);
        }
        Check(c, values, kWidth, height);
    }
}

namespace {

// Bilinear interpolation from its definition, pixel by pixel: a colour a
// pixel lacks is the mean of its direct neighbours of that colour or, where
// none has it, of its diagonal ones, rounded to nearest with halves up; a
// neighbour outside the frame is mirrored from the inside (column -1 reads
// column 1). `pattern` gives the colours of the first two pixels of rows 0
// and 1 (0 red, 1 green, 2 blue); out: R, G, B or B, G, R, 255.
Bytes InterpolatedByHand(const Bytes& mosaic, uint32_t width, uint32_t height,
                         const std::array<int, 4>& pattern, bool bgra) {
    auto mirror = [](int v, uint32_t size) {
        return v < 0 ? -v : v >= int(size) ? 2 * int(size) - 2 - v : v;
    };
    auto colour = [&](int x, int y) { return pattern[size_t(2 * (y & 1) + (x & 1))]; };
    auto sample = [&](int x, int y) {
        return uint32_t(mosaic[size_t(mirror(y, height)) * width + size_t(mirror(x, width))]);
    };
    static constexpr int kDirect[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    static constexpr int kDiagonal[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    Bytes out;
    for (int y = 0; y < int(height); ++y) {
        for (int x = 0; x < int(width); ++x) {
            uint8_t rgb[3];
            for (int c = 0; c < 3; ++c) {
                uint32_t sum = 0, count = 0;
                for (const auto* ring : {kDirect, kDiagonal}) {
                    for (int i = 0; i < 4 && colour(x, y) != c; ++i) {
                        if (colour(x + ring[i][0], y + ring[i][1]) == c) {
                            sum += sample(x + ring[i][0], y + ring[i][1]);
                            ++count;
                        }
                    }
                    if (count > 0) {
                        break;
                    }
                }
                rgb[c] = uint8_t(colour(x, y) == c ? sample(x, y) : (sum + count / 2) / count);
            }
            if (bgra) {
                out.insert(out.end(), {rgb[2], rgb[1], rgb[0], 255});
            } else {
                out.insert(out.end(), {rgb[0], rgb[1], rgb[2]});
            }
        }
    }
    return out;
}

// Every source of a Bayer frame whose 8-bit destination is interpolated from
// the top eight bits of its samples: a woven 8-bit mosaic, the same stored
// field by field, and 12-bit samples packed as a bit stream or in words. Each
// must give the reference's bytes, edges included, on row lengths around the
// vector kernels' blocks of 16 and 32 pixels.
void CheckMosaic(const Values& values, uint32_t width, uint32_t height) {
    Bytes woven(values.size()), fields(values.size());
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t stored = y % 2 == 0 ? y / 2 : (height + 1) / 2 + y / 2;
        for (uint32_t x = 0; x < width; ++x) {
            woven[size_t(y) * width + x] = uint8_t((values[size_t(y) * width + x] & 0xFFF) >> 4);
        }
        std::copy_n(woven.begin() + size_t(y) * width, width,
                    fields.begin() + size_t(stored) * width);
    }
    const Bytes packed = BitStream12(values, width, height);
    const Bytes words = Words16(values, width, height);
    struct Pattern {
        uint32_t flag;
        std::array<int, 4> colours;
    };
    const Pattern patterns[] = {{KvConversion::BAYER_GRBG, {1, 0, 2, 1}},
                                {KvConversion::BAYER_GBRG, {1, 2, 0, 1}},
                                {KvConversion::BAYER_RGGB, {0, 1, 1, 2}},
                                {KvConversion::BAYER_BGGR, {2, 1, 1, 0}}};
    for (const Pattern& p : patterns) {
        for (const bool bgra : {false, true}) {
            SCOPED_TRACE(testing::Message() << width << " x " << height << ", pattern 0x"
                                            << std::hex << p.flag << (bgra ? ", BGR32" : ""));
            const uint64_t to = bgra ? 0x20007 : 0x20002;
            const uint32_t flags = p.flag | KvConversion::INTERPOLATE;
            const Bytes expected = InterpolatedByHand(woven, width, height, p.colours, bgra);
            EXPECT_EQ(Convert(0x20010, to, woven, width, height, flags), expected);
            EXPECT_EQ(Convert(0x220010, to, fields, width, height, flags), expected);
            EXPECT_EQ(Convert(0x420012, to, packed, width, height, flags), expected);
            // Words: bits above the twelve must not reach the result.
            EXPECT_EQ(Convert(0x20012, to, words, width, height, flags), expected);
        }
    }
}

}  // namespace

TEST(VectorPaths, MosaicsInterpolateAsByHandOnEveryRowLength) {
    for (uint32_t width = 2; width <= 72; ++width) {
        CheckMosaic(Scrambled(size_t(width) * 4), width, 4);
    }
}

// A frame that holds every 12-bit value, so every reduced sample meets the
// kernels, with blocks of both widths and a plain tail in each row.
TEST(VectorPaths, DeepMosaicsInterpolateAsTheirTopBits) {
    constexpr uint32_t kWidth = 67, kHeight = 63;
    Values values(size_t(kWidth) * kHeight);
    for (size_t i = 0; i < values.size(); ++i) {
        values[i] = uint32_t(i * 2731 % 4096);
    }
    CheckMosaic(values, kWidth, kHeight);
}

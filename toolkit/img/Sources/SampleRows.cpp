/*
 * Turns one row of a camera's sample format into plain 8- or 16-bit samples, and writes such
 * samples into destination layouts. Decoders take a SampleFormat whose layout, depth and
 * normalized flag say where the bits sit: normalized words carry their sample in the top bits,
 * others in the low depth bits. Where a vector kernel exists, it handles a leading run and returns
 * how many pixels it did, and the scalar loop carries on from there. The 8-bit decoders return the
 * source row itself when it already has the wanted layout, and otherwise fill and return scratch,
 * so callers must use the returned pointer. A layout a function does not handle leaves its output
 * untouched.
 */
#include "SampleRows.h"

#include <algorithm>

#include "VectorRows.h"

namespace KvImgDetail {
namespace {

using L = KvPixelLayout;

uint16_t Mask(uint32_t depth) {
    // E.g. depth 10 gives 0x3FF, and depth 16 gives 0xFFFF.
    return uint16_t((1u << depth) - 1);
}

// One sample of the camera link's bit stream, for the tail of a row.
uint16_t BitStreamSample(const uint8_t* src, uint32_t index, uint32_t depth) {
    // Samples are packed least significant bit first. Index 3 at depth 10 starts at bit 30, so
    // bytes 3 and 4 are read and shifted right by 6: the same bits as the fourth sample of the
    // 10-bit loop.
    const size_t bit = size_t(index) * depth;
    const size_t first = bit / 8;
    const size_t last = (bit + depth - 1) / 8;
    uint32_t word = 0;
    // Reads only the bytes the sample touches, so the last sample never reads past its row.
    for (size_t b = first; b <= last; ++b) {
        word |= uint32_t(src[b]) << (8 * (b - first));
    }
    return uint16_t((word >> (bit % 8)) & Mask(depth));
}

void DecodeBitStream16(const uint8_t* s, uint32_t width, uint32_t depth, uint16_t* out) {
    uint32_t x = 0;
    if (depth == 10) {
        for (; x + 4 <= width; x += 4, s += 5) {
            // Five bytes hold four 10-bit samples, low bits first.
            out[x] = uint16_t(s[0] | (s[1] & 0x03) << 8);
            out[x + 1] = uint16_t(s[1] >> 2 | (s[2] & 0x0F) << 6);
            out[x + 2] = uint16_t(s[2] >> 4 | (s[3] & 0x3F) << 4);
            out[x + 3] = uint16_t(s[3] >> 6 | s[4] << 2);
        }
        // Steps back to the row start, since BitStreamSample indexes from there by x. x is a
        // multiple of 4 here (2 in the 12-bit case), so the byte count is exact.
        s -= size_t(x) * 10 / 8;
    } else if (depth == 12) {
        for (; x + 2 <= width; x += 2, s += 3) {
            out[x] = uint16_t(s[0] | (s[1] & 0x0F) << 8);
            out[x + 1] = uint16_t(s[1] >> 4 | s[2] << 4);
        }
        s -= size_t(x) * 12 / 8;
    }
    // Other depths, and the tail left by the fast loops, are taken one sample at a time.
    for (; x < width; ++x) {
        out[x] = BitStreamSample(s, x, depth);
    }
}

void DecodePair16(const uint8_t* s, uint32_t width, bool twelve, uint16_t* out) {
    uint32_t x = 0;
    if (twelve) {
        x = VectorPair12To16(s, width, out);
        s += size_t(x) / 2 * 3;
        for (; x + 2 <= width; x += 2, s += 3) {
            // Bytes 0 and 2 hold the two pixels' top eight bits; byte 1 holds their low nibbles,
            // the first pixel's in the low nibble.
            out[x] = uint16_t(s[0] << 4 | (s[1] & 0x0F));
            out[x + 1] = uint16_t(s[2] << 4 | s[1] >> 4);
        }
        if (x < width) {
            out[x] = uint16_t(s[0] << 4 | (s[1] & 0x0F));
        }
    } else {
        for (; x + 2 <= width; x += 2, s += 3) {
            // For 10 bits, byte 1 holds the first pixel's low bits at bits 0–1 and the second
            // pixel's at bits 4–5.
            out[x] = uint16_t(s[0] << 2 | (s[1] & 0x03));
            out[x + 1] = uint16_t(s[2] << 2 | (s[1] >> 4 & 0x03));
        }
        // A lone last pixel uses only the first two bytes of its triple.
        if (x < width) {
            out[x] = uint16_t(s[0] << 2 | (s[1] & 0x03));
        }
    }
}

uint8_t Clamp8(int v) {
    return uint8_t(std::clamp(v, 0, 255));
}

// Full-range BT.601 in 14-bit fixed point, rounded to nearest.
inline void YuvToRgb(int y, int u, int v, uint8_t* rgb) {
    const int d = u - 128;
    const int e = v - 128;
    // The coefficients are 1.402, 0.344, 0.714 and 1.772 times 16384. E.g. y 100, u 128, v 200
    // gives red 100 + 101 = 201, green 100 − 51 = 49 and blue 100.
    rgb[0] = Clamp8(y + ((22970 * e + 8192) >> 14));
    rgb[1] = Clamp8(y + ((-5638 * d - 11700 * e + 8192) >> 14));
    rgb[2] = Clamp8(y + ((29032 * d + 8192) >> 14));
}

// The top eight bits of a 16-bit YUV word.
inline uint8_t Yuv16To8(const SampleFormat& f, const uint8_t* p) {
    const uint16_t v = Load16(p);
    // Unnormalized, a 10-bit 0x3FF is masked and shifted right by 2, giving 0xFF.
    return f.normalized ? uint8_t(v >> 8) : uint8_t((v & Mask(f.depth)) >> (f.depth - 8));
}

}  // namespace

void DecodeMono16(const SampleFormat& f, const uint8_t* src, uint32_t width, uint16_t* out) {
    switch (f.layout) {
        case L::Mono8:
            // Widened without scaling, so the values stay in 0..255.
            std::copy(src, src + width, out);
            break;
        case L::Mono16:
            if (f.normalized) {
                // Normalized words are shifted down so the sample lands in the low depth bits, as
                // in the unnormalized case.
                const uint32_t shift = 16 - f.depth;
                for (size_t x = 0; x < width; ++x) {
                    out[x] = uint16_t(Load16(src + 2 * x) >> shift);
                }
            } else {
                const uint16_t mask = Mask(f.depth);
                for (size_t x = 0; x < width; ++x) {
                    // Bits above depth are cleared.
                    out[x] = Load16(src + 2 * x) & mask;
                }
            }
            break;
        case L::MonoBitStream:
            DecodeBitStream16(src, width, f.depth, out);
            break;
        case L::MonoPair10:
        case L::MonoPair12:
            DecodePair16(src, width, f.layout == L::MonoPair12, out);
            break;
        default:
            break;
    }
}

const uint8_t* DecodeMono8(const SampleFormat& f, const uint8_t* src, uint32_t width,
                           uint8_t* scratch) {
    switch (f.layout) {
        case L::Mono8:
            // No copy: the source row itself is returned.
            return src;
        case L::Mono16: {
            // A normalized word's top byte is its top eight bits.
            const uint16_t mask = f.normalized ? 0xFFFF : Mask(f.depth);
            // E.g. a 12-bit 0xABC becomes 0xAB.
            const uint32_t shift = f.normalized ? 8 : f.depth - 8;
            for (size_t x = VectorWordsTo8(src, width, mask, shift, scratch); x < width; ++x) {
                scratch[x] = uint8_t((Load16(src + 2 * x) & mask) >> shift);
            }
            return scratch;
        }
        case L::MonoPair10:
        case L::MonoPair12: {
            // The first and third byte of a pair are the pixels' top eight bits.
            uint32_t x = VectorPairTops(src, width, scratch);
            src += size_t(x) / 2 * 3;
            // Three bytes per two pixels.
            for (; x + 2 <= width; x += 2, src += 3) {
                scratch[x] = src[0];
                scratch[x + 1] = src[2];
            }
            if (x < width) {
                scratch[x] = src[0];
            }
            return scratch;
        }
        case L::MonoBitStream: {
            if (f.depth == 12) {
                uint32_t x = VectorBitStream12To8(src, width, scratch);
                src += size_t(x) / 2 * 3;
                for (; x + 2 <= width; x += 2, src += 3) {
                    // The first 12-bit sample spans bits 0–11, so its top eight bits are the high
                    // nibble of byte 0 and the low nibble of byte 1; the second sample's top eight
                    // bits are the whole of byte 2.
                    scratch[x] = uint8_t(src[0] >> 4 | src[1] << 4);
                    scratch[x + 1] = src[2];
                }
                if (x < width) {
                    scratch[x] = uint8_t(src[0] >> 4 | src[1] << 4);
                }
                return scratch;
            }
            // In chunks whose length keeps every chunk on a byte boundary,
            // after the vector kernel's blocks of 16 (20 bytes) where it has one.
            constexpr uint32_t kChunk = 256;
            // 256 samples at any depth take 32 × depth bytes, so each chunk starts on a whole
            // byte; at depth 10, a chunk that starts at x0 = 16 begins at byte 20.
            uint16_t samples[kChunk];
            const uint32_t shift = f.depth - 8;
            const uint32_t vector = f.depth == 10 ? VectorBitStream10To8(src, width, scratch) : 0;
            for (uint32_t x0 = vector; x0 < width; x0 += kChunk) {
                // The last chunk may be shorter.
                const uint32_t n = std::min(kChunk, width - x0);
                DecodeBitStream16(src + size_t(x0) * f.depth / 8, n, f.depth, samples);
                for (uint32_t i = 0; i < n; ++i) {
                    scratch[x0 + i] = uint8_t(samples[i] >> shift);
                }
            }
            return scratch;
        }
        default:
            return scratch;
    }
}

const uint8_t* DecodeRgb8(const SampleFormat& f, const uint8_t* src, uint32_t width,
                          uint8_t* scratch) {
    uint8_t* o = scratch;
    switch (f.layout) {
        case L::Rgb8:
            // Returned without copying.
            return src;
        case L::Bgr8:
            for (size_t x = 0; x < width; ++x, src += 3, o += 3) {
                o[0] = src[2];
                o[1] = src[1];
                o[2] = src[0];
            }
            break;
        case L::Rgba8:
            // Alpha is dropped; scratch holds packed RGB.
            for (size_t x = 0; x < width; ++x, src += 4, o += 3) {
                o[0] = src[0];
                o[1] = src[1];
                o[2] = src[2];
            }
            break;
        case L::Bgra8:
            for (size_t x = 0; x < width; ++x, src += 4, o += 3) {
                o[0] = src[2];
                o[1] = src[1];
                o[2] = src[0];
            }
            break;
        case L::Rgb16:
            if (f.normalized) {
                // Normalized words keep their top byte.
                for (size_t i = 0; i < size_t(3) * width; ++i) {
                    o[i] = uint8_t(Load16(src + 2 * i) >> 8);
                }
            } else {
                const uint16_t mask = Mask(f.depth);
                const uint32_t shift = f.depth - 8;
                for (size_t i = 0; i < size_t(3) * width; ++i) {
                    o[i] = uint8_t((Load16(src + 2 * i) & mask) >> shift);
                }
            }
            break;
        default:
            break;
    }
    return scratch;
}

void DecodeRgb16(const SampleFormat& f, const uint8_t* src, uint32_t width, uint16_t* out) {
    // Both branches leave the sample in the low depth bits, in 0..2^depth − 1.
    if (f.normalized) {
        const uint32_t shift = 16 - f.depth;
        for (size_t i = 0; i < size_t(3) * width; ++i) {
            out[i] = uint16_t(Load16(src + 2 * i) >> shift);
        }
    } else {
        const uint16_t mask = Mask(f.depth);
        for (size_t i = 0; i < size_t(3) * width; ++i) {
            out[i] = Load16(src + 2 * i) & mask;
        }
    }
}

void DecodeYuvRgb8(const SampleFormat& f, const uint8_t* s, uint32_t width, uint8_t* out) {
    uint32_t x = 0;
    switch (f.layout) {
        case L::Yuv422:
            x = VectorUyvyToRgb(s, width, out);
            s += size_t(x) * 2;
            out += size_t(x) * 3;
            // UYVY order, U, Y0, V, Y1: both pixels share U and V.
            for (; x + 2 <= width; x += 2, s += 4, out += 6) {
                YuvToRgb(s[1], s[0], s[2], out);
                YuvToRgb(s[3], s[0], s[2], out + 3);
            }
            // With an odd width, the last pixel uses the first half of its group.
            if (x < width) {
                YuvToRgb(s[1], s[0], s[2], out);
            }
            break;
        case L::Yuv422x16:
            for (; x < width; ++x, out += 3) {
                // Eight bytes per pair, as 16-bit words U, Y0, V, Y1: an even x takes the word at
                // offset 2, an odd x the word at offset 6.
                const uint8_t* pair = s + size_t(x / 2) * 8;
                YuvToRgb(Yuv16To8(f, pair + 2 + 4 * (x & 1)), Yuv16To8(f, pair),
                         Yuv16To8(f, pair + 4), out);
            }
            break;
        case L::Yuv444:
            for (; x < width; ++x, s += 3, out += 3) {
                // Three bytes per pixel, in the order U, Y, V.
                YuvToRgb(s[1], s[0], s[2], out);
            }
            break;
        case L::Yuv411: {
            // Six bytes per four pixels: U, Y0, Y1, V, Y2, Y3.
            static constexpr uint8_t kLumaAt[4] = {1, 2, 4, 5};
            for (; x < width; ++x, out += 3) {
                const uint8_t* group = s + size_t(x / 4) * 6;
                YuvToRgb(group[kLumaAt[x & 3]], group[0], group[3], out);
            }
            break;
        }
        default:
            break;
    }
}

void DecodeYuvLuma8(const SampleFormat& f, const uint8_t* s, uint32_t width, uint8_t* out) {
    switch (f.layout) {
        case L::Yuv422:
            for (size_t x = 0; x < width; ++x) {
                out[x] = s[2 * x + 1];
            }
            break;
        case L::Yuv422x16:
            for (size_t x = 0; x < width; ++x) {
                // Offset 4x + 2 lands on Y0 at 2 and Y1 at 6 within each 8-byte pair.
                out[x] = Yuv16To8(f, s + 4 * size_t(x) + 2);
            }
            break;
        case L::Yuv444:
            for (size_t x = 0; x < width; ++x) {
                out[x] = s[3 * x + 1];
            }
            break;
        case L::Yuv411: {
            static constexpr uint8_t kLumaAt[4] = {1, 2, 4, 5};
            for (size_t x = 0; x < width; ++x) {
                out[x] = s[size_t(x / 4) * 6 + kLumaAt[x & 3]];
            }
            break;
        }
        default:
            break;
    }
}

void WriteGrayTo8(KvPixelLayout dst, const uint8_t* gray, uint32_t width, uint8_t* out) {
    switch (dst) {
        case L::Mono8:
            std::memcpy(out, gray, width);
            break;
        case L::Rgb8:
        case L::Bgr8:
            for (size_t x = 0; x < width; ++x, out += 3) {
                // The grey value goes to all three channels, so RGB and BGR come out the same.
                out[0] = out[1] = out[2] = gray[x];
            }
            break;
        case L::Rgba8:
        case L::Bgra8:
            for (size_t x = 0; x < width; ++x, out += 4) {
                out[0] = out[1] = out[2] = gray[x];
                // Alpha is set opaque.
                out[3] = 255;
            }
            break;
        default:
            break;
    }
}

void WriteRgbTo8(KvPixelLayout dst, const uint8_t* rgb, uint32_t width, uint8_t* out) {
    switch (dst) {
        case L::Mono8:
            // The vector kernel covers a leading run; the rest goes through Luma one pixel at a
            // time.
            for (size_t x = VectorLuma(rgb, width, out); x < width; ++x) {
                out[x] = Luma(rgb[3 * x], rgb[3 * x + 1], rgb[3 * x + 2]);
            }
            break;
        case L::Rgb8:
            std::memcpy(out, rgb, size_t(width) * 3);
            break;
        case L::Bgr8:
            for (size_t x = 0; x < width; ++x, rgb += 3, out += 3) {
                out[0] = rgb[2];
                out[1] = rgb[1];
                out[2] = rgb[0];
            }
            break;
        case L::Rgba8:
            for (size_t x = 0; x < width; ++x, rgb += 3, out += 4) {
                out[0] = rgb[0];
                out[1] = rgb[1];
                out[2] = rgb[2];
                out[3] = 255;
            }
            break;
        case L::Bgra8:
            for (size_t x = 0; x < width; ++x, rgb += 3, out += 4) {
                out[0] = rgb[2];
                out[1] = rgb[1];
                out[2] = rgb[0];
                out[3] = 255;
            }
            break;
        default:
            break;
    }
}

void WriteGrayTo16(KvPixelLayout dst, const uint16_t* gray, uint32_t width, uint32_t depth,
                   bool top, uint8_t* out) {
    // With top set, samples move into the high bits, so depth 12 turns 0xABC into 0xABC0;
    // otherwise they stay in the low bits.
    const uint32_t shift = top ? 16 - depth : 0;
    // Rgb16 repeats the word in all three channels; any other destination gets one word per pixel.
    if (dst == L::Rgb16) {
        for (size_t x = 0; x < width; ++x, out += 6) {
            const uint16_t v = uint16_t(gray[x] << shift);
            Store16(out, v);
            Store16(out + 2, v);
            Store16(out + 4, v);
        }
    } else {
        for (size_t x = 0; x < width; ++x) {
            Store16(out + 2 * x, uint16_t(gray[x] << shift));
        }
    }
}

void WriteRgbTo16(const uint16_t* rgb, uint32_t width, uint32_t depth, uint8_t* out) {
    // Always top-aligned; depth 16 shifts by 0.
    const uint32_t shift = 16 - depth;
    for (size_t i = 0; i < size_t(3) * width; ++i) {
        Store16(out + 2 * i, uint16_t(rgb[i] << shift));
    }
}

}  // namespace KvImgDetail

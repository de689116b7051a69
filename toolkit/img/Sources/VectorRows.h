#pragma once
// The hot row kernels with x86-64 vector instructions. Each does the same
// arithmetic as the plain loop in SampleRows.cpp, bit for bit, on a leading
// run of whole blocks of pixels, and returns how many pixels it did; the plain
// loop finishes the row from there. On another processor, or one without the
// instructions a kernel needs, a kernel does nothing and returns 0.
//
// Loads and stores stay inside the row: a kernel reads only the bytes its
// pixels occupy and writes only the pixels it returns.

#include <cstdint>

namespace KvImgDetail {

// R, G, B triplets to their luma (SampleRows.h's Luma).
uint32_t VectorLuma(const uint8_t* rgb, uint32_t width, uint8_t* out);

// U Y V Y pairs to R, G, B triplets, full-range BT.601 as YuvToRgb.
uint32_t VectorUyvyToRgb(const uint8_t* uyvy, uint32_t width, uint8_t* out);

// 16-bit little-endian words to ((word & mask) >> shift), shift <= 8 and the
// result within eight bits.
uint32_t VectorWordsTo8(const uint8_t* words, uint32_t width, uint16_t mask, uint32_t shift,
                        uint8_t* out);

// The top eight bits of 12-bit samples packed as a bit stream (two samples
// in three bytes, the first in the low bits).
uint32_t VectorBitStream12To8(const uint8_t* src, uint32_t width, uint8_t* out);
// The same for 10-bit samples, four in five bytes.
uint32_t VectorBitStream10To8(const uint8_t* src, uint32_t width, uint8_t* out);

// 12-bit pair-packed samples (the top eight bits of each pixel in bytes 0 and
// 2, both low nibbles in byte 1) to 16-bit samples.
uint32_t VectorPair12To16(const uint8_t* src, uint32_t width, uint16_t* out);

// The top eight bits of pair-packed samples (10 or 12 bits): bytes 0 and 2
// of each pair.
uint32_t VectorPairTops(const uint8_t* src, uint32_t width, uint8_t* out);

}  // namespace KvImgDetail

#pragma once
// The chunk data the plain camera appends to each image when asked to: its
// frame counter and its timestamp, each a chunk of 8 big-endian bytes closed
// by a trailer of chunk id and length, so that a host reads them from the end.

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr uint32_t SIM_CHUNK_FRAME_COUNTER = 0x4B560001;
inline constexpr uint32_t SIM_CHUNK_TIMESTAMP = 0x4B560002;
// What the chunks add to an image's payload.
inline constexpr size_t SIM_CHUNK_BYTES = 2 * (8 + 8);

// Appends the frame counter chunk, then the timestamp chunk.
void SimAppendChunks(std::vector<uint8_t>& payload, uint64_t frameCounter, uint64_t timestamp);

/*
 * Appends the camera's chunk data after an image payload: a frame counter chunk, then a timestamp
 * chunk, each 16 bytes, so every call grows the payload by 32 bytes.
 */
#include "SimChunkData.h"

#include "KvByteOrder.h"

namespace {

void AppendChunk(std::vector<uint8_t>& payload, uint32_t id, uint64_t value) {
    const size_t at = payload.size();
    payload.resize(at + 16);
    KvBigEndian::Put32(&payload[at], static_cast<uint32_t>(value >> 32));
    KvBigEndian::Put32(&payload[at + 4], static_cast<uint32_t>(value));
    KvBigEndian::Put32(&payload[at + 8], id);
    // Each chunk's id and length come after its data.
    KvBigEndian::Put32(&payload[at + 12], 8);
}

}  // namespace

void SimAppendChunks(std::vector<uint8_t>& payload, uint64_t frameCounter, uint64_t timestamp) {
    AppendChunk(payload, SIM_CHUNK_FRAME_COUNTER, frameCounter);
    AppendChunk(payload, SIM_CHUNK_TIMESTAMP, timestamp);
}

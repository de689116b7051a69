/*
 * Holds one atomic layout word, read and written big-endian whatever the offset; a write above
 * VIDEO_SAMPLES_PACKED is refused with INVALID_PARAMETER and leaves the word unchanged.
 */
#include "SimVideoSamplesBlock.h"

#include "KvByteOrder.h"
#include "KvGvcp.h"

uint16_t SimVideoSamplesBlock::Read(uint32_t, std::span<uint8_t> out) {
    KvBigEndian::Put32(out.data(), m_nLayout.load());
    return Gvcp::Status::SUCCESS;
}

uint16_t SimVideoSamplesBlock::Write(uint32_t, std::span<const uint8_t> data) {
    const uint32_t layout = KvBigEndian::Get32(data.data());
    if (layout > KvDeviceReg::VIDEO_SAMPLES_PACKED) {
        return Gvcp::Status::INVALID_PARAMETER;
    }
    m_nLayout = layout;
    return Gvcp::Status::SUCCESS;
}

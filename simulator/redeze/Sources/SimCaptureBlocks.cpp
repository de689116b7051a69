/*
 * Presents the capture module as one register block over KvCaptureReg's range, passing every read
 * and write to the module with the offset unchanged.
 */
#include "SimCaptureBlocks.h"

#include "KvCaptureRegisters.h"

uint32_t SimCaptureBlock::Base() const {
    return KvCaptureReg::BASE;
}
uint32_t SimCaptureBlock::Size() const {
    return KvCaptureReg::SIZE;
}
uint16_t SimCaptureBlock::Read(uint32_t offset, std::span<uint8_t> out) {
    return m_Module.Read(offset, out);
}
uint16_t SimCaptureBlock::Write(uint32_t offset, std::span<const uint8_t> data) {
    return m_Module.Write(offset, data);
}

// The camera's CC pulse generator and external-trigger delays: the blocks of
// the device it is connected to (KovraIoBlocks.h), refused for a multicast
// slave, and run under the GPIO program the camera has loaded.

#include "KovraIoBlocks.h"
#include "KovraLog.h"
#include "KvDevice.h"
#include "VarkelKovra.h"

// Every operation here refuses a multicast slave and needs the camera's device.
#define KOVRA_DEVICE(variable)                                                           \
    if (IsMulticastSlave()) {                                                            \
        VL_ERROR(KOVRA_LOG, "KovraCIL: ERROR!!! IsMulticastSlave!!!");                   \
        return KvCode::MULTICAST_SLAVE;                                                  \
    }                                                                                    \
    KvDevice* variable = GetDevice();                                                    \
    if (!variable) {                                                                     \
        return KV_ERROR("VarkelKovra: the camera has no device", KvCode::NOT_CONNECTED); \
    }

namespace {

// The qualified call reaches KvCameraLink's own GetParameter and skips any override in
// VarkelKovra.
KvResult ReadGpioProgram(VarkelKovra& camera, int64_t& program) {
    return camera.KvCameraLink::GetParameter(KvString(KovraName(KovraRow::GPIO_PROGRAM)), program);
}

}  // namespace

// The GPIO program is read first, so a failed read is returned before the multicast-slave and
// device checks run.
KvResult VarkelKovra::SetCCPulseGeneratorData(int64_t widthNs, int64_t delayNs,
                                              uint32_t granularity, unsigned long count) {
    int64_t program = 0;
    if (const KvResult r = ReadGpioProgram(*this, program)) {
        return r;
    }
    // Leaves this method early, with an error code, on a multicast slave or when there is no
    // device.
    KOVRA_DEVICE(device)
    return KovraWriteCCPulseGenerator(*device, {widthNs, delayNs, granularity, count}, *this);
}

KvResult VarkelKovra::GetCCPulseGeneratorData(int64_t& widthNs, int64_t& delayNs,
                                              uint32_t& granularity, unsigned long& count) {
    KOVRA_DEVICE(device)
    KovraPulseTrain train;
    // The output arguments are written only on success; on failure the caller's variables keep
    // their old values.
    const KvResult result = KovraReadCCPulseGenerator(*device, train, *this);
    if (result == KvCode::OK) {
        widthNs = train.m_nWidthNs;
        delayNs = train.m_nDelayNs;
        granularity = train.m_nGranularity;
        count = train.m_nCount;
    }
    return result;
}

KvResult VarkelKovra::StartCCPulseGenerator() {
    int64_t program = 0;
    if (const KvResult r = ReadGpioProgram(*this, program)) {
        return r;
    }
    // The program read above is passed along with the device to KovraStartCCPulseGenerator.
    KOVRA_DEVICE(device)
    return KovraStartCCPulseGenerator(*device, program, *this);
}

KvResult VarkelKovra::StopCCPulseGenerator() {
    KOVRA_DEVICE(device)
    return KovraStopCCPulseGenerator(*device, *this);
}

KvResult VarkelKovra::IsCCPulseGeneratorStarted(bool& running) {
    // Cleared first, so every early return reports a generator that is not running.
    running = false;
    int64_t program = 0;
    if (const KvResult r = ReadGpioProgram(*this, program)) {
        return r;
    }
    KOVRA_DEVICE(device)
    return KovraIsCCPulseGeneratorRunning(*device, program, running, *this);
}

// The microseconds go unchanged to KovraWriteProgDelay, behind the same slave and device checks.
KvResult VarkelKovra::SetExtTriggerProgDelay(int64_t microseconds) {
    KOVRA_DEVICE(device)
    return KovraWriteProgDelay(*device, microseconds, *this);
}

KvResult VarkelKovra::GetExtTriggerProgDelay(int64_t& microseconds) {
    KOVRA_DEVICE(device)
    return KovraReadProgDelay(*device, microseconds, *this);
}

// The tick count goes unchanged to KovraWriteEncoderTicks.
KvResult VarkelKovra::SetExtTriggerEncoderTicks(unsigned long ticks) {
    KOVRA_DEVICE(device)
    return KovraWriteEncoderTicks(*device, ticks, *this);
}

KvResult VarkelKovra::GetExtTriggerEncoderTicks(unsigned long& ticks) {
    KOVRA_DEVICE(device)
    return KovraReadEncoderTicks(*device, ticks, *this);
}

#undef KOVRA_DEVICE

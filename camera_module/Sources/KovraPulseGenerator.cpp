// The CC pulse generator and the external trigger's delays, in the device's
// I/O block.

#include "KovraIoPrograms.h"
#include "KovraLog.h"
#include "KvDevice.h"
#include "KvDeviceExtension.h"
#include "KvThread.h"
#include "VarkelKovra.h"

namespace {

constexpr uint32_t COUNTER_0 = 32;
constexpr uint32_t DELAYER_0 = 48;
constexpr uint32_t CONTROL_BITS = 4101;
constexpr uint32_t CC_GENERATORS[] = {0, 2, 3};
constexpr unsigned long CONTINUOUS = 0xFFFFFFFF;

// Pulse generator parameters.
constexpr uint32_t PG_WIDTH = 0, PG_DELAY = 1, PG_GRANULARITY = 2, PG_RUNNING = 3, PG_LEVEL = 4;
// Counter parameters.
constexpr uint32_t COUNT_TARGET = 4, COUNT_CURRENT = 5;

struct PulseSetting {
    uint32_t m_nWidth = 0;
    uint32_t m_nDelay = 0;
    uint32_t m_nGranularity = 0;
};

KvResult WritePulse(KvDeviceExtension& pg, const PulseSetting& s, bool running) {
    KvResult r = pg.SetParameter(PG_WIDTH, s.m_nWidth);
    r = r ? r : pg.SetParameter(PG_DELAY, s.m_nDelay);
    r = r ? r : pg.SetParameter(PG_GRANULARITY, s.m_nGranularity);
    r = r ? r : pg.SetParameter(PG_RUNNING, running);
    r = r ? r : pg.SetParameter(PG_LEVEL, uint8_t{0});
    return r ? r : pg.Apply();
}

KvResult ReadPulse(KvDeviceExtension& pg, PulseSetting& s, bool& running) {
    KvResult r = pg.Refresh();
    r = r ? r : pg.GetParameter(PG_WIDTH, s.m_nWidth);
    r = r ? r : pg.GetParameter(PG_DELAY, s.m_nDelay);
    r = r ? r : pg.GetParameter(PG_GRANULARITY, s.m_nGranularity);
    return r ? r : pg.GetParameter(PG_RUNNING, running);
}

KvResult WriteCounterSettings(KvDeviceExtension& counter, uint8_t a, uint8_t b, uint8_t c,
                              uint8_t d) {
    KvResult r = counter.SetParameter(0u, a);
    r = r ? r : counter.SetParameter(1u, b);
    r = r ? r : counter.SetParameter(2u, c);
    r = r ? r : counter.SetParameter(3u, d);
    return r ? r : counter.Apply();
}

// The GPIO program the CC pulse generator runs under: only programs 0 and 4
// give it a generator (the first, or the second with the counter).
KvResult ReadCCProgram(VarkelKovra& camera, int64_t& program) {
    if (const KvResult r = camera.KvCameraLink::GetParameter(
            KvString(KovraName(KovraRow::GPIO_PROGRAM)), program)) {
        return r;
    }
    if (program != 0 && program != 4) {
        return KV_SET_ERROR(camera, "The CC pulse generator runs with GPIO programs 0 and 4 only",
                            KvCode::NOT_SUPPORTED);
    }
    return KvCode::OK;
}

}  // namespace

// Every operation here refuses a multicast slave and needs the device's block.
#define KOVRA_EXTENSION(variable, id)                                                    \
    if (IsMulticastSlave()) {                                                            \
        VL_ERROR(KOVRA_LOG, "KovraCIL: ERROR!!! IsMulticastSlave!!!");                   \
        return KvCode::MULTICAST_SLAVE;                                                  \
    }                                                                                    \
    KvDevice* device_##variable = GetDevice();                                           \
    if (!device_##variable) {                                                            \
        return KV_ERROR("VarkelKovra: the camera has no device", KvCode::NOT_CONNECTED); \
    }                                                                                    \
    KvDeviceExtension* variable = device_##variable->GetExtension(id);                   \
    if (!variable) {                                                                     \
        return SetErrorInfo(*device_##variable);                                         \
    }

KvResult VarkelKovra::SetCCPulseGeneratorData(int64_t widthNs, int64_t delayNs,
                                              uint32_t granularity, unsigned long count) {
    int64_t program = 0;
    if (const KvResult r =
            KvCameraLink::GetParameter(KvString(KovraName(KovraRow::GPIO_PROGRAM)), program)) {
        return r;
    }
    const KovraPulseFields fields = KovraPulseFieldsFor(
        static_cast<uint64_t>(widthNs), static_cast<uint64_t>(delayNs), granularity);
    const PulseSetting setting{static_cast<uint32_t>(fields.m_nWidth),
                               static_cast<uint32_t>(fields.m_nDelay), granularity};
    for (uint32_t id : CC_GENERATORS) {
        KOVRA_EXTENSION(pg, id)
        if (const KvResult r = WritePulse(*pg, setting, false)) {
            return SetErrorInfo(*pg);
        }
    }
    if (count == CONTINUOUS) {
        return KvCode::OK;
    }
    KOVRA_EXTENSION(counter, COUNTER_0)
    // The count is applied too: a value left in the extension never reaches
    // the device.
    if (WriteCounterSettings(*counter, 1, 0, 1, 5) != KvCode::OK ||
        counter->SetParameter(COUNT_TARGET, static_cast<uint32_t>(count)) != KvCode::OK ||
        counter->Apply() != KvCode::OK) {
        return SetErrorInfo(*counter);
    }
    return KvCode::OK;
}

KvResult VarkelKovra::GetCCPulseGeneratorData(int64_t& widthNs, int64_t& delayNs,
                                              uint32_t& granularity, unsigned long& count) {
    KOVRA_EXTENSION(pg, CC_GENERATORS[0])
    PulseSetting setting;
    bool running = false;
    if (ReadPulse(*pg, setting, running) != KvCode::OK) {
        return SetErrorInfo(*pg);
    }
    uint64_t width = 0, delay = 0;
    KovraPulseTimesFor({setting.m_nWidth, static_cast<int64_t>(setting.m_nDelay)},
                       setting.m_nGranularity, width, delay);
    widthNs = static_cast<int64_t>(width);
    delayNs = static_cast<int64_t>(delay);
    granularity = setting.m_nGranularity;
    KOVRA_EXTENSION(counter, COUNTER_0)
    uint32_t target = 0;
    if (counter->GetParameter(COUNT_TARGET, target) != KvCode::OK) {
        return SetErrorInfo(*counter);
    }
    count = target;
    return KvCode::OK;
}

KvResult VarkelKovra::StartCCPulseGenerator() {
    int64_t program = 0;
    if (const KvResult r = ReadCCProgram(*this, program)) {
        return r;
    }
    KOVRA_EXTENSION(pg, program == 0 ? CC_GENERATORS[0] : CC_GENERATORS[1])
    PulseSetting setting;
    bool running = false;
    if (ReadPulse(*pg, setting, running) != KvCode::OK ||
        WritePulse(*pg, setting, true) != KvCode::OK) {
        return SetErrorInfo(*pg);
    }
    if (program == 0) {
        return KvCode::OK;
    }
    // Program 4 counts the pulses: the control bits restart the counter.
    KOVRA_EXTENSION(bits, CONTROL_BITS)
    const auto writeBits = [&](uint16_t set, uint16_t clear) {
        KvResult r = bits->SetParameter(0u, set);
        r = r ? r : bits->SetParameter(1u, clear);
        r = r ? r : bits->SetParameter(2u, false);
        return r ? r : bits->Apply();
    };
    if (writeBits(1, 0) != KvCode::OK) {
        return SetErrorInfo(*bits);
    }
    KvThread::Sleep(10);
    if (writeBits(0, 1) != KvCode::OK) {
        return SetErrorInfo(*bits);
    }
    KOVRA_EXTENSION(counter, COUNTER_0)
    uint32_t target = 0;
    if (WriteCounterSettings(*counter, 1, 0, 1, 5) != KvCode::OK ||
        counter->GetParameter(COUNT_TARGET, target) != KvCode::OK ||
        counter->SetParameter(COUNT_TARGET, target) != KvCode::OK ||
        counter->Apply() != KvCode::OK) {
        return SetErrorInfo(*counter);
    }
    return KvCode::OK;
}

KvResult VarkelKovra::StopCCPulseGenerator() {
    KOVRA_EXTENSION(first, CC_GENERATORS[0])
    PulseSetting setting;
    bool running = false;
    if (ReadPulse(*first, setting, running) != KvCode::OK) {
        return SetErrorInfo(*first);
    }
    for (uint32_t id : CC_GENERATORS) {
        KOVRA_EXTENSION(pg, id)
        if (WritePulse(*pg, setting, false) != KvCode::OK) {
            return SetErrorInfo(*pg);
        }
    }
    return KvCode::OK;
}

KvResult VarkelKovra::IsCCPulseGeneratorStarted(bool& running) {
    running = false;
    int64_t program = 0;
    if (const KvResult r = ReadCCProgram(*this, program)) {
        return r;
    }
    KOVRA_EXTENSION(pg, program == 0 ? CC_GENERATORS[0] : CC_GENERATORS[1])
    PulseSetting setting;
    bool generating = false;
    if (ReadPulse(*pg, setting, generating) != KvCode::OK) {
        return SetErrorInfo(*pg);
    }
    if (program == 0) {
        running = generating;
        return KvCode::OK;
    }
    KOVRA_EXTENSION(counter, COUNTER_0)
    uint32_t current = 0, target = 0;
    if (counter->Refresh() != KvCode::OK ||
        counter->GetParameter(COUNT_CURRENT, current) != KvCode::OK ||
        counter->GetParameter(COUNT_TARGET, target) != KvCode::OK) {
        return SetErrorInfo(*counter);
    }
    running = generating && current < target;
    return KvCode::OK;
}

KvResult VarkelKovra::SetExtTriggerProgDelay(int64_t microseconds) {
    KOVRA_EXTENSION(delayer, DELAYER_0)
    KvResult r = delayer->SetParameter(0u, KovraDelayTicksFor(microseconds));
    r = r ? r : delayer->SetParameter(1u, uint8_t{2});
    r = r ? r : delayer->SetParameter(2u, uint8_t{4});
    r = r ? r : delayer->Apply();
    return r ? SetErrorInfo(*delayer) : KvCode::OK;
}

KvResult VarkelKovra::GetExtTriggerProgDelay(int64_t& microseconds) {
    KOVRA_EXTENSION(delayer, DELAYER_0)
    int64_t ticks = 0;
    if (delayer->Refresh() != KvCode::OK || delayer->GetParameter(0u, ticks) != KvCode::OK) {
        return SetErrorInfo(*delayer);
    }
    microseconds = KovraDelayMicrosecondsFor(ticks);
    return KvCode::OK;
}

KvResult VarkelKovra::SetExtTriggerEncoderTicks(unsigned long ticks) {
    KOVRA_EXTENSION(counter, COUNTER_0)
    if (counter->SetParameter(COUNT_TARGET, static_cast<uint32_t>(ticks)) != KvCode::OK ||
        counter->Apply() != KvCode::OK) {
        return SetErrorInfo(*counter);
    }
    return KvCode::OK;
}

KvResult VarkelKovra::GetExtTriggerEncoderTicks(unsigned long& ticks) {
    KOVRA_EXTENSION(counter, COUNTER_0)
    uint32_t value = 0;
    if (counter->GetParameter(COUNT_TARGET, value) != KvCode::OK) {
        return SetErrorInfo(*counter);
    }
    ticks = value;
    return KvCode::OK;
}

#undef KOVRA_EXTENSION

// The CC pulse generator and the external trigger's delays in the device's
// I/O block.

#include "KovraIoBlocks.h"

#include "KovraIoPrograms.h"
#include "KvDevice.h"
#include "KvDeviceExtension.h"
#include "KvThread.h"

namespace {

constexpr uint32_t COUNTER_0 = 32;
constexpr uint32_t DELAYER_0 = 48;
constexpr uint32_t CONTROL_BITS = 4101;
// Index 0 is the generator read back and used under program 0, and index 1 is used under program
// 4. Writes and stops cover all three generators.
constexpr uint32_t CC_GENERATORS[] = {0, 2, 3};

// Pulse generator parameters.
constexpr uint32_t PG_WIDTH = 0, PG_DELAY = 1, PG_GRANULARITY = 2, PG_RUNNING = 3, PG_LEVEL = 4;
// Counter parameters.
constexpr uint32_t COUNT_TARGET = 4, COUNT_CURRENT = 5;

// One generator's timing as raw register fields, not as nanoseconds.
struct PulseSetting {
    uint32_t m_nWidth = 0;
    uint32_t m_nDelay = 0;
    uint32_t m_nGranularity = 0;
};

// Any nonzero result counts as failure and skips the later steps. The level is always written as
// 0, and Apply runs only if every set succeeded.
KvResult WritePulse(KvDeviceExtension& pg, const PulseSetting& s, bool running) {
    KvResult r = pg.SetParameter(PG_WIDTH, s.m_nWidth);
    r = r ? r : pg.SetParameter(PG_DELAY, s.m_nDelay);
    r = r ? r : pg.SetParameter(PG_GRANULARITY, s.m_nGranularity);
    r = r ? r : pg.SetParameter(PG_RUNNING, running);
    r = r ? r : pg.SetParameter(PG_LEVEL, uint8_t{0});
    return r ? r : pg.Apply();
}

// Refreshes the extension before reading. The level is not read back.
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

// The extension, or null with the device's record copied into error.
KvDeviceExtension* Extension(KvDevice& device, uint32_t id, KvErrorInterface& error) {
    // Callers return error.GetErrorInfo() on null to pass on the device error recorded here.
    KvDeviceExtension* extension = device.GetExtension(id);
    if (!extension) {
        error.SetErrorInfo(device);
    }
    return extension;
}

// Only programs 0 and 4 have a generator mapping; any other program records NOT_SUPPORTED in
// error.
KvResult CheckCCProgram(int64_t program, KvErrorInterface& error) {
    if (program != 0 && program != 4) {
        return KV_SET_ERROR(error, "The CC pulse generator runs with GPIO programs 0 and 4 only",
                            KvCode::NOT_SUPPORTED);
    }
    return KvCode::OK;
}

// One pulse generator's extension and its setting, read.
KvResult ReadGenerator(KvDevice& device, uint32_t id, KvDeviceExtension*& pg, PulseSetting& setting,
                       bool& running, KvErrorInterface& error) {
    pg = Extension(device, id, error);
    if (!pg) {
        return error.GetErrorInfo();
    }
    return ReadPulse(*pg, setting, running) == KvCode::OK ? KvCode::OK : error.SetErrorInfo(*pg);
}

// The generator the train runs on under the GPIO program (pulse generator 0
// under program 0, 2 under program 4), read.
KvResult ReadProgramGenerator(KvDevice& device, int64_t program, KvDeviceExtension*& pg,
                              PulseSetting& setting, bool& running, KvErrorInterface& error) {
    if (const KvResult r = CheckCCProgram(program, error)) {
        return r;
    }
    return ReadGenerator(device, program == 0 ? CC_GENERATORS[0] : CC_GENERATORS[1], pg, setting,
                         running, error);
}

}  // namespace

// KovraPulseFieldsFor converts the nanosecond width and delay into fields at the train's
// granularity, truncated to 32 bits. The same stopped setting goes to all three generators. Unless
// the train is continuous, the counter then gets its four settings and the pulse count as its
// target.
KvResult KovraWriteCCPulseGenerator(KvDevice& device, const KovraPulseTrain& train,
                                    KvErrorInterface& error) {
    const KovraPulseFields fields =
        KovraPulseFieldsFor(static_cast<uint64_t>(train.m_nWidthNs),
                            static_cast<uint64_t>(train.m_nDelayNs), train.m_nGranularity);
    const PulseSetting setting{static_cast<uint32_t>(fields.m_nWidth),
                               static_cast<uint32_t>(fields.m_nDelay), train.m_nGranularity};
    for (uint32_t id : CC_GENERATORS) {
        KvDeviceExtension* pg = Extension(device, id, error);
        if (!pg) {
            return error.GetErrorInfo();
        }
        if (WritePulse(*pg, setting, false) != KvCode::OK) {
            return error.SetErrorInfo(*pg);
        }
    }
    // In continuous mode the counter is left untouched, so its previous target stays.
    if (train.m_nCount == KOVRA_CONTINUOUS) {
        return KvCode::OK;
    }
    KvDeviceExtension* counter = Extension(device, COUNTER_0, error);
    if (!counter) {
        return error.GetErrorInfo();
    }
    // WriteCounterSettings already applies the four settings. The target written after them needs
    // its own Apply.
    if (WriteCounterSettings(*counter, 1, 0, 1, 5) != KvCode::OK ||
        counter->SetParameter(COUNT_TARGET, static_cast<uint32_t>(train.m_nCount)) != KvCode::OK ||
        counter->Apply() != KvCode::OK) {
        return error.SetErrorInfo(*counter);
    }
    return KvCode::OK;
}

// Reads only the first generator, since a write puts the same setting into all three, plus the
// counter target. KovraPulseTimesFor converts the fields back to nanoseconds. m_nCount gets the
// target even for a train written as continuous.
KvResult KovraReadCCPulseGenerator(KvDevice& device, KovraPulseTrain& train,
                                   KvErrorInterface& error) {
    KvDeviceExtension* pg = nullptr;
    PulseSetting setting;
    bool running = false;
    if (const KvResult r = ReadGenerator(device, CC_GENERATORS[0], pg, setting, running, error)) {
        return r;
    }
    KvDeviceExtension* counter = Extension(device, COUNTER_0, error);
    if (!counter) {
        return error.GetErrorInfo();
    }
    uint32_t target = 0;
    if (counter->Refresh() != KvCode::OK ||
        counter->GetParameter(COUNT_TARGET, target) != KvCode::OK) {
        return error.SetErrorInfo(*counter);
    }
    uint64_t width = 0, delay = 0;
    KovraPulseTimesFor({setting.m_nWidth, static_cast<int64_t>(setting.m_nDelay)},
                       setting.m_nGranularity, width, delay);
    train.m_nWidthNs = static_cast<int64_t>(width);
    train.m_nDelayNs = static_cast<int64_t>(delay);
    train.m_nGranularity = setting.m_nGranularity;
    train.m_nCount = target;
    return KvCode::OK;
}

// Rewrites the program's generator with its current setting and running set to true, which is all
// program 0 needs. Program 4 then pulses control bit 0 and reprograms the counter.
KvResult KovraStartCCPulseGenerator(KvDevice& device, int64_t program, KvErrorInterface& error) {
    KvDeviceExtension* pg = nullptr;
    PulseSetting setting;
    bool running = false;
    if (const KvResult r = ReadProgramGenerator(device, program, pg, setting, running, error)) {
        return r;
    }
    if (WritePulse(*pg, setting, true) != KvCode::OK) {
        return error.SetErrorInfo(*pg);
    }
    if (program == 0) {
        return KvCode::OK;
    }
    // Program 4 counts the pulses: the control bits restart the counter.
    KvDeviceExtension* bits = Extension(device, CONTROL_BITS, error);
    if (!bits) {
        return error.GetErrorInfo();
    }
    // Each write sends both masks and false for parameter 2, then applies.
    const auto writeBits = [&](uint16_t set, uint16_t clear) {
        KvResult r = bits->SetParameter(0u, set);
        r = r ? r : bits->SetParameter(1u, clear);
        r = r ? r : bits->SetParameter(2u, false);
        return r ? r : bits->Apply();
    };
    if (writeBits(1, 0) != KvCode::OK) {
        return error.SetErrorInfo(*bits);
    }
    // Bit 0 stays set for 10 ms before it is cleared.
    KvThread::Sleep(10);
    if (writeBits(0, 1) != KvCode::OK) {
        return error.SetErrorInfo(*bits);
    }
    KvDeviceExtension* counter = Extension(device, COUNTER_0, error);
    if (!counter) {
        return error.GetErrorInfo();
    }
    // The target is read and written back unchanged, so the count set when the train was written
    // survives the reprogramming.
    uint32_t target = 0;
    if (WriteCounterSettings(*counter, 1, 0, 1, 5) != KvCode::OK ||
        counter->GetParameter(COUNT_TARGET, target) != KvCode::OK ||
        counter->SetParameter(COUNT_TARGET, target) != KvCode::OK ||
        counter->Apply() != KvCode::OK) {
        return error.SetErrorInfo(*counter);
    }
    return KvCode::OK;
}

// Stops all three generators, giving each the timing read from generator 0, so after
// KovraWriteCCPulseGenerator only the running flag changes.
KvResult KovraStopCCPulseGenerator(KvDevice& device, KvErrorInterface& error) {
    KvDeviceExtension* first = nullptr;
    PulseSetting setting;
    bool running = false;
    if (const KvResult r =
            ReadGenerator(device, CC_GENERATORS[0], first, setting, running, error)) {
        return r;
    }
    for (uint32_t id : CC_GENERATORS) {
        KvDeviceExtension* pg = Extension(device, id, error);
        if (!pg) {
            return error.GetErrorInfo();
        }
        if (WritePulse(*pg, setting, false) != KvCode::OK) {
            return error.SetErrorInfo(*pg);
        }
    }
    return KvCode::OK;
}

KvResult KovraIsCCPulseGeneratorRunning(KvDevice& device, int64_t program, bool& running,
                                        KvErrorInterface& error) {
    // Set to false first, so every failure path reports the generator as not running.
    running = false;
    KvDeviceExtension* pg = nullptr;
    PulseSetting setting;
    bool generating = false;
    if (const KvResult r = ReadProgramGenerator(device, program, pg, setting, generating, error)) {
        return r;
    }
    if (program == 0) {
        running = generating;
        return KvCode::OK;
    }
    KvDeviceExtension* counter = Extension(device, COUNTER_0, error);
    if (!counter) {
        return error.GetErrorInfo();
    }
    uint32_t current = 0, target = 0;
    if (counter->Refresh() != KvCode::OK ||
        counter->GetParameter(COUNT_CURRENT, current) != KvCode::OK ||
        counter->GetParameter(COUNT_TARGET, target) != KvCode::OK) {
        return error.SetErrorInfo(*counter);
    }
    // Under program 4 the train counts as running only while the generator runs and the count is
    // short of the target: current 5 and target 10 give true, while 10 and 10 give false.
    running = generating && current < target;
    return KvCode::OK;
}

// KovraDelayTicksFor converts microseconds to ticks, which are written along with two fixed
// parameters and applied. Any failure records the delayer's error.
KvResult KovraWriteProgDelay(KvDevice& device, int64_t microseconds, KvErrorInterface& error) {
    KvDeviceExtension* delayer = Extension(device, DELAYER_0, error);
    if (!delayer) {
        return error.GetErrorInfo();
    }
    KvResult r = delayer->SetParameter(0u, KovraDelayTicksFor(microseconds));
    r = r ? r : delayer->SetParameter(1u, uint8_t{2});
    r = r ? r : delayer->SetParameter(2u, uint8_t{4});
    r = r ? r : delayer->Apply();
    return r ? error.SetErrorInfo(*delayer) : KvCode::OK;
}

// The inverse of KovraWriteProgDelay. On failure, microseconds is left unchanged.
KvResult KovraReadProgDelay(KvDevice& device, int64_t& microseconds, KvErrorInterface& error) {
    KvDeviceExtension* delayer = Extension(device, DELAYER_0, error);
    if (!delayer) {
        return error.GetErrorInfo();
    }
    int64_t ticks = 0;
    if (delayer->Refresh() != KvCode::OK || delayer->GetParameter(0u, ticks) != KvCode::OK) {
        return error.SetErrorInfo(*delayer);
    }
    microseconds = KovraDelayMicrosecondsFor(ticks);
    return KvCode::OK;
}

// Writes only the counter target, truncated to 32 bits. COUNTER_0 also holds the CC train's count,
// so this call and a pulse-train write overwrite each other's target.
KvResult KovraWriteEncoderTicks(KvDevice& device, unsigned long ticks, KvErrorInterface& error) {
    KvDeviceExtension* counter = Extension(device, COUNTER_0, error);
    if (!counter) {
        return error.GetErrorInfo();
    }
    if (counter->SetParameter(COUNT_TARGET, static_cast<uint32_t>(ticks)) != KvCode::OK ||
        counter->Apply() != KvCode::OK) {
        return error.SetErrorInfo(*counter);
    }
    return KvCode::OK;
}

// Returns the counter target, not the current count.
KvResult KovraReadEncoderTicks(KvDevice& device, unsigned long& ticks, KvErrorInterface& error) {
    KvDeviceExtension* counter = Extension(device, COUNTER_0, error);
    if (!counter) {
        return error.GetErrorInfo();
    }
    uint32_t value = 0;
    if (counter->Refresh() != KvCode::OK ||
        counter->GetParameter(COUNT_TARGET, value) != KvCode::OK) {
        return error.SetErrorInfo(*counter);
    }
    ticks = value;
    return KvCode::OK;
}

// The device's I/O blocks behind the parameters: pulse generators, the GPIO
// input configuration and look-up-table program, the GPIO function
// selections. The instance keeps a working copy that "_get" fills from the
// device and "_set" writes to it.
#include <iterator>

#include "HFGInstance.h"
#include "HFGSetCall.h"
#include "KvDevice.h"
#include "KvDeviceExtension.h"

namespace {

// PULSE_GENERATORS is an extension type to count. The GPIO values are extension ids passed to
// KvGetExtension.
constexpr uint32_t PULSE_GENERATORS = 0;  // extension type
constexpr uint32_t GPIO_LOOK_UP_TABLE = 4096;
constexpr uint32_t GPIO_FUNCTIONS = 4098;
constexpr uint32_t GPIO_PROGRAM = 8;  // parameter of the look-up table
// These are the parameter indices inside a pulse generator; SetPulseGenField receives one of them
// as the call's id.
constexpr uint32_t PG_WIDTH = 0, PG_DELAY = 1, PG_GRANULARITY = 2, PG_PERIODIC = 3, PG_LEVEL = 4;

}  // namespace

// Always returns OK; the count comes straight from the device.
KvResult HFGInstance::CountPulseGenerators(uint32_t& count) {
    count = m_Grabber.GetDevice()->GetExtensionCountByType(PULSE_GENERATORS);
    return KvCode::OK;
}

// Refreshes the generator from the device, then reads all five fields. The working copy is updated
// only when every read succeeded, so a failure leaves the earlier values in place.
KvResult HFGInstance::ReadPulseGenerator(uint32_t index) {
    KvResult result = KvCode::OK;
    KvDeviceExtension* pulse = KvGetExtension(*m_Grabber.GetDevice(), index, result);
    if (!pulse || (result = pulse->Refresh()) != KvCode::OK) {
        return result;
    }
    uint32_t width = 0, delay = 0, granularity = 0;
    bool periodic = false;
    uint8_t level = 0;
    if ((result = pulse->GetParameter(PG_WIDTH, width)) != KvCode::OK ||
        (result = pulse->GetParameter(PG_DELAY, delay)) != KvCode::OK ||
        (result = pulse->GetParameter(PG_GRANULARITY, granularity)) != KvCode::OK ||
        (result = pulse->GetParameter(PG_PERIODIC, periodic)) != KvCode::OK ||
        (result = pulse->GetParameter(PG_LEVEL, level)) != KvCode::OK) {
        return result;
    }
    m_nPulseGenWidth = static_cast<uint16_t>(width);
    m_nPulseGenDelay = static_cast<uint16_t>(delay);
    m_nPulseGenGranularity = static_cast<uint8_t>(granularity);
    m_bPulseGenPeriodic = periodic;
    m_bPulseGenLevelTriggered = level != 0;
    return KvCode::OK;
}

// Writes the working copy's five fields and then applies them. It stops at the first refused
// field, in which case Apply is not called.
KvResult HFGInstance::WritePulseGenerator(uint32_t index) {
    KvResult result = KvCode::OK;
    KvDeviceExtension* pulse = KvGetExtension(*m_Grabber.GetDevice(), index, result);
    if (!pulse) {
        return result;
    }
    if ((result = pulse->SetParameter(PG_WIDTH, uint32_t{m_nPulseGenWidth})) != KvCode::OK ||
        (result = pulse->SetParameter(PG_DELAY, uint32_t{m_nPulseGenDelay})) != KvCode::OK ||
        (result = pulse->SetParameter(PG_GRANULARITY, uint32_t{m_nPulseGenGranularity})) !=
            KvCode::OK ||
        (result = pulse->SetParameter(PG_PERIODIC, m_bPulseGenPeriodic)) != KvCode::OK ||
        (result = pulse->SetParameter(PG_LEVEL, uint8_t{m_bPulseGenLevelTriggered})) !=
            KvCode::OK) {
        return result;
    }
    return pulse->Apply();
}

// Refreshes the extension and copies parameters 0..count-1 into the caller's bytes. On a failure,
// the entries already read stay changed.
KvResult HFGInstance::ReadGpioBytes(uint32_t id, uint8_t* bytes, uint32_t count) {
    KvResult result = KvCode::OK;
    KvDeviceExtension* extension = KvGetExtension(*m_Grabber.GetDevice(), id, result);
    if (!extension || (result = extension->Refresh()) != KvCode::OK) {
        return result;
    }
    for (uint32_t i = 0; i < count; ++i) {
        if ((result = extension->GetParameter(i, bytes[i])) != KvCode::OK) {
            return result;
        }
    }
    return KvCode::OK;
}

// Writes the eight input configuration bytes into parameters 0..7 of the look-up table extension,
// then applies them.
KvResult HFGInstance::WriteGpioConfiguration() {
    KvResult result = KvCode::OK;
    KvDeviceExtension* table = KvGetExtension(*m_Grabber.GetDevice(), GPIO_LOOK_UP_TABLE, result);
    if (!table) {
        return result;
    }
    for (uint32_t i = 0; i < std::size(m_GpioConfig); ++i) {
        if ((result = table->SetParameter(i, int64_t{m_GpioConfig[i]})) != KvCode::OK) {
            return result;
        }
    }
    return table->Apply();
}

KvResult HFGInstance::WriteGpioFunctions() {
    KvResult result = KvCode::OK;
    KvDeviceExtension* functions = KvGetExtension(*m_Grabber.GetDevice(), GPIO_FUNCTIONS, result);
    if (!functions) {
        return result;
    }
    // The selections, and 0 in the further settings that go with them.
    for (uint32_t i = 0; i <= 12; ++i) {
        // Parameters 0..3 get the four selections, 4..12 get 0, and 8 is not written.
        if (i == 8) {
            continue;
        }
        const uint8_t value = i < std::size(m_GpioFunction) ? m_GpioFunction[i] : 0;
        if ((result = functions->SetParameter(i, value)) != KvCode::OK) {
            return result;
        }
    }
    return functions->Apply();
}

// Refreshes the table before reading its program text into the caller's string.
KvResult HFGInstance::ReadGpioProgram(KvString& program) {
    KvResult result = KvCode::OK;
    KvDeviceExtension* table = KvGetExtension(*m_Grabber.GetDevice(), GPIO_LOOK_UP_TABLE, result);
    if (!table || (result = table->Refresh()) != KvCode::OK) {
        return result;
    }
    return table->GetParameter(GPIO_PROGRAM, program);
}

// ---- the parameters ------------------------------------------------------------

KvResult HFGInstance::SetPulseGenGet(SetCall& call) {
    uint32_t count = 0;
    CountPulseGenerators(count);
    // The index must be in 0..count-1, so with no generators every index is refused. A get loads
    // the chosen generator into the working copy.
    if (call.m_nInteger < 0 || call.m_nInteger >= int64_t{count}) {
        return KvCode::INVALID_ARGUMENT;
    }
    m_nPulseGenIndex = static_cast<uint16_t>(call.m_nInteger);
    return ReadPulseGenerator(m_nPulseGenIndex);
}

KvResult HFGInstance::SetPulseGenSet(SetCall& call) {
    uint32_t count = 0;
    CountPulseGenerators(count);
    // Same bounds check. The working copy, edited through SetPulseGenField, is then written to the
    // generator at this index.
    if (call.m_nInteger < 0 || call.m_nInteger >= int64_t{count}) {
        return KvCode::INVALID_ARGUMENT;
    }
    m_nPulseGenIndex = static_cast<uint16_t>(call.m_nInteger);
    return WritePulseGenerator(m_nPulseGenIndex);
}

// Edits only the working copy; nothing reaches the device until a pulse generator set.
KvResult HFGInstance::SetPulseGenField(SetCall& call) {
    const int64_t v = call.m_nInteger;
    switch (call.m_nId) {
        case PG_WIDTH:
        case PG_DELAY:
            if (v < 0 || v > 65535) {
                return KvCode::INVALID_ARGUMENT;
            }
            (call.m_nId == PG_WIDTH ? m_nPulseGenWidth : m_nPulseGenDelay) =
                static_cast<uint16_t>(v);
            return KvCode::OK;
        case PG_GRANULARITY:
            // Granularity is given as 1..256 and stored minus one so it fits a byte: 256 is kept
            // as 255.
            if (v < 1 || v > 256) {
                return KvCode::INVALID_ARGUMENT;
            }
            m_nPulseGenGranularity = static_cast<uint8_t>(v - 1);
            return KvCode::OK;
        default:
            // Any other id is taken as one of the two flags, periodic or level-triggered, and only
            // 0 or 1 is accepted.
            if (v != 0 && v != 1) {
                return KvCode::INVALID_ARGUMENT;
            }
            (call.m_nId == PG_PERIODIC ? m_bPulseGenPeriodic : m_bPulseGenLevelTriggered) = v != 0;
            return KvCode::OK;
    }
}

KvResult HFGInstance::SetGpioConfigurationGet(SetCall&) {
    return ReadGpioBytes(GPIO_LOOK_UP_TABLE, m_GpioConfig, std::size(m_GpioConfig));
}

KvResult HFGInstance::SetGpioConfigurationSet(SetCall&) {
    return WriteGpioConfiguration();
}

KvResult HFGInstance::SetGpioConfigInput(SetCall& call) {
    // Inputs 6 and 7 have nothing to choose from.
    const int64_t highest = call.m_nId < 6 ? 1 : 0;
    if (call.m_nInteger < 0 || call.m_nInteger > highest) {
        return KvCode::INVALID_ARGUMENT;
    }
    m_GpioConfig[call.m_nId] = static_cast<uint8_t>(call.m_nInteger);
    return KvCode::OK;
}

// Loads the four function selections from the device into the working copy.
KvResult HFGInstance::SetGpioFunctionSelectGet(SetCall&) {
    return ReadGpioBytes(GPIO_FUNCTIONS, m_GpioFunction, std::size(m_GpioFunction));
}

KvResult HFGInstance::SetGpioFunctionSelectSet(SetCall&) {
    return WriteGpioFunctions();
}

// Only 0 and 1 are accepted. The value is stored at the call's id in the working copy until a set
// writes it.
KvResult HFGInstance::SetGpioFunctionSelect(SetCall& call) {
    if (call.m_nInteger != 0 && call.m_nInteger != 1) {
        return KvCode::INVALID_ARGUMENT;
    }
    m_GpioFunction[call.m_nId] = static_cast<uint8_t>(call.m_nInteger);
    return KvCode::OK;
}

// Writes the program text straight to the table and applies it; unlike the other GPIO settings, it
// has no working copy.
KvResult HFGInstance::SetGpioLookUpTable(SetCall& call) {
    KvResult result = KvCode::OK;
    KvDeviceExtension* table = KvGetExtension(*m_Grabber.GetDevice(), GPIO_LOOK_UP_TABLE, result);
    if (!table || (result = table->SetParameter(GPIO_PROGRAM, call.m_sText)) != KvCode::OK) {
        return result;
    }
    return table->Apply();
}

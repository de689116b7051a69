// Programming the device's I/O block for the camera's trigger: the GPIO
// look-up table and the blocks programs 1 and 2 use.

#include "KovraIoPrograms.h"
#include "KovraLog.h"
#include "KvDevice.h"
#include "KvDeviceExtension.h"
#include "VarkelKovra.h"

namespace {

constexpr uint32_t GPIO_TABLE = 4096;
constexpr uint32_t PROGRAM_TEXT = 8;
constexpr uint32_t PULSE_GENERATOR_1 = 1;
constexpr uint32_t COUNTER_0 = 32;

// Writes the values into parameters 0, 1, ... of the extension and applies it.
template <typename... Values>
KvResult WriteAndApply(KvDeviceExtension& extension, Values... values) {
    // The fold gives each value the next parameter id, counting from 0. After the first failure
    // the conditional keeps that result and skips the remaining sets. Apply runs only if every set
    // succeeded; for example, values a, b set 0=a and 1=b, then apply.
    uint32_t id = 0;
    KvResult result = KvCode::OK;
    ((result = result != KvCode::OK ? result : extension.SetParameter(id++, values)), ...);
    return result != KvCode::OK ? result : extension.Apply();
}

}  // namespace

// Builds the program from the requested number, the current GPIO_PROGRAM value and the trigger
// edge. It writes the selectors and then the program text into the GPIO table and applies them.
// Programs 1 and 2 also need one extra block configured. An unknown program returns
// INVALID_ARGUMENT before the device is touched.
KvResult VarkelKovra::SetGPIOData(int64_t program) {
    if (IsMulticastSlave()) {
        VL_ERROR(KOVRA_LOG, "KovraCIL: ERROR!!! IsMulticastSlave!!!");
        return KvCode::MULTICAST_SLAVE;
    }
    // The GetParameter results are ignored, so a failed read leaves qZero at -1 and edge at 0.
    // Only edge 1 counts as true.
    int64_t qZero = -1, edge = 0;
    KvCameraLink::GetParameter(KvString(KovraName(KovraRow::GPIO_PROGRAM)), qZero);
    KvCameraLink::GetParameter(KvString(KovraName(KovraRow::EXTERNAL_TRIGGER_EDGE)), edge);
    const auto gpio = KovraMakeGpioProgram(program, qZero, edge == 1);
    if (!gpio) {
        return KV_ERROR("VarkelKovra::SetGPIOData: no such GPIO program", KvCode::INVALID_ARGUMENT);
    }
    KvDevice* device = GetDevice();
    if (!device) {
        return KV_ERROR("VarkelKovra::SetGPIOData: the camera has no device",
                        KvCode::NOT_CONNECTED);
    }
    KvDeviceExtension* table = device->GetExtension(GPIO_TABLE);
    if (!table) {
        return SetErrorInfo(*device);
    }
    for (const KovraSelector& selector : gpio->m_Selectors) {
        KvResult result = KvCode::OK;
        // A selector that names a signal is resolved from input to table index, then to the enum
        // value of that signal, and written by index. Other selectors write their numeric value
        // directly.
        if (selector.m_pSignal) {
            uint32_t index = 0;
            int64_t value = 0;
            result = table->GetIndex(selector.m_nInput, index);
            if (result == KvCode::OK) {
                result = table->FindEnumValueByIndex(index, selector.m_pSignal, value);
            }
            if (result == KvCode::OK) {
                result = table->SetParameterByIndex(index, value);
            }
        } else {
            result = table->SetParameter(selector.m_nInput, selector.m_nValue);
        }
        // The first failing selector stops the loop; earlier selectors stay set but are never
        // applied.
        if (result != KvCode::OK) {
            return SetErrorInfo(*table);
        }
    }
    // The text is written after all selectors, and a single Apply commits the selectors and the
    // text together.
    KvResult result = table->SetParameter(PROGRAM_TEXT, gpio->m_sText);
    if (result == KvCode::OK) {
        result = table->Apply();
    }
    if (result != KvCode::OK) {
        return SetErrorInfo(*table);
    }
    // Program 1 writes five values to PULSE_GENERATOR_1 and program 2 writes four values to
    // COUNTER_0.
    if (program == 1 || program == 2) {
        KvDeviceExtension* block =
            device->GetExtension(program == 1 ? PULSE_GENERATOR_1 : COUNTER_0);
        if (!block) {
            return SetErrorInfo(*device);
        }
        result = program == 1
                     ? WriteAndApply(*block, int64_t{1}, int64_t{1}, int64_t{0}, true, int64_t{0})
                     : WriteAndApply(*block, int64_t{1}, int64_t{0}, int64_t{2}, int64_t{4});
        if (result != KvCode::OK) {
            return SetErrorInfo(*block);
        }
    }
    return KvCode::OK;
}

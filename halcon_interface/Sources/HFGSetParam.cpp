// Setting parameters by the host's names: each name of the two tables has a
// rule that reaches the camera, the grabber, the device's I/O blocks or a
// field of the instance; any other name is a camera parameter by its own name.
#include <cstring>
#include <limits>

#include "HFGCallbacks.h"
#include "HFGDebugOutput.h"
#include "HFGInstance.h"
#include "HFGParameterTables.h"
#include "HFGSetCall.h"
#include "KvCameraInterface.h"

namespace {

using I = HFGInstance;
// Short names for the host errors the rule table reports.
constexpr HError PARAM = H_ERR_FG_PARAM;
constexpr HError SIZE = H_ERR_FG_SIZE;
constexpr HError RESOLUTION = H_ERR_FG_RESOLUTION;

// Narrow types a rule writes: 8 and 16 unsigned, -16 signed 16-bit.
bool Fits(int64_t value, int32_t bits) {
    // A bits value other than 8, 16 or -16, including 0, accepts any value. For example, 70000
    // fails 16, and -1 fails 8 and 16 but fits -16.
    switch (bits) {
        case 8:
            return value >= 0 && value <= std::numeric_limits<uint8_t>::max();
        case 16:
            return value >= 0 && value <= std::numeric_limits<uint16_t>::max();
        case -16:
            return value >= std::numeric_limits<int16_t>::min() &&
                   value <= std::numeric_limits<int16_t>::max();
        default:
            return true;
    }
}

}  // namespace

// A linear scan returns the first rule whose name matches, or null. Table names without a rule,
// such as pulse_gen_count, camera_vendor or grab_frame_rate, then go to SetByName in SetParam.
// Each rule gives the identifier or field passed on, the host error, whether success marks a
// reconfigure, and the narrow width.
const HFGInstance::SetRule* HFGInstance::FindSetRule(const KvString& name) {
    // Pulse generator fields: 0 width, 1 delay, 2 granularity, 3 periodic,
    // 4 level triggered. Grabber flags and values by their channel parameter;
    // grabber_test_pattern is the device-wide 27.
    static const SetRule RULES[] = {
        {"pulse_gen_get", &I::SetPulseGenGet, 0, PARAM, false, 0},
        {"pulse_gen_set", &I::SetPulseGenSet, 0, PARAM, false, 0},
        {"pulse_gen_delay", &I::SetPulseGenField, 1, PARAM, false, 0},
        {"pulse_gen_width", &I::SetPulseGenField, 0, PARAM, false, 0},
        {"pulse_gen_granularity", &I::SetPulseGenField, 2, PARAM, false, 0},
        {"pulse_gen_periodic", &I::SetPulseGenField, 3, PARAM, false, 0},
        {"pulse_gen_level_triggered", &I::SetPulseGenField, 4, PARAM, false, 0},
        {"gpio_configuration_get", &I::SetGpioConfigurationGet, 0, PARAM, false, 0},
        {"gpio_configuration_set", &I::SetGpioConfigurationSet, 0, PARAM, false, 0},
        {"gpio_config_i0", &I::SetGpioConfigInput, 0, PARAM, false, 0},
        {"gpio_config_i1", &I::SetGpioConfigInput, 1, PARAM, false, 0},
        {"gpio_config_i2", &I::SetGpioConfigInput, 2, PARAM, false, 0},
        {"gpio_config_i3", &I::SetGpioConfigInput, 3, PARAM, false, 0},
        {"gpio_config_i4", &I::SetGpioConfigInput, 4, PARAM, false, 0},
        {"gpio_config_i5", &I::SetGpioConfigInput, 5, PARAM, false, 0},
        {"gpio_config_i6", &I::SetGpioConfigInput, 6, PARAM, false, 0},
        {"gpio_config_i7", &I::SetGpioConfigInput, 7, PARAM, false, 0},
        {"gpio_function_select_get", &I::SetGpioFunctionSelectGet, 0, PARAM, false, 0},
        {"gpio_function_select_set", &I::SetGpioFunctionSelectSet, 0, PARAM, false, 0},
        {"gpio_function_select0", &I::SetGpioFunctionSelect, 0, PARAM, false, 0},
        {"gpio_function_select1", &I::SetGpioFunctionSelect, 1, PARAM, false, 0},
        {"gpio_function_select2", &I::SetGpioFunctionSelect, 2, PARAM, false, 0},
        {"gpio_function_select3", &I::SetGpioFunctionSelect, 3, PARAM, false, 0},
        {"gpio_look_up_table", &I::SetGpioLookUpTable, 0, PARAM, false, 0},
        {"line_scan", &I::SetGrabberFlag, KvGrabberParam::LINE_SCAN, PARAM, true, 0},
        {"image_width", &I::SetCameraInteger, KvCameraParam::WIDTH, SIZE, true, 0},
        {"image_height", &I::SetCameraInteger, KvCameraParam::HEIGHT, SIZE, true, 0},
        // A row counts from the top, a column from the left.
        {"start_row", &I::SetCameraInteger, KvCameraParam::OFFSET_Y, SIZE, true, 0},
        {"start_column", &I::SetCameraInteger, KvCameraParam::OFFSET_X, SIZE, true, 0},
        {"horizontal_resolution", &I::SetCameraInteger, KvCameraParam::DECIMATION_X, RESOLUTION,
         true, 0},
        {"vertical_resolution", &I::SetCameraInteger, KvCameraParam::DECIMATION_Y, RESOLUTION, true,
         0},
        {"horizontal_binning", &I::SetCameraInteger, KvCameraParam::BINNING_X, RESOLUTION, true, 0},
        {"vertical_binning", &I::SetCameraInteger, KvCameraParam::BINNING_Y, RESOLUTION, true, 0},
        {"bits_per_channel", &I::SetGrabberWord, KvGrabberParam::BITS_PER_CHANNEL, H_ERR_FG_BITS,
         true, 16},
        {"color_space", &I::SetColorSpace, 0, H_ERR_FG_COLOR_SPACE, false, 0},
        {"tap_quantity", &I::SetCameraInteger, KvCameraParam::TAPS, PARAM, true, 8},
        {"black_level", &I::SetCameraInteger, KvCameraParam::BLACK_LEVEL, PARAM, true, 0},
        {"external_trigger", &I::SetExternalTrigger, KvCameraParam::TRIGGER_MODE, PARAM, true, 0},
        {"external_trigger_type", &I::SetExternalTriggerType, KvCameraParam::TRIGGER_MODE, PARAM,
         true, 0},
        {"exposure_time", &I::SetCameraInteger, KvCameraParam::EXPOSURE_TIME, PARAM, true, 0},
        {"frame_rate", &I::SetFrameRate, KvCameraParam::FRAME_RATE, PARAM, true, 0},
        {"camera_gain_index", &I::SetChannelIndex, 0, PARAM, false, 0},
        {"camera_gain", &I::SetChannelValue, HFG_GAIN_CHANNELS, PARAM, true, -16},
        {"camera_offset_index", &I::SetChannelIndex, 1, PARAM, false, 0},
        {"camera_offset", &I::SetChannelValue, HFG_OFFSET_CHANNELS, PARAM, true, -16},
        {"digital_shift", &I::SetCameraInteger, KvCameraParam::DIGITAL_SHIFT, PARAM, true, 16},
        {"camera_pattern", &I::ReadInsteadOfSet, KvCameraParam::CAMERA_PATTERN, PARAM, true, 0},
        {"image_flip", &I::ReadInsteadOfSet, KvCameraParam::IMAGE_FLIP, PARAM, true, 0},
        {"normalized", &I::SetGrabberFlag, KvGrabberParam::NORMALIZED, PARAM, true, 0},
        {"interlaced", &I::SetGrabberFlag, KvGrabberParam::INTERLACED, PARAM, true, 0},
        {"force_single_shot", &I::SetGrabberFlag, KvGrabberParam::FORCE_SINGLE_SHOT, PARAM, true,
         0},
        {"grabber_test_pattern", &I::SetGrabberFlag, KvGrabberParam::TEST_PATTERN, PARAM, true, 0},
        {"frame_skip", &I::SetGrabberWord, KvGrabberParam::FRAME_SKIP, PARAM, true, 16},
        {"continuous", &I::SetContinuous, 0, PARAM, false, 0},
        {"update_to_camera", &I::SetUpdateToCamera, 0, PARAM, false, 0},
        {"volatile", &I::SetVolatile, 0, H_ERR_FG_VOLATILE, false, 0},
    };
    for (const SetRule& rule : RULES) {
        if (name == rule.m_pName) {
            return &rule;
        }
    }
    return nullptr;
}

// The value's type is checked first: against the table entry for a listed name, or against the
// camera for any other name. Then the call goes to its rule, or to SetByName when there is none.
// m_pCamera must exist, so this runs only after a successful Open.
KvResult HFGInstance::SetParam(FGInstance& request, const KvString& name, Hcpar& value,
                               HError& hostError) {
    // Preset so that refusals before a rule is found report the generic parameter error.
    hostError = H_ERR_FG_PARAM;
    const SetRule* rule = FindSetRule(name);
    const HFGParameterEntry* entry = HFGFindParameter(name);
    // "volatile" judges its own value, with its own error number.
    if (entry && !(rule && rule->m_pSet == &I::SetVolatile)) {
        if (value.m_nType != entry->m_nType) {
            HFGDebugOutput("HFGInstance::SetParam - KV_RESULT_INVALID_ARGUMENT (2)\n");
            return KvCode::INVALID_ARGUMENT;
        }
    } else if (!entry && m_pCamera->GetParameterType(name) == KvParameterType::UNKNOWN) {
        HFGDebugOutput("HFGInstance::SetParam - KV_RESULT_INVALID_ARGUMENT (1)\n");
        return KvCode::INVALID_ARGUMENT;
    }
    // A non-integer value gives 0, and a non-text value or a null text gives an empty string.
    SetCall call{request,
                 name,
                 value,
                 value.m_nType == HCPAR_INT ? value.m_nInt : 0,
                 KvString(value.m_nType == HCPAR_TEXT && value.m_pText ? value.m_pText : ""),
                 rule ? rule->m_nId : 0,
                 rule ? rule->m_nBits : 0};
    // For a name without a rule, the result alone decides m_bReconfigure: true on success, false
    // on failure.
    if (!rule) {
        const KvResult result = SetByName(call);
        m_bReconfigure = result == KvCode::OK;
        return result;
    }
    // From here on, a refusal reports the rule's own host error.
    hostError = rule->m_nHostError;
    // A value that is not an integer carries 0, which fits every width, so this check only limits
    // integers.
    if (rule->m_nBits != 0 && !Fits(call.m_nInteger, rule->m_nBits)) {
        // Narrowing would write another value than the one asked for.
        return KvCode::INVALID_ARGUMENT;
    }
    const KvResult result = (this->*rule->m_pSet)(call);
    // For reconfiguring rules, a failed set sets m_bReconfigure to false, even if an earlier set
    // had made it true.
    if (rule->m_bReconfigures) {
        m_bReconfigure = result == KvCode::OK;
    }
    return result;
}

// ---- the camera and the grabber ---------------------------------------------

KvResult HFGInstance::SetCameraInteger(SetCall& call) {
    // The narrowing casts are exact because SetParam has already run Fits with the same width.
    switch (call.m_nBits) {
        case 8:
            return m_pCamera->SetParameter(call.m_nId, static_cast<uint8_t>(call.m_nInteger));
        case 16:
            return m_pCamera->SetParameter(call.m_nId, static_cast<uint16_t>(call.m_nInteger));
        case -16:
            return m_pCamera->SetParameter(call.m_nId, static_cast<int16_t>(call.m_nInteger));
        default:
            return m_pCamera->SetParameter(call.m_nId, call.m_nInteger);
    }
}

KvResult HFGInstance::SetGrabberFlag(SetCall& call) {
    // Any nonzero integer is true.
    return m_Grabber.SetParameter(call.m_nId, call.m_nInteger != 0);
}

KvResult HFGInstance::SetGrabberWord(SetCall& call) {
    // Both rules that use this have width 16, so the value was already checked to lie in 0..65535.
    return m_Grabber.SetParameter(call.m_nId, static_cast<uint16_t>(call.m_nInteger));
}

KvResult HFGInstance::SetColorSpace(SetCall& call) {
    // Only these three texts are accepted. The chosen one is written back into the request's open
    // record, and m_bReconfigure is set here because the rule does not set it.
    if (call.m_sText != "gray" && call.m_sText != "yuv" && call.m_sText != "rgb") {
        return KvCode::INVALID_ARGUMENT;
    }
    KvStrcpy(call.m_Request.m_Open.m_sColorSpace, sizeof call.m_Request.m_Open.m_sColorSpace,
             call.m_sText.view());
    m_bReconfigure = true;
    return KvCode::OK;
}

// Reads the current mode and returns any read failure unchanged. With a nonzero value, mode 1 or 4
// becomes 4, mode 2 stays 2, and any other mode becomes 3. With 0, mode 1, 2 or 4 becomes 1, and
// any other mode becomes 0.
KvResult HFGInstance::SetExternalTrigger(SetCall& call) {
    int64_t mode = 0;
    if (const KvResult r = m_pCamera->GetParameter(call.m_nId, mode); r != KvCode::OK) {
        return r;
    }
    int64_t next = 0;
    if (call.m_nInteger != 0) {
        next = mode == 1 || mode == 4 ? 4 : mode == 2 ? 2 : 3;
    } else {
        next = mode == 1 || mode == 2 || mode == 4 ? 1 : 0;
    }
    return m_pCamera->SetParameter(call.m_nId, next);
}

KvResult HFGInstance::SetExternalTriggerType(SetCall& call) {
    int64_t mode = 0;
    if (const KvResult r = m_pCamera->GetParameter(call.m_nId, mode); r != KvCode::OK) {
        return r;
    }
    // Modes 0 and 1 count as untriggered. For example, mode 3 with "edge_controlled" becomes 4,
    // while mode 0 with it becomes 1.
    const bool untriggered = mode == 0 || mode == 1;
    int64_t next = 0;
    if (call.m_sText == "level_controlled") {
        next = untriggered ? 1 : 2;
    } else if (call.m_sText == "programmable") {
        next = untriggered ? 0 : 3;
    } else if (call.m_sText == "edge_controlled") {
        next = untriggered ? 1 : 4;
    } else {
        // An unknown text is accepted without writing anything.
        return KvCode::OK;
    }
    return m_pCamera->SetParameter(call.m_nId, next);
}

KvResult HFGInstance::SetFrameRate(SetCall& call) {
    // Read as a real without a check here; the type check in SetParam only lets a real through,
    // because frame_rate's entry is Real.
    return m_pCamera->SetParameter(call.m_nId, call.m_Value.m_dReal);
}

KvResult HFGInstance::SetChannelIndex(SetCall& call) {
    // An identifier of 0 selects the gain index, and any other the offset index. The index must
    // lie in 0..65535.
    if (call.m_nInteger < 0 || call.m_nInteger > std::numeric_limits<uint16_t>::max()) {
        return KvCode::INVALID_ARGUMENT;
    }
    (call.m_nId == 0 ? m_nGainIndex : m_nOffsetIndex) = static_cast<uint16_t>(call.m_nInteger);
    return KvCode::OK;
}

KvResult HFGInstance::SetChannelValue(SetCall& call) {
    // For example, gain index 3 makes identifier 64 + 3 = 67, which is then set as a signed 16-bit
    // value.
    call.m_nId += call.m_nId == HFG_GAIN_CHANNELS ? m_nGainIndex : m_nOffsetIndex;
    return SetCameraInteger(call);
}

// The given value is ignored: the camera's current value replaces the caller's Hcpar, and the
// read's result is returned.
KvResult HFGInstance::ReadInsteadOfSet(SetCall& call) {
    int64_t current = 0;
    const KvResult result = m_pCamera->GetParameter(call.m_nId, current);
    call.m_Value = Hcpar{HCPAR_INT, current, 0.0, nullptr};
    return result;
}

KvResult HFGInstance::SetContinuous(SetCall& call) {
    const bool on = call.m_nInteger != 0;
    const KvResult result = on ? m_pCamera->StartContinuous(0) : m_pCamera->StopContinuous(0);
    if (result == KvCode::OK) {
        // m_bContinuous changes only on success; the destructor relies on it to stop continuous
        // mode.
        m_bContinuous = on;
    }
    return result;
}

KvResult HFGInstance::SetUpdateToCamera(SetCall&) {
    const KvResult result = m_pCamera->UpdateToCamera(false);
    // Cleared whatever UpdateToCamera returned.
    m_bReconfigure = false;
    return result;
}

KvResult HFGInstance::SetVolatile(SetCall& call) {
    // Reached with any value type, because SetParam skips the type check for "volatile".
    if (call.m_Value.m_nType != HCPAR_TEXT) {
        HFGDebugOutput("HFGInstance::SetParam - KV_RESULT_INVALID_ARGUMENT (3)\n");
        return KvCode::INVALID_ARGUMENT;
    }
    // Any text other than "enable", including an empty one, disables it.
    m_bVolatile = call.m_sText == "enable";
    return KvCode::OK;
}

// ---- any other name: the camera's own parameter -------------------------------

KvResult HFGInstance::SetByName(SetCall& call) {
    namespace T = KvParameterType;
    const uint32_t type = m_pCamera->GetParameterType(call.m_sName);
    if (type == T::UNKNOWN) {
        return KvCode::MISSING_FEATURE;
    }
    // A text is passed on whatever the camera's type is. A real goes only to a FLOAT type,
    // narrowed to float, or to a DOUBLE type. An integer goes to any type except TEXT, and BOOL
    // takes nonzero as true.
    switch (call.m_Value.m_nType) {
        case HCPAR_TEXT:
            // A number or an entry name given as text is read by the camera's
            // own rules; a text it cannot read is refused, not dropped.
            return m_pCamera->SetParameter(call.m_sName, call.m_sText);
        case HCPAR_REAL:
            if (type == T::FLOAT) {
                return m_pCamera->SetParameter(call.m_sName,
                                               static_cast<float>(call.m_Value.m_dReal));
            }
            if (type == T::DOUBLE) {
                return m_pCamera->SetParameter(call.m_sName, call.m_Value.m_dReal);
            }
            return KvCode::INVALID_ARGUMENT;
        case HCPAR_INT:
            if (type == T::TEXT) {
                return KvCode::INVALID_ARGUMENT;
            }
            if (type == T::BOOL) {
                return m_pCamera->SetParameter(call.m_sName, call.m_nInteger != 0);
            }
            // Any number type, enumerations and reals included; the camera
            // refuses what its range does not hold instead of a cut value.
            return m_pCamera->SetParameter(call.m_sName, call.m_nInteger);
        default:
            return KvCode::INVALID_ARGUMENT;
    }
}

// ---- the host's callback -------------------------------------------------------

HError FGSetParam(HProc, FGInstance* request, const char* name, Hcpar* value, int32_t count) {
    HFGDebugOutput("FGSetParam( ,  )\n");
    auto* instance = request ? static_cast<HFGInstance*>(request->m_pPrivate) : nullptr;
    // Refuses a missing instance, name or value and a count below 1; only the first value is used.
    if (!instance || !name || !value || count < 1) {
        return H_ERR_FG_PARAM;
    }
    HError hostError = H_ERR_FG_PARAM;
    const KvResult result = instance->SetParam(*request, KvString(name), *value, hostError);
    return result == KvCode::OK ? H_OK : hostError;
}

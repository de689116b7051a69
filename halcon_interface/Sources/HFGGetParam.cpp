// Reading parameters by the host's names. Texts handed back live in the
// instance until the next read of the same kind.
#include "HFGCallbacks.h"
#include "HFGDebugOutput.h"
#include "HFGInstance.h"
#include "HFGParameterTables.h"
#include "KvCameraInterface.h"

namespace {

// The host record has a type tag and one slot for each kind of value. Only the slot that matches
// the tag is filled, and the other slots are set to zero or null.
Hcpar Integer(int64_t value) {
    return Hcpar{HCPAR_INT, value, 0.0, nullptr};
}
Hcpar Real(double value) {
    return Hcpar{HCPAR_REAL, 0, value, nullptr};
}
// The record keeps only a pointer into value's characters, so the KvString passed in must outlive
// the host's use of it. Every caller here passes an instance member or a static for that reason.
Hcpar Text(const KvString& value) {
    return Hcpar{HCPAR_TEXT, 0, 0.0, value.c_str_ascii()};
}

// Works on either the camera or the grabber, since both only need GetParameter(id, int64_t&). The
// number starts at 0, so a read that leaves it unwritten hands the host 0 along with the failing
// result.
template <typename Repository>
KvResult ReadInteger(const Repository& repository, uint32_t id, Hcpar& value) {
    int64_t number = 0;
    const KvResult result = repository.GetParameter(id, number);
    value = Integer(number);
    return result;
}

}  // namespace

// Each caller passes its own member as storage, so reading the vendor, for example, does not
// replace the model text already handed out.
KvResult HFGInstance::ReadCameraText(uint32_t id, KvString& storage, Hcpar& value) {
    const KvResult result = m_pCamera->GetParameter(id, storage);
    value = Text(storage);
    return result;
}

// Asks the camera for the name's type and reads the parameter in the matching C++ type: text,
// double or float as a real, and every other known type as a 64-bit integer. An unknown type gives
// MISSING_FEATURE, which GetParam takes as the sign to fall back to GetFromWhereSetPutIt.
KvResult HFGInstance::GetByName(const KvString& name, Hcpar& value) {
    namespace T = KvParameterType;
    const uint32_t type = m_pCamera->GetParameterType(name);
    switch (type) {
        case T::UNKNOWN:
            return KvCode::MISSING_FEATURE;
        case T::TEXT: {
            // m_sReadText is shared with the gpio_look_up_table read, so either read replaces the
            // text the other one handed back.
            const KvResult result = m_pCamera->GetParameter(name, m_sReadText);
            value = Text(m_sReadText);
            return result;
        }
        case T::DOUBLE:
        case T::FLOAT: {
            double real = 0.0;
            const KvResult result = m_pCamera->GetParameter(name, real);
            value = Real(real);
            return result;
        }
        default: {
            int64_t number = 0;
            const KvResult result = m_pCamera->GetParameter(name, number);
            value = Integer(number);
            return result;
        }
    }
}

// The names whose own read is the camera's parameter of that name, which a
// Kovra camera does not have: they answer where their set put the value, so
// that what a program set it can read back. Names that only act
// (gpio_configuration_set, update_to_camera ...) have nothing to read.
KvResult HFGInstance::GetFromWhereSetPutIt(FGInstance& request, const KvString& name,
                                           Hcpar& value) {
    struct CameraRead {
        const char* m_pName;
        uint32_t m_nId;
    };
    // Names read straight from the camera parameter at the same place a set writes it, e.g.
    // "start_row" reads OFFSET_Y.
    static constexpr CameraRead CAMERA[] = {
        {"image_width", KvCameraParam::WIDTH},
        {"image_height", KvCameraParam::HEIGHT},
        {"start_row", KvCameraParam::OFFSET_Y},
        {"start_column", KvCameraParam::OFFSET_X},
        {"horizontal_resolution", KvCameraParam::DECIMATION_X},
        {"vertical_resolution", KvCameraParam::DECIMATION_Y},
    };
    for (const CameraRead& read : CAMERA) {
        if (name == read.m_pName) {
            return ReadInteger(*m_pCamera, read.m_nId, value);
        }
    }
    // This one lives on the grabber, not on the camera.
    if (name == "bits_per_channel") {
        return ReadInteger(m_Grabber, KvGrabberParam::BITS_PER_CHANNEL, value);
    }
    if (name == "external_trigger") {
        int64_t mode = 0;
        const KvResult result = m_pCamera->GetParameter(KvCameraParam::TRIGGER_MODE, mode);
        // Any trigger mode of 2 or more reads as 1, and modes 0 and 1 read as 0. For example, mode
        // 4 gives 1 and mode 1 gives 0.
        value = Integer(mode >= 2 ? 1 : 0);
        return result;
    }
    // Both names answer the stored generator index without a camera read, so they always succeed.
    if (name == "pulse_gen_get" || name == "pulse_gen_set") {
        value = Integer(m_nPulseGenIndex);
        return KvCode::OK;
    }
    if (name == "gpio_look_up_table") {
        const KvResult result = ReadGpioProgram(m_sReadText);
        value = Text(m_sReadText);
        return result;
    }
    struct RequestText {
        const char* m_pName;
        const char* m_pText;
    };
    // Texts from the open request are held in m_sRequestText, so the pointer handed back lives in
    // the instance until the next read of this kind.
    const RequestText texts[] = {{"name", request.m_sName},
                                 {"color_space", request.m_Open.m_sColorSpace},
                                 {"camera_type", request.m_Open.m_sCameraType},
                                 {"device", request.m_Open.m_sDevice}};
    for (const RequestText& text : texts) {
        if (name == text.m_pName) {
            m_sRequestText = KvString(text.m_pText);
            value = Text(m_sRequestText);
            return KvCode::OK;
        }
    }
    struct RequestInteger {
        const char* m_pName;
        int32_t m_nValue;
    };
    const RequestInteger integers[] = {{"port", request.m_Open.m_nPort},
                                       {"line_in", request.m_Open.m_nLineIn},
                                       {"field", request.m_Open.m_nField}};
    for (const RequestInteger& integer : integers) {
        if (name == integer.m_pName) {
            value = Integer(integer.m_nValue);
            return KvCode::OK;
        }
    }
    // Any other table name has no stored place to answer from.
    return KvCode::MISSING_FEATURE;
}

// The table names with a read of their own; handled false for the others.
KvResult HFGInstance::GetTableName(const KvString& name, Hcpar& value, bool& handled) {
    // Every early return below counts as handled. Only the fall-through at the end clears the
    // flag.
    handled = true;
    const std::string& n = name.str();
    if (n == "pulse_gen_count") {
        uint32_t count = 0;
        const KvResult result = CountPulseGenerators(count);
        value = Integer(count);
        return result;
    }
    if (n == "pulse_gen_delay" || n == "pulse_gen_width" || n == "pulse_gen_granularity" ||
        n == "pulse_gen_periodic" || n == "pulse_gen_level_triggered") {
        // Granularity is stored one below what is reported, so a stored 0 reads as 1. The two
        // flags read as 0 or 1.
        value = Integer(n == "pulse_gen_delay"         ? m_nPulseGenDelay
                        : n == "pulse_gen_width"       ? m_nPulseGenWidth
                        : n == "pulse_gen_granularity" ? m_nPulseGenGranularity + 1
                        : n == "pulse_gen_periodic"    ? m_bPulseGenPeriodic
                                                       : m_bPulseGenLevelTriggered);
        return KvCode::OK;
    }
    // "gpio_config_i" is 13 characters, so a length of 14 means exactly one trailing digit at
    // index 13, limited to 0 to 7. "gpio_config_i5" reads m_GpioConfig[5], while "gpio_config_i8"
    // or "gpio_config_i12" fall through.
    if (n.starts_with("gpio_config_i") && n.size() == 14 && n[13] >= '0' && n[13] <= '7') {
        value = Integer(m_GpioConfig[n[13] - '0']);
        return KvCode::OK;
    }
    // "gpio_function_select" is 20 characters, so the single digit at index 20, from 0 to 3,
    // selects the entry.
    if (n.starts_with("gpio_function_select") && n.size() == 21 && n[20] >= '0' && n[20] <= '3') {
        value = Integer(m_GpioFunction[n[20] - '0']);
        return KvCode::OK;
    }
    struct CameraRead {
        const char* m_pName;
        uint32_t m_nId;
    };
    // Table names that are integer camera parameters under another id.
    static constexpr CameraRead CAMERA[] = {
        {"horizontal_binning", KvCameraParam::BINNING_X},
        {"vertical_binning", KvCameraParam::BINNING_Y},
        {"tap_quantity", KvCameraParam::TAPS},
        {"black_level", KvCameraParam::BLACK_LEVEL},
        {"exposure_time", KvCameraParam::EXPOSURE_TIME},
        {"digital_shift", KvCameraParam::DIGITAL_SHIFT},
        {"camera_pattern", KvCameraParam::CAMERA_PATTERN},
        {"image_flip", KvCameraParam::IMAGE_FLIP},
    };
    for (const CameraRead& read : CAMERA) {
        if (n == read.m_pName) {
            return ReadInteger(*m_pCamera, read.m_nId, value);
        }
    }
    struct GrabberRead {
        const char* m_pName;
        uint32_t m_nId;
    };
    // Table names that are integer grabber parameters.
    static constexpr GrabberRead GRABBER[] = {
        {"line_scan", KvGrabberParam::LINE_SCAN},
        {"normalized", KvGrabberParam::NORMALIZED},
        {"interlaced", KvGrabberParam::INTERLACED},
        {"force_single_shot", KvGrabberParam::FORCE_SINGLE_SHOT},
        {"grabber_test_pattern", KvGrabberParam::TEST_PATTERN},
        {"frame_skip", KvGrabberParam::FRAME_SKIP},
    };
    for (const GrabberRead& read : GRABBER) {
        if (n == read.m_pName) {
            return ReadInteger(m_Grabber, read.m_nId, value);
        }
    }
    if (n == "external_trigger_type") {
        int64_t mode = 0;
        const KvResult result = m_pCamera->GetParameter(KvCameraParam::TRIGGER_MODE, mode);
        static const KvString EDGE("edge_controlled"), LEVEL("level_controlled"),
            PROGRAMMABLE("programmable");
        // Modes 1 and 4 read as edge, mode 2 as level, and every other mode, including 0 and 3, as
        // programmable. The texts are statics so their pointers stay valid after the call.
        value = Text(mode == 1 || mode == 4 ? EDGE : mode == 2 ? LEVEL : PROGRAMMABLE);
        return result;
    }
    if (n == "frame_rate") {
        double rate = 0.0;
        const KvResult result = m_pCamera->GetParameter(KvCameraParam::FRAME_RATE, rate);
        value = Real(rate);
        return result;
    }
    // Both indices are instance state and are not read from the camera.
    if (n == "camera_gain_index" || n == "camera_offset_index") {
        value = Integer(n == "camera_gain_index" ? m_nGainIndex : m_nOffsetIndex);
        return KvCode::OK;
    }
    if (n == "camera_gain") {
        // The channel id is the base plus the current index. With a gain index of 2 the read is
        // HFG_GAIN_CHANNELS + 2, so camera_gain_index chooses which channel this reads.
        return ReadInteger(*m_pCamera, HFG_GAIN_CHANNELS + m_nGainIndex, value);
    }
    if (n == "camera_offset") {
        return ReadInteger(*m_pCamera, HFG_OFFSET_CHANNELS + m_nOffsetIndex, value);
    }
    if (n == "camera_vendor") {
        return ReadCameraText(KvCameraParam::VENDOR, m_sCameraVendor, value);
    }
    if (n == "camera_model") {
        return ReadCameraText(KvCameraParam::CAMERA_NAME, m_sCameraModel, value);
    }
    if (n == "camera_product_id") {
        return ReadCameraText(KvCameraParam::PRODUCT_ID, m_sCameraProductId, value);
    }
    if (n == "camera_serial_number") {
        return ReadCameraText(KvCameraParam::SERIAL_NUMBER, m_sCameraSerialNumber, value);
    }
    if (n == "grab_frame_rate") {
        // The measured rate of delivered frames, as opposed to the configured frame_rate above.
        value = Real(m_pCamera->GetPerformanceMonitor()->GetFrameRate());
        return KvCode::OK;
    }
    if (n == "continuous") {
        value = Integer(m_bContinuous);
        return KvCode::OK;
    }
    if (n == "volatile") {
        static const KvString ENABLE("enable"), DISABLE("disable");
        // Statics, so the pointer handed to the host stays valid.
        value = Text(m_bVolatile ? ENABLE : DISABLE);
        return KvCode::OK;
    }
    // Unmatched table names return OK with handled false, and GetParam then reads them from the
    // camera by name.
    handled = false;
    return KvCode::OK;
}

// A name is accepted when it is in the parameter table or when the camera knows its type, and
// otherwise INVALID_ARGUMENT is returned. Table names go to GetTableName first. Names it does not
// handle, and camera-only names, are read by name. A table name the camera lacks falls back to
// where its set stores the value.
KvResult HFGInstance::GetParam(FGInstance& request, const KvString& name, Hcpar& value,
                               int32_t& count) {
    const bool inTable = HFGFindParameter(name) != nullptr;
    if (!inTable && m_pCamera->GetParameterType(name) == KvParameterType::UNKNOWN) {
        HFGDebugOutput("HFGInstance::GetParam - KV_RESULT_INVALID_ARGUMENT\n");
        return KvCode::INVALID_ARGUMENT;
    }
    // Every accepted name yields exactly one value.
    count = 1;
    bool handled = false;
    if (inTable) {
        const KvResult result = GetTableName(name, value, handled);
        if (handled) {
            return result;
        }
    }
    const KvResult result = GetByName(name, value);
    // Only table names get this fallback. A camera-only name already passed the type check, so its
    // own result stands.
    if (result == KvCode::MISSING_FEATURE && inTable) {
        return GetFromWhereSetPutIt(request, name, value);
    }
    return result;
}

// The instance sits in the request's m_pPrivate. A null argument and any non-OK result both become
// H_ERR_FG_PARAM, so the host cannot tell them apart.
HError FGGetParam(HProc, FGInstance* request, const char* name, Hcpar* value, int32_t* count) {
    auto* instance = request ? static_cast<HFGInstance*>(request->m_pPrivate) : nullptr;
    if (!instance || !name || !value || !count) {
        return H_ERR_FG_PARAM;
    }
    return instance->GetParam(*request, KvString(name), *value, *count) == KvCode::OK
               ? H_OK
               : H_ERR_FG_PARAM;
}

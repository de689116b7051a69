/*
 * Adapts a camera link to one family of camera models, whose parameters come from a table of rows
 * with definitions and descriptors. The constructor registers every row with the base repository,
 * using its descriptor's range and default, and SetModelRange later narrows a row for one model.
 * OnParameterSet sends console commands or refuses rows the model lacks, and OnParameterGet asks
 * the camera for live values. The m_bInParameterSet flag is raised around the object's own writes
 * to the base so that OnParameterSet returns at once for them. The string get and set refuse
 * everything while the device is a multicast slave.
 */
#include "VarkelKovra.h"

#include <utility>

#include "KovraLog.h"
#include "KvDevice.h"
#include "KvPixelTypeFactory.h"

using namespace KvCameraParam;

namespace {

// Attribute word of the five text rows; the bit is passed through to the
// programs, which show these rows as the camera's own texts.
constexpr uint32_t TEXT_ROW_ATTRIBUTES = 128;

}  // namespace

// The second loop runs after the first, so a row reached by both ends with TEXT_ROW_ATTRIBUTES.
VarkelKovra::VarkelKovra(KvGrabber* grabber, KvCameraLimits* limits)
    : KvCameraLink(grabber, limits), m_pLimits(limits), m_Descriptors(KovraFamilyDescriptors()) {
    SetParameter(SERIAL_CONSOLE, true);
    RegisterParameters();
    for (KovraRow row :
         {KovraRow::CURRENT_TEMPERATURE, KovraRow::CAMERA_SPEED, KovraRow::CAMERA_EXPOSURE}) {
        SetAttributes(KovraName(row), 0);
    }
    for (size_t i = 0; i <= Index(KovraRow::DEFECTIVE_PIXELS_MAP); ++i) {
        SetAttributes(KovraName(static_cast<KovraRow>(i)), TEXT_ROW_ATTRIBUTES);
    }
    SetParameter(DATA_CHANNELS, int64_t{1});
    ClearErrorInfo();
    SetParameter(AUTOMATIC_BAYER_PATTERN, false);
}

VarkelKovra::~VarkelKovra() {
    // The object owns the limits passed to the constructor.
    delete m_pLimits;
}

// Needs m_Descriptors to hold KOVRA_ROW_COUNT entries in row order, since the definition and
// descriptor of a row share one index. A BOOL row's default is its integer default being nonzero,
// and other types get neither range nor default.
void VarkelKovra::RegisterParameters() {
    for (size_t i = 0; i < KOVRA_ROW_COUNT; ++i) {
        const KovraParameterDef& def = KovraDefinition(static_cast<KovraRow>(i));
        const KovraDescriptor& d = m_Descriptors[i];
        const KvString name(def.m_pName);
        AddParameter(name, def.m_nType, KV_PARAMETER_AUTO_ID);
        switch (def.m_nType) {
            case KvParameterType::INT64:
                SetParameterRange(name, d.m_nMin, d.m_nMax);
                SetParameterDefault(name, d.m_nDefault);
                break;
            case KvParameterType::DOUBLE:
                SetParameterRange(name, d.m_dMin, d.m_dMax);
                SetParameterDefault(name, d.m_dDefault);
                break;
            case KvParameterType::BOOL:
                SetParameterDefault(name, d.m_nDefault != 0);
                break;
            default:
                break;
        }
    }
}

void VarkelKovra::SetModelRange(KovraRow row, int64_t min, int64_t max, int64_t defaultValue) {
    KovraDescriptor& d = m_Descriptors[Index(row)];
    d.m_nMin = min;
    d.m_nMax = max;
    // The shadow starts at the new default, matching the value written to the repository below.
    d.m_nDefault = d.m_nShadow = defaultValue;
    const KvString name(KovraName(row));
    SetParameterRange(name, min, max);
    SetParameterDefault(name, defaultValue);
    SetParameter(name, defaultValue);
}

void VarkelKovra::SetModelRange(KovraRow row, double min, double max, double defaultValue) {
    KovraDescriptor& d = m_Descriptors[Index(row)];
    d.m_dMin = min;
    d.m_dMax = max;
    d.m_dDefault = d.m_dShadow = defaultValue;
    const KvString name(KovraName(row));
    SetParameterRange(name, min, max);
    SetParameterDefault(name, defaultValue);
    SetParameter(name, defaultValue);
}

bool VarkelKovra::IsMulticastSlave() const {
    const KvDevice* device = GetDevice();
    // Starting at 1 means that a missing device, or a read that fails, counts as not a slave.
    int64_t control = 1;
    return device && device->GetParameter(KvDeviceParam::CONTROL, control) == KvCode::OK &&
           control == 0;
}

KvResult VarkelKovra::GetParameter(const KvString& name, KvString& value) const {
    VL_TRACE(KOVRA_LOG, "KovraCIL: GetParameter string-> Enter aName=%s", name.c_str_ascii());
    if (IsMulticastSlave()) {
        VL_ERROR(KOVRA_LOG, "KovraCIL: ERROR!!! IsMulticastSlave!!!");
        return KvCode::MULTICAST_SLAVE;
    }
    KvResult result = KvCode::OK;
    // The last error is handed out once: the read empties it, so a second read gives an empty text
    // until another reply is judged.
    if (name == KovraName(KovraRow::LAST_ERROR_STRING)) {
        value = m_LastResponse;
        m_LastResponse.Empty();
    } else {
        result = KvCameraLink::GetParameter(name, value);
    }
    VL_TRACE(KOVRA_LOG, "KovraCIL: GetParameter string: aName=%s, aValue=%s", name.c_str_ascii(),
             value.c_str_ascii());
    VL_TRACE(KOVRA_LOG, "KovraCIL: GetParameter string-> Exit");
    return result;
}

KvResult VarkelKovra::SetParameter(const KvString& name, const KvString& value, bool bCheckOnly) {
    VL_TRACE(KOVRA_LOG, "KovraCIL: SetParameter string-> Enter");
    if (IsMulticastSlave()) {
        VL_ERROR(KOVRA_LOG, "KovraCIL: ERROR!!! IsMulticastSlave!!!");
        return KvCode::MULTICAST_SLAVE;
    }
    VL_TRACE(KOVRA_LOG, "KovraCIL: SetParameter string: aName=%s, aValue=%s", name.c_str_ascii(),
             value.c_str_ascii());
    KvResult result = KvCode::OK;
    bool textRow = false;
    // The text rows are rows 0 through DEFECTIVE_PIXELS_MAP; a write to one of them returns OK and
    // changes nothing.
    for (size_t i = 0; i <= Index(KovraRow::DEFECTIVE_PIXELS_MAP); ++i) {
        textRow = textRow || name == KovraName(static_cast<KovraRow>(i));
    }
    // The text rows hold the camera's own answers: a program cannot change them.
    if (!textRow) {
        result = KvCameraLink::SetParameter(name, value, bCheckOnly);
    }
    VL_TRACE(KOVRA_LOG, "KovraCIL: SetParameter string-> Exit %i", result);
    return result;
}

KvResult VarkelKovra::LoadFromXML(KvXMLDocument& doc) {
    // While the flag is raised, OnParameterSet accepts frame time and flat-field correction even
    // on a model without them, so saved files still load.
    m_bLoadingXML = true;
    const KvResult result = KvCameraLink::LoadFromXML(doc);
    m_bLoadingXML = false;
    return result;
}

void VarkelKovra::SetTempWarningListener(ITempWarningListener* listener) {
    m_pTempWarningListener = listener;
}

void VarkelKovra::SetConsoleListener(IConsoleListener* listener) {
    m_pConsoleListener = listener;
}

KvResult VarkelKovra::SetOwnParameter(KovraRow row, int64_t value) {
    // OnParameterSet returns OK at once while this is raised, so the write only changes the stored
    // value and does not call back into the rules. A BOOL row gets value != 0.
    m_bInParameterSet = true;
    const KvResult result = KovraDefinition(row).m_nType == KvParameterType::BOOL
                                ? KvCameraLink::SetParameter(KvString(KovraName(row)), value != 0)
                                : KvCameraLink::SetParameter(KvString(KovraName(row)), value);
    m_bInParameterSet = false;
    if (result != KvCode::OK) {
        VL_ERROR(KOVRA_LOG, "KovraCIL: ERROR!!! SET_PARAM_VALUE error, Name=%s, Val=%I64i, res=%i",
                 KovraName(row), value, result);
    }
    return result;
}

KvResult VarkelKovra::OnParameterSet(uint32_t index, uint32_t, const KvString& name,
                                     bool bCheckOnly, const KvString&, int64_t intValue,
                                     double realValue) {
    // The real value is logged as a whole number: the record's layout has an
    // integer field there, and a real handed to it would be read as garbage.
    VL_TRACE(KOVRA_LOG, "KovraCIL: OnParameterSet-> Enter aName=%s, aValueI=%i, aValueD=%i",
             name.c_str_ascii(), static_cast<int>(intValue), static_cast<int>(realValue));
    if (m_bInParameterSet) {
        return KvCode::OK;
    }
    // An invalid pixel type is refused even when only checking. A depth of 8, 10 or 12 that
    // differs from the current one is sent as "sbd <bits>", and other depths are not sent.
    if (index == PIXEL_TYPE) {
        const KvPixelType type = KvPixelTypeFactory::GetPixelType(static_cast<uint64_t>(intValue));
        if (!type.IsValid()) {
            return KvCode::NOT_SUPPORTED;
        }
        if (bCheckOnly) {
            return KvCode::OK;
        }
        const int bits = static_cast<int>(type.GetBitDepth());
        KvResult result = KvCode::OK;
        if ((bits == 8 || bits == 10 || bits == 12) && bits != m_BitDepth) {
            result = SendKovraCommand(KvString::Format("sbd %d\r", bits).c_str_ascii());
            m_BitDepth = bits;
        }
        m_PixelType = intValue;
        m_bIsBayer = (intValue & 0x20000) != 0;
        UpdateBayerData();
        return result;
    }
    if (index == TAPS) {
        if (bCheckOnly) {
            return KvCode::OK;
        }
        // Any value other than 1 turns dual mode on: 2 sends "sdm on\r".
        m_bDualTap = intValue != 1;
        return SendKovraCommand(m_bDualTap ? "sdm on\r" : "sdm off\r");
    }
    if (!m_bLoadingXML &&
        ((name == KovraName(KovraRow::FRAME_TIME) && !m_bHasFrameTime) ||
         (name == KovraName(KovraRow::FLAT_FIELD_CORRECTION) && !m_bHasFlatField))) {
        return KvCode::NOT_SUPPORTED;
    }
    if (bCheckOnly) {
        return KvCode::OK;
    }
    // On these models the user LUT and flat-field correction exclude each other. Turning flat
    // field on clears the LUT, while any LUT write, even 0, clears flat field. Either write
    // returns here, before the trigger check.
    if (m_bHasFlatField && m_bLutExcludesFlatField) {
        if (name == KovraName(KovraRow::FLAT_FIELD_CORRECTION)) {
            if (intValue != 0) {
                SetOwnParameter(KovraRow::USER_LUT, 0);
            }
            return KvCode::OK;
        }
        if (name == KovraName(KovraRow::USER_LUT)) {
            SetOwnParameter(KovraRow::FLAT_FIELD_CORRECTION, 0);
            return KvCode::OK;
        }
    }
    if (name == KovraName(KovraRow::TRIGGER_TYPE)) {
        // Trigger type 1 gives trigger mode 3, and any other value gives 0.
        SetParameter(TRIGGER_MODE, int64_t{intValue == 1 ? 3 : 0});
    }
    return KvCode::OK;
}

KvResult VarkelKovra::OnParameterGet(uint32_t, uint32_t id, const KvString& name) {
    VL_TRACE(KOVRA_LOG, "KovraCIL: OnParameterGet-> Enter aName=%s", name.c_str_ascii());
    // The live values and the camera's texts are asked for at every read.
    using QueryFunction = KvResult (VarkelKovra::*)();
    static const std::pair<KovraRow, QueryFunction> QUERIES[] = {
        {KovraRow::CURRENT_TEMPERATURE, &VarkelKovra::GetCurrTemperature},
        {KovraRow::CAMERA_SPEED, &VarkelKovra::GetCameraSpeed},
        {KovraRow::CAMERA_EXPOSURE, &VarkelKovra::GetCameraExposure},
        {KovraRow::MANUFACTURER_DATA, &VarkelKovra::GetManufacturerData},
        {KovraRow::SOFTWARE_VERSION, &VarkelKovra::GetSoftwareVersion},
        {KovraRow::FIRMWARE_VERSION, &VarkelKovra::GetFirmwareVersion},
        {KovraRow::DEFECTIVE_PIXELS_MAP, &VarkelKovra::GetDefectivePixelsMap},
    };
    for (const auto& [row, query] : QUERIES) {
        if (name == KovraName(row)) {
            // The query's own result becomes the result of the read.
            return (this->*query)();
        }
    }
    if (name == KovraName(KovraRow::LAST_ERROR_STRING)) {
        // The last response is copied into the store with the flag raised, so OnParameterSet does
        // not act on it.
        m_bInParameterSet = true;
        KvCameraLink::SetParameter(name, m_LastResponse);
        m_bInParameterSet = false;
        return KvCode::OK;
    }
    if ((name == KovraName(KovraRow::FRAME_TIME) && !m_bHasFrameTime) ||
        (name == KovraName(KovraRow::FLAT_FIELD_CORRECTION) && !m_bHasFlatField)) {
        return KvCode::NOT_SUPPORTED;
    }
    // The camera name is asked for only while none has been stored.
    if (id == CAMERA_NAME && m_CameraName.IsEmpty()) {
        GetCameraName();
    }
    return KvCode::OK;
}

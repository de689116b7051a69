// The read-back: the camera's working settings ("gws") into parameters and
// shadows, and the Bayer decision that follows from them.

#include <optional>
#include <string>

#include "KovraLog.h"
#include "KovraNumbers.h"
#include "KvGrabber.h"
#include "VarkelKovra.h"

using namespace KvCameraParam;

namespace {

// The value of a key: "\r\n" + key + " " anywhere in the answer, up to the
// next "\r\n"; a line without one is not complete and is ignored.
std::optional<std::string_view> KeyValue(std::string_view answer, std::string_view key) {
    const std::string pattern = "\r\n" + std::string(key) + " ";
    const size_t at = answer.find(pattern);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    const size_t start = at + pattern.size();
    const size_t end = answer.find("\r\n", start);
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    return answer.substr(start, end - start);
}

bool Has(std::string_view text, std::string_view what) {
    return text.find(what) != std::string_view::npos;
}

bool IsOff(std::string_view value) {
    return Has(value, "off");
}

struct BayerRow {
    uint32_t m_nCode[4];  // h even v even, h odd v even, h even v odd, h odd v odd
    const char* m_pName[4];
};
constexpr BayerRow SONY_BAYER{{64, 16, 32, 128}, {"RGGB", "GRBG", "GBRG", "BGGR"}};
constexpr BayerRow OTHER_BAYER{{16, 64, 128, 32}, {"GRBG", "RGGB", "BGGR", "GBRG"}};

}  // namespace

// Values of the camera's answer are written like any other write, so the set
// hook runs for them (a trigger type still sets the base trigger mode, a
// missing feature is still refused). A value the parameter refuses (outside
// its range, or a feature the model lacks) leaves parameter and shadow as
// they were, so that the next push does not undo a camera setting this
// object cannot show.
void VarkelKovra::StoreInteger(KovraRow row, int64_t value) {
    const KvString name(KovraName(row));
    const KvResult result = KovraDefinition(row).m_nType == KvParameterType::BOOL
                                ? KvCameraLink::SetParameter(name, value != 0)
                                : KvCameraLink::SetParameter(name, value);
    if (result == KvCode::OK) {
        m_Descriptors[Index(row)].m_nShadow = value;
    } else {
        VL_ERROR(KOVRA_LOG, "KovraCIL: ERROR!!! SET_PARAM_VALUE error, Name=%s, Val=%I64i, res=%i",
                 KovraName(row), value, result);
    }
}

void VarkelKovra::StoreReal(KovraRow row, double value) {
    const double narrowed = static_cast<float>(value);
    const KvResult result = KvCameraLink::SetParameter(KvString(KovraName(row)), narrowed);
    if (result == KvCode::OK) {
        m_Descriptors[Index(row)].m_dShadow = narrowed;
    } else {
        VL_ERROR(KOVRA_LOG, "KovraCIL: ERROR!!! SET_PARAM_VALUE error, Name=%s, Val=%I64i, res=%i",
                 KovraName(row), static_cast<int64_t>(narrowed), result);
    }
}

void VarkelKovra::StoreEnablePair(const KvString& text, KovraRow enable, KovraRow time) {
    if (IsOff(text.view())) {
        StoreInteger(enable, 0);
        const int64_t defaultValue = m_Descriptors[Index(time)].m_nDefault;
        const KvResult result = KvCameraLink::SetParameter(KvString(KovraName(time)), defaultValue);
        if (result == KvCode::OK) {
            m_Descriptors[Index(time)].m_nShadow = defaultValue;
        } else {
            VL_ERROR(KOVRA_LOG, "KovraCIL: ERROR!!! SET_DEFAULT_VALUE error, Name=%s, res=%i",
                     KovraName(time), result);
        }
        return;
    }
    StoreInteger(enable, 1);
    StoreInteger(time, KovraReadInteger(text.view()).m_nValue);
}

void VarkelKovra::UpdateModelTraits() {
    const bool noFlatField =
        m_CameraName.Contains("Q1") || m_CameraName.Contains("Q2") || m_CameraName.Contains("R1");
    m_bHasFlatField = !noFlatField;
    m_bLutExcludesFlatField = !(m_CameraName.Contains("T1") || m_CameraName.Contains("T2"));
}

void VarkelKovra::ParseWorkingSettings(const KvString& answer) {
    // The model's traits come first: they decide whether the "fc" line of
    // this very answer may be stored.
    UpdateModelTraits();
    if (answer.GetLength() >= MAX_WORKING_SETTINGS) {
        return;
    }
    const std::string_view text = answer.view();
    using R = KovraRow;

    if (auto v = KeyValue(text, "hw")) {
        const KovraNumber left = KovraReadInteger(*v);
        const size_t next = v->find_first_not_of(" \t", left.m_nEnd);
        const KovraNumber right =
            KovraReadInteger(*v, next == std::string_view::npos ? v->size() : next);
        if (left.m_bFound && right.m_bFound) {
            StoreInteger(R::HORIZONTAL_LEFT, left.m_nValue);
            StoreInteger(R::HORIZONTAL_RIGHT, right.m_nValue);
        }
    }
    if (auto v = KeyValue(text, "vw")) {
        const KovraNumber top = KovraReadInteger(*v);
        const size_t next = v->find_first_not_of(" \t", top.m_nEnd);
        const KovraNumber bottom =
            KovraReadInteger(*v, next == std::string_view::npos ? v->size() : next);
        if (top.m_bFound && bottom.m_bFound) {
            StoreInteger(R::VERTICAL_TOP, top.m_nValue);
            StoreInteger(R::VERTICAL_BOTTOM, bottom.m_nValue);
        }
    }
    if (auto v = KeyValue(text, "hm")) {
        if (Has(*v, "w")) {
            StoreInteger(R::HORIZONTAL_WINDOW_MODE, 1);
        } else if (Has(*v, "n")) {
            StoreInteger(R::HORIZONTAL_WINDOW_MODE, 0);
        } else if (Has(*v, "b")) {
            StoreInteger(R::HORIZONTAL_WINDOW_MODE, 2);
        } else if (Has(*v, "c")) {
            StoreInteger(R::HORIZONTAL_WINDOW_MODE, 3);
        }
    }
    if (auto v = KeyValue(text, "vm")) {
        if (Has(*v, "w")) {
            StoreInteger(R::VERTICAL_WINDOW_MODE, 1);
        } else if (Has(*v, "n")) {
            StoreInteger(R::VERTICAL_WINDOW_MODE, 0);
        } else if (Has(*v, "b")) {
            StoreInteger(R::VERTICAL_WINDOW_MODE, 2);
        }
    }
    const auto pair = [&](const char* key, R enable, R time) {
        if (auto v = KeyValue(text, key)) {
            StoreEnablePair(KvString(*v), enable, time);
        }
    };
    const auto integer = [&](const char* key, R row) {
        if (auto v = KeyValue(text, key)) {
            StoreInteger(row, KovraReadInteger(*v).m_nValue);
        }
    };
    const auto real = [&](const char* key, R row) {
        if (auto v = KeyValue(text, key)) {
            StoreReal(row, KovraReadReal(*v));
        }
    };
    const auto onOff = [&](const char* key, R row) {
        if (auto v = KeyValue(text, key)) {
            StoreInteger(row, IsOff(*v) ? 0 : 1);
        }
    };

    pair("st", R::SHUTTER_ENABLE, R::SHUTTER_TIME);
    pair("li", R::LONG_INTEGRATION_ENABLE, R::LONG_INTEGRATION_TIME);
    pair("sp", R::STROBE_ENABLE, R::STROBE_POSITION);
    integer("td", R::TRIGGER_DURATION);
    integer("pe", R::PRE_EXPOSURE_STANDARD);
    integer("de", R::PRE_EXPOSURE_DOUBLE);
    if (auto v = KeyValue(text, "lt")) {
        if (IsOff(*v)) {
            StoreInteger(R::USER_LUT, 0);
        } else if (Has(*v, "1")) {
            StoreInteger(R::USER_LUT, 1);
        } else if (Has(*v, "2")) {
            StoreInteger(R::USER_LUT, 2);
        }
    }
    integer("ao 1", R::CHANNEL1_OFFSET);
    integer("ao 2", R::CHANNEL2_OFFSET);
    real("ag 1", R::CHANNEL1_GAIN);
    real("ag 2", R::CHANNEL2_GAIN);
    if (auto v = KeyValue(text, "dm")) {
        m_bDualTap = !IsOff(*v);
        if (KvGrabber* grabber = GetGrabber()) {
            grabber->SetParameter(KvGrabberParam::TAPS, int64_t{m_bDualTap ? 2 : 1});
            grabber->Commit();
        }
    }
    if (auto v = KeyValue(text, "bd")) {
        if (Has(*v, "8")) {
            m_BitDepth = 8;
        } else if (Has(*v, "10")) {
            m_BitDepth = 10;
        } else if (Has(*v, "12")) {
            m_BitDepth = 12;
        }
    }
    onOff("nc", R::NOISE_CORRECTION);
    onOff("dc", R::DEFECT_CORRECTION);
    if (auto v = KeyValue(text, "tm")) {
        if (IsOff(*v)) {
            StoreInteger(R::TEST_MODE, 0);
        } else {
            for (int n = 1; n <= 3; ++n) {
                if (Has(*v, std::to_string(n))) {
                    StoreInteger(R::TEST_MODE, n);
                    break;
                }
            }
        }
    }
    onOff("ir", R::IMAGE_REVERSAL);
    if (auto v = KeyValue(text, "tr")) {
        int64_t type = -1;
        if (IsOff(*v)) {
            StoreInteger(R::TRIGGER_TYPE, 0);
            StoreInteger(R::TRIGGER_MODE, 0);
        } else if (Has(*v, "et")) {
            type = 1;
        } else if (Has(*v, "cc")) {
            type = 2;
        }
        if (type > 0) {
            StoreInteger(R::TRIGGER_TYPE, type);
            constexpr const char* MODES[] = {"s", "f", "d", "m"};
            for (int64_t mode = 0; mode < 4; ++mode) {
                if (Has(*v, MODES[mode])) {
                    StoreInteger(R::TRIGGER_MODE, mode);
                    break;
                }
            }
        }
    }
    onOff("ni", R::NEGATIVE_IMAGE);
    pair("ai", R::AUTO_IRIS_ENABLE, R::AUTO_IRIS_LEVEL);
    pair("fr", R::FRAME_RATE_ENABLE, R::FRAME_RATE);
    const auto frameTime = KeyValue(text, "ft");
    m_bHasFrameTime = frameTime.has_value();
    if (frameTime) {
        StoreEnablePair(KvString(*frameTime), R::FRAME_RATE_ENABLE, R::FRAME_TIME);
    }
    real("cs", R::CAMERA_SPEED);
    integer("ce", R::CAMERA_EXPOSURE);
    onOff("ci", R::PULSE_WIDTH_CONTROL);
    if (auto v = KeyValue(text, "bf")) {
        const std::string line = "bf " + std::string(*v);
        if (Has(line, "u1")) {
            StoreInteger(R::BOOT_MODE, 1);
        } else if (Has(line, "u2")) {
            StoreInteger(R::BOOT_MODE, 2);
        } else if (Has(line, " f")) {
            StoreInteger(R::BOOT_MODE, 0);
        }
    }
    onOff("ta", R::TEMPERATURE_ALARM_ENABLE);
    if (auto v = KeyValue(text, "tt")) {
        const int64_t set = KovraReadInteger(*v).m_nValue;
        const size_t c = v->find('C');
        const int64_t clear =
            c == std::string_view::npos ? set : KovraReadInteger(*v, c + 1).m_nValue;
        StoreInteger(R::TEMPERATURE_ALARM_SET, set);
        StoreInteger(R::TEMPERATURE_ALARM_CLEAR, clear);
    }
    real("ct", R::CURRENT_TEMPERATURE);
    onOff("fc", R::FLAT_FIELD_CORRECTION);
}

void VarkelKovra::ParseTriggerEdge(const KvString& answer) {
    if (answer.GetLength() >= MAX_WORKING_SETTINGS || answer.Contains("rror")) {
        return;
    }
    StoreInteger(KovraRow::EXTERNAL_TRIGGER_EDGE, answer.Contains("f") ? 0 : 1);
}

KvResult VarkelKovra::UpdateBayerData() {
    const auto shadow = [this](KovraRow row) { return m_Descriptors[Index(row)].m_nShadow; };
    int64_t hStart = 0;
    int64_t width = m_pLimits ? m_pLimits->m_nSensorWidth : 0;
    if (shadow(KovraRow::HORIZONTAL_WINDOW_MODE) != 0) {
        hStart = shadow(KovraRow::HORIZONTAL_LEFT) - 1;
        width = shadow(KovraRow::HORIZONTAL_RIGHT) - hStart;
    }
    const int64_t vStart =
        shadow(KovraRow::VERTICAL_WINDOW_MODE) != 0 ? shadow(KovraRow::VERTICAL_TOP) - 1 : 0;
    if (shadow(KovraRow::IMAGE_REVERSAL) != 0 && width % 2 == 0) {
        ++hStart;
    }

    uint32_t attributes = 0;
    GetAttributes(CONVERSION_FLAGS, attributes);
    SetAttributes(CONVERSION_FLAGS, attributes & ~KV_ATTRIBUTE_READ_ONLY);
    KvResult result = KvCode::OK;
    if (!m_bIsBayer) {
        SetParameter(BAYER_PATTERN, int64_t{0});
        result = SetParameter(CONVERSION_FLAGS, int64_t{0});
    } else {
        const BayerRow& table = m_bIsSonySensor ? SONY_BAYER : OTHER_BAYER;
        const size_t cell = (hStart % 2 != 0 ? 1 : 0) + (vStart % 2 != 0 ? 2 : 0);
        const int64_t code = table.m_nCode[cell];
        SetParameter(BAYER_PATTERN, code);
        SetParameter(CONVERSION_FLAGS, code);
        VL_TRACE(KOVRA_LOG, "KovraCIL: UpdateBayerData: IsSonySensor: %s, Bayer: %s",
                 m_bIsSonySensor ? "true" : "false", table.m_pName[cell]);
        result = SetParameter(AUTOMATIC_BAYER_PATTERN, false);
    }
    // The base's own update (the grabber takes the format): the camera's
    // update would run the push again from inside the push.
    KvCameraInterface::InternalUpdate(false);
    SetAttributes(CONVERSION_FLAGS, attributes | KV_ATTRIBUTE_READ_ONLY);
    return result;
}

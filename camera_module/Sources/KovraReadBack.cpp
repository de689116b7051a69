// The read-back: the camera's working settings ("gws") into parameters and
// shadows, and the Bayer decision that follows from them.

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// The complete lines of an answer after its first line (the echo of the
// command, or empty without echo); the prompt after the last line end is
// not one.
std::vector<std::string_view> AnswerLines(std::string_view answer) {
    std::vector<std::string_view> lines;
    size_t start = answer.find("\r\n");
    while (start != std::string_view::npos) {
        start += 2;
        const size_t end = answer.find("\r\n", start);
        if (end == std::string_view::npos) {
            break;
        }
        if (end > start) {
            lines.push_back(answer.substr(start, end - start));
        }
        start = end;
    }
    return lines;
}

// The index of the word among the choices, when the value is exactly one.
std::optional<int64_t> Choice(std::string_view value, std::initializer_list<const char*> words) {
    value = KovraTrim(value);
    int64_t index = 0;
    for (const char* word : words) {
        if (value == word) {
            return index;
        }
        ++index;
    }
    return std::nullopt;
}

// "on" 1, "off" 0.
std::optional<int64_t> OnOff(std::string_view value) {
    return Choice(value, {"off", "on"});
}

// Two integers separated by spaces ("hw", "vw").
std::optional<std::pair<int64_t, int64_t>> IntegerPair(std::string_view value) {
    value = KovraTrim(value);
    const size_t gap = value.find_first_of(" \t");
    if (gap == std::string_view::npos) {
        return std::nullopt;
    }
    const auto first = KovraWholeInteger(value.substr(0, gap));
    const auto second = KovraWholeInteger(value.substr(gap));
    if (!first || !second) {
        return std::nullopt;
    }
    return std::pair{*first, *second};
}

// The thresholds "70C60C": set, then clear after the first "C" (the set
// value again when there is none).
std::optional<std::pair<int64_t, int64_t>> Thresholds(std::string_view value) {
    value = KovraTrim(value);
    const size_t c = value.find('C');
    const auto set = KovraWholeInteger(value.substr(0, c));
    if (!set) {
        return std::nullopt;
    }
    std::string_view rest = c == std::string_view::npos ? std::string_view{} : value.substr(c + 1);
    if (!rest.empty() && rest.back() == 'C') {
        rest.remove_suffix(1);
    }
    if (KovraTrim(rest).empty()) {
        return std::pair{*set, *set};
    }
    const auto clear = KovraWholeInteger(rest);
    if (!clear) {
        return std::nullopt;
    }
    return std::pair{*set, *clear};
}

// The keys of the working settings; a line that begins with none of them
// was garbled on its way.
constexpr const char* KEYS[] = {"hw", "vw", "hm",   "vm",   "st",   "li",   "sp", "td", "pe",
                                "de", "lt", "ao 1", "ao 2", "ag 1", "ag 2", "dm", "bd", "nc",
                                "dc", "tm", "ir",   "tr",   "ni",   "ai",   "fr", "ft", "cs",
                                "ce", "ci", "bf",   "ta",   "tt",   "ct",   "fc"};

bool NamesAKey(std::string_view line) {
    for (const std::string_view key : KEYS) {
        if (line.size() > key.size() && line.substr(0, key.size()) == key &&
            line[key.size()] == ' ') {
            return true;
        }
    }
    return false;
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

bool VarkelKovra::StoreEnablePair(std::string_view text, KovraRow enable, KovraRow time) {
    const auto value = KovraWholeInteger(text);
    if (!value && KovraTrim(text) != "off") {
        return false;
    }
    if (value) {
        StoreInteger(enable, 1);
        StoreInteger(time, *value);
        return true;
    }
    StoreInteger(enable, 0);
    const int64_t defaultValue = m_Descriptors[Index(time)].m_nDefault;
    const KvResult result = KvCameraLink::SetParameter(KvString(KovraName(time)), defaultValue);
    if (result == KvCode::OK) {
        m_Descriptors[Index(time)].m_nShadow = defaultValue;
    } else {
        VL_ERROR(KOVRA_LOG, "KovraCIL: ERROR!!! SET_DEFAULT_VALUE error, Name=%s, res=%i",
                 KovraName(time), result);
    }
    return true;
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
    ForgetUnread(WORKING_SETTINGS);
    if (answer.GetLength() >= MAX_WORKING_SETTINGS) {
        ReportUnread(WORKING_SETTINGS, KvString::Format("an answer of %u characters, not read",
                                                        static_cast<unsigned>(answer.GetLength()))
                                           .view());
        return;
    }
    const std::string_view text = answer.view();
    using R = KovraRow;

    // Every value is read by the strict form of its key's rule: a value the
    // line garbled (an "o#ff", a "8#333") is no value at all. Its parameters
    // keep what they held and are reported, instead of being read as
    // something the camera never said.
    bool anyKey = false;
    const auto read = [&](const char* key, std::initializer_list<const char*> fields,
                          const auto& store) {
        const auto value = KeyValue(text, key);
        if (!value) {
            return;
        }
        anyKey = true;
        const bool stored = store(*value);
        for (const char* field : fields) {
            if (stored) {
                ForgetUnread(field);
            } else {
                ReportUnread(field, *value);
            }
        }
    };
    const auto name = [](R row) { return KovraName(row); };
    const auto choice = [&](const char* key, R row, std::initializer_list<const char*> words) {
        read(key, {name(row)}, [&](std::string_view v) {
            const auto index = Choice(v, words);
            if (index) {
                StoreInteger(row, *index);
            }
            return index.has_value();
        });
    };
    const auto pair = [&](const char* key, R enable, R time) {
        read(key, {name(enable), name(time)},
             [&](std::string_view v) { return StoreEnablePair(v, enable, time); });
    };
    const auto integer = [&](const char* key, R row) {
        read(key, {name(row)}, [&](std::string_view v) {
            const auto value = KovraWholeInteger(v);
            if (value) {
                StoreInteger(row, *value);
            }
            return value.has_value();
        });
    };
    const auto real = [&](const char* key, R row) {
        read(key, {name(row)}, [&](std::string_view v) {
            const auto value = KovraWholeReal(v);
            if (value) {
                StoreReal(row, *value);
            }
            return value.has_value();
        });
    };
    const auto twoIntegers = [&](const char* key, R first, R second) {
        read(key, {name(first), name(second)}, [&](std::string_view v) {
            const auto values = IntegerPair(v);
            if (values) {
                StoreInteger(first, values->first);
                StoreInteger(second, values->second);
            }
            return values.has_value();
        });
    };

    twoIntegers("hw", R::HORIZONTAL_LEFT, R::HORIZONTAL_RIGHT);
    twoIntegers("vw", R::VERTICAL_TOP, R::VERTICAL_BOTTOM);
    choice("hm", R::HORIZONTAL_WINDOW_MODE, {"n", "w", "b", "c"});
    choice("vm", R::VERTICAL_WINDOW_MODE, {"n", "w", "b"});
    pair("st", R::SHUTTER_ENABLE, R::SHUTTER_TIME);
    pair("li", R::LONG_INTEGRATION_ENABLE, R::LONG_INTEGRATION_TIME);
    pair("sp", R::STROBE_ENABLE, R::STROBE_POSITION);
    integer("td", R::TRIGGER_DURATION);
    integer("pe", R::PRE_EXPOSURE_STANDARD);
    integer("de", R::PRE_EXPOSURE_DOUBLE);
    choice("lt", R::USER_LUT, {"off", "1", "2"});
    integer("ao 1", R::CHANNEL1_OFFSET);
    integer("ao 2", R::CHANNEL2_OFFSET);
    real("ag 1", R::CHANNEL1_GAIN);
    real("ag 2", R::CHANNEL2_GAIN);
    read("dm", {TAPS_FIELD}, [&](std::string_view v) {
        const auto on = OnOff(v);
        if (!on) {
            return false;
        }
        m_bDualTap = *on != 0;
        if (KvGrabber* grabber = GetGrabber()) {
            grabber->SetParameter(KvGrabberParam::TAPS, int64_t{m_bDualTap ? 2 : 1});
            grabber->Commit();
        }
        return true;
    });
    read("bd", {BIT_DEPTH_FIELD}, [&](std::string_view v) {
        const auto depth = Choice(v, {"8", "10", "12"});
        if (depth) {
            m_BitDepth = 8 + 2 * static_cast<int>(*depth);
        }
        return depth.has_value();
    });
    choice("nc", R::NOISE_CORRECTION, {"off", "on"});
    choice("dc", R::DEFECT_CORRECTION, {"off", "on"});
    choice("tm", R::TEST_MODE, {"off", "1", "2", "3"});
    choice("ir", R::IMAGE_REVERSAL, {"off", "on"});
    read("tr", {name(R::TRIGGER_TYPE), name(R::TRIGGER_MODE)}, [&](std::string_view v) {
        if (KovraTrim(v) == "off") {
            StoreInteger(R::TRIGGER_TYPE, 0);
            StoreInteger(R::TRIGGER_MODE, 0);
            return true;
        }
        // A source and a mode: "et s", "cc d".
        v = KovraTrim(v);
        const size_t gap = v.find_first_of(" \t");
        if (gap == std::string_view::npos) {
            return false;
        }
        const auto source = Choice(v.substr(0, gap), {"et", "cc"});
        const auto mode = Choice(v.substr(gap), {"s", "f", "d", "m"});
        if (!source || !mode) {
            return false;
        }
        StoreInteger(R::TRIGGER_TYPE, *source + 1);
        StoreInteger(R::TRIGGER_MODE, *mode);
        return true;
    });
    choice("ni", R::NEGATIVE_IMAGE, {"off", "on"});
    pair("ai", R::AUTO_IRIS_ENABLE, R::AUTO_IRIS_LEVEL);
    pair("fr", R::FRAME_RATE_ENABLE, R::FRAME_RATE);
    // The frame time's line repeats the enable that "fr" has read: only the
    // time is its own.
    // The frame time is a trait of the model, and its line tells: present, it
    // must be known before the time is stored.
    const bool frameTimeLine = KeyValue(text, "ft").has_value();
    if (frameTimeLine) {
        m_bHasFrameTime = true;
    }
    read("ft", {name(R::FRAME_TIME)}, [&](std::string_view v) {
        return StoreEnablePair(v, R::FRAME_RATE_ENABLE, R::FRAME_TIME);
    });
    real("cs", R::CAMERA_SPEED);
    integer("ce", R::CAMERA_EXPOSURE);
    choice("ci", R::PULSE_WIDTH_CONTROL, {"off", "on"});
    choice("bf", R::BOOT_MODE, {"f", "u1", "u2"});
    choice("ta", R::TEMPERATURE_ALARM_ENABLE, {"off", "on"});
    read("tt", {name(R::TEMPERATURE_ALARM_SET), name(R::TEMPERATURE_ALARM_CLEAR)},
         [&](std::string_view v) {
             const auto thresholds = Thresholds(v);
             if (thresholds) {
                 StoreInteger(R::TEMPERATURE_ALARM_SET, thresholds->first);
                 StoreInteger(R::TEMPERATURE_ALARM_CLEAR, thresholds->second);
             }
             return thresholds.has_value();
         });
    read("ct", {name(R::CURRENT_TEMPERATURE)}, [&](std::string_view v) {
        v = KovraTrim(v);
        if (!v.empty() && v.back() == 'C') {
            v.remove_suffix(1);
        }
        const auto value = KovraWholeReal(v);
        if (value) {
            StoreReal(R::CURRENT_TEMPERATURE, *value);
        }
        return value.has_value();
    });
    choice("fc", R::FLAT_FIELD_CORRECTION, {"off", "on"});

    // A line that names no key is one whose key was garbled: what it held is
    // unknown, so the answer is reported as not read in full.
    bool garbledLine = false;
    for (const std::string_view line : AnswerLines(text)) {
        if (!NamesAKey(line)) {
            garbledLine = true;
            ReportUnread(WORKING_SETTINGS, line);
        }
    }
    if (!anyKey && !garbledLine) {
        ReportUnread(WORKING_SETTINGS, "no answer");
    }
    // Its absence tells only in an answer that was read and had no garbled
    // line (the garbled one may have been it).
    if (!frameTimeLine && anyKey && !garbledLine) {
        m_bHasFrameTime = false;
    }
}

void VarkelKovra::ParseTriggerEdge(const KvString& answer) {
    if (answer.GetLength() >= MAX_WORKING_SETTINGS || answer.Contains("rror")) {
        return;
    }
    // One line, the edge: "rising" or "falling".
    const std::vector<std::string_view> lines = AnswerLines(answer.view());
    const char* field = KovraName(KovraRow::EXTERNAL_TRIGGER_EDGE);
    const auto edge =
        lines.size() == 1 ? Choice(lines[0], {"falling", "rising", "f", "r"}) : std::nullopt;
    if (!edge) {
        ReportUnread(field, lines.empty() ? std::string_view("no answer") : lines[0]);
        return;
    }
    ForgetUnread(field);
    StoreInteger(KovraRow::EXTERNAL_TRIGGER_EDGE, *edge % 2);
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

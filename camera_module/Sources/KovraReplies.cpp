// What the camera's replies mean: refusals, the warnings it inserts, and the
// values of the single-value queries.

#include <algorithm>
#include <string>

#include "KovraLog.h"
#include "KovraNumbers.h"
#include "VarkelKovra.h"

using namespace KvCameraParam;

// Keeps the reply, or an empty text for null, as the last response that a read of the last error
// string hands out. A reply counts as a refusal when "rror" appears anywhere in it, so "Error:
// ..." and "error" both match.
bool VarkelKovra::IsErrorResponse(const char* reply) {
    m_LastResponse = reply ? reply : "";
    return m_LastResponse.Contains("rror");
}

void VarkelKovra::ReportUnread(const char* field, std::string_view reply) {
    VL_ERROR(KOVRA_LOG, "KovraCIL: ERROR!!! the reply for %s does not parse: \"%s\"", field,
             std::string(reply).c_str());
    std::lock_guard lock(m_UnreadMutex);
    // A field is listed once, with its latest reply; the lines of the
    // working settings each have their own entry.
    if (std::string_view(field) != WORKING_SETTINGS) {
        // An entry already listed for this field just takes the newer reply.
        for (UnreadReply& entry : m_UnreadReplies) {
            if (entry.m_sField == field) {
                entry.m_sReply = KvString(reply);
                return;
            }
        }
    }
    // Reached for a new field or for any working-settings line, so one read with several bad lines
    // adds one entry per line.
    m_UnreadReplies.push_back({KvString(field), KvString(reply)});
}

// Drops every entry for the field, so a field that parses again is no longer listed; a field never
// reported changes nothing.
void VarkelKovra::ForgetUnread(const char* field) {
    std::lock_guard lock(m_UnreadMutex);
    std::erase_if(m_UnreadReplies, [field](const UnreadReply& e) { return e.m_sField == field; });
}

std::vector<VarkelKovra::UnreadReply> VarkelKovra::GetUnreadReplies() const {
    std::lock_guard lock(m_UnreadMutex);
    return m_UnreadReplies;
}

// Each pass removes at most one set marker and one cleared marker and tells the listener about
// each, and passes repeat until one finds neither. For example, two set markers take three passes.
// Returns whether anything was removed.
bool VarkelKovra::ProcessTempWarnings(KvString& buffer) {
    bool removed = false;
    for (bool found = true; found;) {
        found = false;
        const std::string_view set(WARNING_SET);
        if (const size_t at = buffer.Find(set); at != KvString::npos) {
            buffer.Delete(at, set.size());
            found = true;
            if (m_pTempWarningListener) {
                m_pTempWarningListener->OnTempWarningSet(KvString(set));
            }
        }
        const std::string_view cleared(WARNING_CLEARED);
        if (const size_t at = buffer.Find(cleared); at != KvString::npos) {
            buffer.Delete(at, cleared.size());
            found = true;
            if (m_pTempWarningListener) {
                m_pTempWarningListener->OnTempWarningCleared(KvString(cleared));
            }
        }
        removed = removed || found;
    }
    return removed;
}

KvString VarkelKovra::QueryValue(const KvString& reply, const char* letters) {
    const size_t at = reply.Find(letters);
    // The value starts 7 characters after the letters, so letters found at index 0 give the text
    // from index 7. Without the letters it starts at index 2, and the rest of the reply is kept,
    // line breaks included.
    return reply.Mid(at == KvString::npos ? 2 : at + 7);
}

KvString VarkelKovra::FirstLine(const KvString& valueText) {
    const size_t end = valueText.FindOneOf("\r\n");
    return end == KvString::npos ? valueText : valueText.Left(end);
}

// Only the first 100 characters are read, cut at the first CR or LF. The color flag is taken from
// character 11 of that name, and m_bIsSonySensor is set when the name contains "S1" or "R4".
void VarkelKovra::StoreCameraName(const KvString& valueText) {
    const KvString head = valueText.Left(100);
    const size_t end = head.FindOneOf("\r\n");
    m_CameraName = end == KvString::npos ? head : head.Left(end);
    m_bIsColor = m_CameraName.GetAt(11) == 'C';
    m_bIsSonySensor = m_CameraName.Contains("S1") || m_CameraName.Contains("R4");
    VL_TRACE(KOVRA_LOG, "KovraCIL: GetCameraName: %s", m_CameraName.c_str_ascii());
    VL_TRACE(KOVRA_LOG, "KovraCIL: m_bIsSonySensor: %i", m_bIsSonySensor ? 1 : 0);
    SetReadOnlyParameter(CAMERA_NAME, m_CameraName);
}

KvResult VarkelKovra::StoreManufacturerData(const KvString& valueText) {
    KvString text = valueText;
    // Carriage returns go first, so CRLF lines pass the check below, which lets through only line
    // feeds, tabs and printable ASCII.
    text.Remove('\r');
    const char* dataField = KovraName(KovraRow::MANUFACTURER_DATA);
    // The camera writes plain text: a byte outside it came from the line,
    // and a serial number read from such a reply could be anything.
    const bool plain = std::ranges::all_of(
        text.view(), [](char c) { return c == '\n' || c == '\t' || (c >= ' ' && c <= '~'); });
    if (!plain) {
        ReportUnread(dataField, valueText.view());
        ReportUnread(SERIAL_NUMBER_FIELD, valueText.view());
        // On a failed check both fields are reported and nothing is stored.
        return KvCode::REFUSED;
    }
    ForgetUnread(dataField);
    constexpr std::string_view LABEL = "Assembly Serial #:";
    if (const size_t at = text.Find(LABEL); at != KvString::npos) {
        // The serial number starts one character past the label and runs to the next line feed or
        // to the end. For example, "Assembly Serial #: 1234\n" gives start 19 and "1234".
        const size_t start = at + LABEL.size() + 1;
        const size_t end = text.Find('\n', start);
        m_SerialNumber = text.Mid(start, end == KvString::npos ? KvString::npos : end - start);
        SetReadOnlyParameter(SERIAL_NUMBER, m_SerialNumber);
        ForgetUnread(SERIAL_NUMBER_FIELD);
    } else {
        ReportUnread(SERIAL_NUMBER_FIELD, text.view());
    }
    // The whole text is stored even when no serial number was found.
    m_ManufacturerData = text;
    const KvResult result =
        KvCameraLink::SetParameter(KvString(KovraName(KovraRow::MANUFACTURER_DATA)), text);
    if (result != KvCode::OK) {
        VL_ERROR(KOVRA_LOG, "KovraCIL: ERROR!!! SET_PARAM_VALUE error, Name=%s, Val=%I64i, res=%i",
                 KovraName(KovraRow::MANUFACTURER_DATA), int64_t{0}, result);
    }
    return result;
}

KvResult VarkelKovra::StoreTemperature(const KvString& reply) {
    const size_t c = reply.Find('C');
    if (c == KvString::npos) {
        return KvCode::REFUSED;
    }
    // The number lies between the last line feed before the first 'C' and that 'C', or starts at
    // index 1 when no line feed comes before it. For example, "\n35.0C" gives c 5, start 1 and
    // "35.0".
    const size_t lineFeed = reply.Left(c).ReverseFind('\n');
    const size_t start = lineFeed == KvString::npos ? 1 : lineFeed + 1;
    const char* field = KovraName(KovraRow::CURRENT_TEMPERATURE);
    const KvString number = reply.Mid(start, c > start ? c - start : 0);
    const auto value = KovraWholeReal(number.view());
    if (!value) {
        ReportUnread(field, number.view());
        return KvCode::REFUSED;
    }
    ForgetUnread(field);
    // Narrowed to float precision; the shadow below changes only if the repository accepted the
    // value.
    const double narrowed = static_cast<float>(*value);
    const KvResult result =
        KvCameraLink::SetParameter(KvString(KovraName(KovraRow::CURRENT_TEMPERATURE)), narrowed);
    if (result != KvCode::OK) {
        VL_ERROR(KOVRA_LOG, "KovraCIL: ERROR!!! SET_PARAM_VALUE error, Name=%s, Val=%I64i, res=%i",
                 KovraName(KovraRow::CURRENT_TEMPERATURE), static_cast<int64_t>(narrowed), result);
        return result;
    }
    m_Descriptors[Index(KovraRow::CURRENT_TEMPERATURE)].m_dShadow = narrowed;
    return KvCode::OK;
}

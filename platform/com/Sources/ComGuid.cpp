/*
 * Converts GUIDs to and from their braced 38-character text and gives fixed English texts for the
 * result codes this layer reports. Parsing accepts upper- or lower-case hex digits, while
 * formatting always writes upper case.
 */
#include <cstdio>
#include <cstring>

#include "ComBase.h"

std::string ComGuidToString(const GUID& guid) {
    // 38 characters of braced text plus the terminating zero.
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  guid.Data1, guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2],
                  guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return text;
}

namespace {
// Reads count hex digits starting at first into value. Callers ask for at most 8 digits, which fit
// in 32 bits, so value cannot overflow.
bool ParseHex(std::string_view text, size_t first, size_t count, uint32_t& value) {
    value = 0;
    for (size_t i = first; i < first + count; ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else {
            return false;
        }
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    return true;
}
}  // namespace

// Dashes must be at 9, 14, 19 and 24. Data1 is characters 1 to 8, Data2 is 10 to 13 and Data3 is
// 15 to 18. The eight Data4 bytes take two characters each, starting at 20 and skipping the dash
// at 24.
bool ComGuidFromString(std::string_view text, GUID& guid) {
    if (text.size() != 38 || text[0] != '{' || text[9] != '-' || text[14] != '-' ||
        text[19] != '-' || text[24] != '-' || text[37] != '}') {
        return false;
    }
    // Parsing goes into a copy, so guid is left untouched when any digit is bad.
    GUID parsed;
    uint32_t value;
    if (!ParseHex(text, 1, 8, parsed.Data1)) {
        return false;
    }
    if (!ParseHex(text, 10, 4, value)) {
        return false;
    }
    parsed.Data2 = static_cast<uint16_t>(value);
    if (!ParseHex(text, 15, 4, value)) {
        return false;
    }
    parsed.Data3 = static_cast<uint16_t>(value);
    const size_t bytes[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!ParseHex(text, bytes[i], 2, value)) {
            return false;
        }
        parsed.Data4[i] = static_cast<uint8_t>(value);
    }
    guid = parsed;
    return true;
}

std::string ComSystemMessage(HRESULT hr) {
    // Codes whose upper 16 bits are 0x87FE carry an errno value in their lower 16 bits, which
    // strerror describes.
    if ((static_cast<uint32_t>(hr) & 0xFFFF0000u) == 0x87FE0000u) {
        return std::strerror(static_cast<int>(hr & 0xFFFF));
    }
    switch (hr) {
    case S_OK: return "The operation completed successfully.";
    case E_NOTIMPL: return "Not implemented";
    case E_NOINTERFACE: return "No such interface supported";
    case E_POINTER: return "Invalid pointer";
    case E_ABORT: return "Operation aborted";
    case E_FAIL: return "Unspecified error";
    case E_UNEXPECTED: return "Catastrophic failure";
    case E_ACCESSDENIED: return "Access is denied.";
    case E_HANDLE: return "The handle is invalid.";
    case E_OUTOFMEMORY: return "Not enough memory resources are available to complete this operation.";
    case E_INVALIDARG: return "The parameter is incorrect.";
    case DISP_E_TYPEMISMATCH: return "Type mismatch.";
    case DISP_E_OVERFLOW: return "Out of present range.";
    case CLASS_E_NOAGGREGATION: return "Class does not support aggregation (or class object is remote)";
    case CLASS_E_CLASSNOTAVAILABLE: return "ClassFactory cannot supply requested class";
    case REGDB_E_CLASSNOTREG: return "Class not registered";
    case REGDB_E_WRITEREGDB: return "Could not write key to registry";
    case CO_E_CLASSSTRING: return "Invalid class string";
    case CO_E_DLLNOTFOUND: return "DLL for class not found";
    case CO_E_ERRORINDLL: return "Error in the DLL";
    case SELFREG_E_CLASS: return "Failed to register/unregister class";
    // Codes without a text give an empty string; Reason and ComErrorText then show the code in
    // hex.
    default: return {};
    }
}

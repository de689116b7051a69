/*
 * Implements initialisation, clearing, copying and type conversion for VARIANT values.
 * VariantChangeType sends most conversions through a private Number, a long double plus a flag for
 * real values. ReadNumber fills it from an integer, bool, double or trimmed decimal text.
 * StoreInteger then narrows it with a range check, or NumberText writes the source back as text.
 * BSTR payloads are owned: VariantClear frees one and VariantCopy duplicates one.
 * VariantChangeType builds its result in a local and clears the destination only after success, so
 * each failure returns before the destination is touched.
 */
#include "ComVariant.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

// Zeroing the 64-bit member leaves no stale payload behind VT_EMPTY; a BSTR held before is not
// freed here, so owners go through VariantClear instead.
void VariantInit(VARIANT* value) {
    value->vt = VT_EMPTY;
    value->llVal = 0;
}

// Only VT_BSTR owns memory in this code; every other type is simply reset to empty.
HRESULT VariantClear(VARIANT* value) {
    if (!value) {
        return E_INVALIDARG;
    }
    if (value->vt == VT_BSTR) {
        SysFreeString(value->bstrVal);
    }
    VariantInit(value);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* destination, const VARIANT* source) {
    if (!destination || !source) {
        return E_INVALIDARG;
    }
    // The copy is built before the destination is cleared, so an out-of-memory failure leaves the
    // destination as it was.
    VARIANT copy = *source;
    if (source->vt == VT_BSTR && source->bstrVal) {
        // Copying by SysStringLen rather than up to the first zero keeps embedded zero characters;
        // a null BSTR is copied as null by the condition above.
        copy.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
        if (!copy.bstrVal) {
            return E_OUTOFMEMORY;
        }
    }
    if (destination != source) {
        VariantClear(destination);
    }
    *destination = copy;
    return S_OK;
}

namespace {

// A number held by a VARIANT, wide enough for every integer type here.
struct Number {
    // True for VT_R8 and for text containing '.', 'e' or 'E'; StoreInteger rounds only such
    // values, so "80" is stored as read while "2.5" is rounded.
    bool m_bReal = false;
    long double m_dValue = 0;
};

HRESULT ReadNumber(const VARIANT& v, Number& n) {
    switch (v.vt) {
    case VT_I1: n.m_dValue = v.cVal; return S_OK;
    case VT_UI1: n.m_dValue = v.bVal; return S_OK;
    case VT_I2: n.m_dValue = v.iVal; return S_OK;
    case VT_UI2: n.m_dValue = v.uiVal; return S_OK;
    case VT_I4: n.m_dValue = v.lVal; return S_OK;
    case VT_UI4: n.m_dValue = v.ulVal; return S_OK;
    case VT_I8: n.m_dValue = static_cast<long double>(v.llVal); return S_OK;
    case VT_UI8: n.m_dValue = static_cast<long double>(v.ullVal); return S_OK;
    // True reads as -1, the VARIANT_TRUE convention, so any nonzero bool value converts to -1.
    case VT_BOOL: n.m_dValue = v.boolVal ? -1 : 0; return S_OK;
    case VT_R8: n.m_bReal = true, n.m_dValue = v.dblVal; return S_OK;
    case VT_BSTR: {
        std::string text = ComBstrToUtf8(v.bstrVal);
        // Spaces and tabs are trimmed at both ends: " 1000 " becomes "1000"; text of only blanks
        // becomes empty and is refused below.
        const size_t first = text.find_first_not_of(" \t");
        const size_t last = text.find_last_not_of(" \t");
        text = first == std::string::npos ? "" : text.substr(first, last - first + 1);
        if (text.empty()) {
            return DISP_E_TYPEMISMATCH;
        }
        // The character filter runs before strtold, which would otherwise accept forms such as
        // "0x10" or "inf".
        for (const char c : text) {
            if (!std::isdigit(static_cast<unsigned char>(c)) && c != '-' && c != '+' && c != '.' &&
                c != 'e' && c != 'E') {
                return DISP_E_TYPEMISMATCH;  // no "inf", "nan", hexadecimal
            }
        }
        char* end = nullptr;
        errno = 0;
        const long double value = std::strtold(text.c_str(), &end);
        // strtold must consume the whole text; "1-2" stops after "1" and "-" stops at the start,
        // so both are refused.
        if (end != text.c_str() + text.size()) {
            return DISP_E_TYPEMISMATCH;
        }
        // errno is cleared before the call so that only this parse can leave ERANGE, as it does
        // for text like "1e99999".
        if (errno == ERANGE) {
            return DISP_E_OVERFLOW;
        }
        n.m_bReal = text.find_first_of(".eE") != std::string::npos;
        n.m_dValue = value;
        return S_OK;
    }
    default: return DISP_E_TYPEMISMATCH;
    }
}

// Example: "2.5" is real, nearbyint gives 2.0, within the range of every integer type, so 2 is
// stored. "256" for an 8-bit unsigned target exceeds 255, and "-1" for an unsigned target falls
// below 0; both return DISP_E_OVERFLOW with out unchanged.
template <typename T>
HRESULT StoreInteger(const Number& n, T& out) {
    // Reals round to the nearest integer, halves to even, as the platform does.
    const long double value = n.m_bReal ? std::nearbyint(n.m_dValue) : n.m_dValue;
    if (value < static_cast<long double>(std::numeric_limits<T>::min()) ||
        value > static_cast<long double>(std::numeric_limits<T>::max())) {
        return DISP_E_OVERFLOW;
    }
    out = static_cast<T>(value);
    return S_OK;
}

// Integers are written exactly with to_string. Within VariantChangeType the default branch is
// reached only for VT_R8: bools are formatted by the caller and BSTR-to-BSTR is a plain copy. It
// writes 15 significant digits, so 0.1 comes out as "0.1".
std::string NumberText(const VARIANT& v) {
    switch (v.vt) {
    case VT_I1: return std::to_string(v.cVal);
    case VT_UI1: return std::to_string(v.bVal);
    case VT_I2: return std::to_string(v.iVal);
    case VT_UI2: return std::to_string(v.uiVal);
    case VT_I4: return std::to_string(v.lVal);
    case VT_UI4: return std::to_string(v.ulVal);
    case VT_I8: return std::to_string(v.llVal);
    case VT_UI8: return std::to_string(v.ullVal);
    default: {
        char text[32];
        std::snprintf(text, sizeof text, "%.15g", v.dblVal);
        return text;
    }
    }
}

// Compares byte by byte after tolower, so only letters the C locale folds match
// case-insensitively; different lengths never match.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Of the flags, only VARIANT_ALPHABOOL is consulted, and only when a bool becomes text.
HRESULT VariantChangeType(VARIANT* destination, const VARIANT* source, uint16_t flags,
                          VARTYPE type) {
    if (!destination || !source) {
        return E_INVALIDARG;
    }
    VARIANT result;
    result.vt = type;
    // Equal types are copied without parsing, so BSTR to BSTR keeps the text exactly.
    if (source->vt == type) {
        return VariantCopy(destination, source);
    }
    // Neither empty nor null converts to or from anything else.
    if (source->vt == VT_EMPTY || source->vt == VT_NULL || type == VT_EMPTY || type == VT_NULL) {
        return DISP_E_TYPEMISMATCH;
    }
    if (type == VT_BSTR) {
        std::string text;
        if (source->vt == VT_BOOL) {
            // Without the flag a bool becomes "-1" or "0", text that the numeric path reads back
            // as the same bool.
            text = (flags & VARIANT_ALPHABOOL) ? (source->boolVal ? "True" : "False")
                                               : (source->boolVal ? "-1" : "0");
        } else {
            Number ignored;
            // ReadNumber only screens the source type here; the text itself comes from NumberText.
            if (const HRESULT hr = ReadNumber(*source, ignored); FAILED(hr)) {
                return hr;
            }
            text = NumberText(*source);
        }
        result.bstrVal = ComAllocBstr(text);
        if (!result.bstrVal) {
            return E_OUTOFMEMORY;
        }
    } else if (type == VT_BOOL && source->vt == VT_BSTR &&
               (EqualsIgnoringCase(ComBstrToUtf8(source->bstrVal), "true") ||
                EqualsIgnoringCase(ComBstrToUtf8(source->bstrVal), "false"))) {
        result.boolVal = EqualsIgnoringCase(ComBstrToUtf8(source->bstrVal), "true") ? VARIANT_TRUE
                                                                                     : VARIANT_FALSE;
    } else {
        Number n;
        if (const HRESULT hr = ReadNumber(*source, n); FAILED(hr)) {
            return hr;
        }
        HRESULT hr = S_OK;
        switch (type) {
        // Any nonzero number is true: "-1" and "2.5" both give VARIANT_TRUE.
        case VT_BOOL: result.boolVal = n.m_dValue != 0 ? VARIANT_TRUE : VARIANT_FALSE; break;
        case VT_I1: hr = StoreInteger(n, result.cVal); break;
        case VT_UI1: hr = StoreInteger(n, result.bVal); break;
        case VT_I2: hr = StoreInteger(n, result.iVal); break;
        case VT_UI2: hr = StoreInteger(n, result.uiVal); break;
        case VT_I4: hr = StoreInteger(n, result.lVal); break;
        case VT_UI4: hr = StoreInteger(n, result.ulVal); break;
        case VT_I8: hr = StoreInteger(n, result.llVal); break;
        case VT_UI8: hr = StoreInteger(n, result.ullVal); break;
        // Reals go to double without a range check; integer targets go through StoreInteger.
        case VT_R8: result.dblVal = static_cast<double>(n.m_dValue); break;
        default: return DISP_E_TYPEMISMATCH;
        }
        if (FAILED(hr)) {
            return hr;
        }
    }
    // Clearing comes last because in an in-place call the destination is the source: its text has
    // already been parsed into result and is freed only now.
    VariantClear(destination);
    *destination = result;
    return S_OK;
}

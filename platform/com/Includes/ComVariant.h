#pragma once
// VARIANT: a value of one of a few types, as property bags carry them.
// A VARIANT owns its BSTR; VariantClear frees it.

#include <cstdint>

#include "ComMemory.h"

using VARTYPE = uint16_t;
enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R8 = 5,
    VT_BSTR = 8,
    VT_BOOL = 11,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
};

struct VARIANT {
    VARTYPE vt = VT_EMPTY;
    uint16_t wReserved1 = 0, wReserved2 = 0, wReserved3 = 0;
    union {
        int8_t cVal;
        uint8_t bVal;
        int16_t iVal;
        uint16_t uiVal;
        int32_t lVal;
        uint32_t ulVal;
        int64_t llVal;
        uint64_t ullVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        BSTR bstrVal;
    };
    VARIANT() : llVal(0) {}
};

// Changes to a text: "True"/"False" instead of -1/0 for VT_BOOL.
inline constexpr uint16_t VARIANT_ALPHABOOL = 0x2;

void VariantInit(VARIANT* value);
// Frees what the value owns and leaves it VT_EMPTY.
HRESULT VariantClear(VARIANT* value);
HRESULT VariantCopy(VARIANT* destination, const VARIANT* source);
// Converts source to type into destination (which may be source itself).
// Texts convert to numbers when they hold one (DISP_E_TYPEMISMATCH
// otherwise), numbers that do not fit give DISP_E_OVERFLOW, texts "true" and
// "false" (any case) and numbers convert to VT_BOOL. VT_NULL and VT_EMPTY
// convert to nothing but themselves (DISP_E_TYPEMISMATCH).
HRESULT VariantChangeType(VARIANT* destination, const VARIANT* source, uint16_t flags,
                          VARTYPE type);

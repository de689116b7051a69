#pragma once
// The component layer's foundations: GUIDs, result codes and the two
// interfaces every component speaks, IUnknown and IClassFactory.
//
// Interfaces are abstract classes without data and without a virtual
// destructor, so their function tables hold exactly the methods in declared
// order, and objects are only ever destroyed through Release. Calls stay
// in-process: a plug-in library and its host share one address space and one
// C++ runtime.

#include <compare>
#include <cstdint>
#include <string>

using HRESULT = int32_t;
using ULONG = uint32_t;
using DWORD = uint32_t;
using UINT_PTR = uintptr_t;  // wide enough for the handle it carries on this platform
using LPSTR = char*;
using VARIANT_BOOL = int16_t;

inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;
inline constexpr DWORD INFINITE = 0xFFFFFFFF;

struct GUID {
    uint32_t Data1 = 0;
    uint16_t Data2 = 0;
    uint16_t Data3 = 0;
    uint8_t Data4[8] = {};

    friend bool operator==(const GUID&, const GUID&) = default;
    friend auto operator<=>(const GUID&, const GUID&) = default;
};
using IID = GUID;
using CLSID = GUID;
using CATID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline constexpr GUID GUID_NULL{};

namespace ComDetail {
consteval uint32_t HexDigit(char c) {
    if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<uint32_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<uint32_t>(c - 'a' + 10);
    throw "not a hexadecimal digit";
}
consteval uint32_t Hex(const char* text, int first, int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
        value = value * 16 + HexDigit(text[first + i]);
    }
    return value;
}
}  // namespace ComDetail

// A GUID written in registry form, checked at compile time:
// ComGuid("{8B1D54F0-4582-475D-9DD6-73FF624E627C}").
consteval GUID ComGuid(const char (&text)[39]) {
    if (text[0] != '{' || text[9] != '-' || text[14] != '-' || text[19] != '-' ||
        text[24] != '-' || text[37] != '}') {
        throw "not a GUID in registry form";
    }
    GUID guid;
    guid.Data1 = ComDetail::Hex(text, 1, 8);
    guid.Data2 = static_cast<uint16_t>(ComDetail::Hex(text, 10, 4));
    guid.Data3 = static_cast<uint16_t>(ComDetail::Hex(text, 15, 4));
    const int bytes[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        guid.Data4[i] = static_cast<uint8_t>(ComDetail::Hex(text, bytes[i], 2));
    }
    return guid;
}

// Registry form, upper-case, 38 characters with braces.
std::string ComGuidToString(const GUID& guid);
// Parses the registry form (either case, braces required); false when the
// text is anything else.
bool ComGuidFromString(std::string_view text, GUID& guid);

// ---- result codes -----------------------------------------------------------
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
constexpr HRESULT ComCode(uint32_t value) { return static_cast<HRESULT>(value); }

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = ComCode(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = ComCode(0x80004002);
inline constexpr HRESULT E_POINTER = ComCode(0x80004003);
inline constexpr HRESULT E_ABORT = ComCode(0x80004004);
inline constexpr HRESULT E_FAIL = ComCode(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = ComCode(0x8000FFFF);
inline constexpr HRESULT E_ACCESSDENIED = ComCode(0x80070005);
inline constexpr HRESULT E_HANDLE = ComCode(0x80070006);
inline constexpr HRESULT E_OUTOFMEMORY = ComCode(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = ComCode(0x80070057);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = ComCode(0x80020005);
inline constexpr HRESULT DISP_E_OVERFLOW = ComCode(0x8002000A);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = ComCode(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = ComCode(0x80040111);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = ComCode(0x80040154);
inline constexpr HRESULT REGDB_E_WRITEREGDB = ComCode(0x80040151);
inline constexpr HRESULT CO_E_CLASSSTRING = ComCode(0x800401F3);
inline constexpr HRESULT CO_E_DLLNOTFOUND = ComCode(0x800401F8);
inline constexpr HRESULT CO_E_ERRORINDLL = ComCode(0x800401F9);
inline constexpr HRESULT SELFREG_E_CLASS = ComCode(0x80040201);

// A failure of the operating system, by its errno value (a facility of our
// own, so it never reads as a code of another origin).
constexpr HRESULT ComFromErrno(int error) {
    return ComCode(0x87FE0000u | (static_cast<uint32_t>(error) & 0xFFFF));
}

// The system's text for a result code; empty when there is none.
std::string ComSystemMessage(HRESULT hr);

// ---- the two interfaces of every component ----------------------------------
inline constexpr IID IID_IUnknown = ComGuid("{00000000-0000-0000-C000-000000000046}");
inline constexpr IID IID_IClassFactory = ComGuid("{00000001-0000-0000-C000-000000000046}");

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

struct IClassFactory : IUnknown {
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
    virtual HRESULT LockServer(int32_t lock) = 0;

protected:
    ~IClassFactory() = default;
};

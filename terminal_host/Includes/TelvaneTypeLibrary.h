#pragma once
// The identity of the "Telvane" type library, which the host carries and
// registers, and which a plug-in's own library refers to as "Telvane.tlb".

#include "ComRegistry.h"

inline constexpr GUID LIBID_Telvane = ComGuid("{B27CCC63-4444-432E-84E0-6300AC5C700F}");

// Where the library sits inside the program: resource type, id and language.
inline constexpr const char* TELVANE_TYPELIB_RESOURCE_TYPE = "TYPELIB";
inline constexpr int TELVANE_TYPELIB_RESOURCE_ID = 1;
inline constexpr uint32_t TELVANE_TYPELIB_LANGUAGE = 1033;
inline constexpr const char* TELVANE_TYPELIB_FILE = "Telvane.tlb";

inline ComTypeLibEntry TelvaneTypeLibrary(std::string programPath) {
    ComTypeLibEntry entry;
    entry.m_Libid = LIBID_Telvane;
    entry.m_sName = "Telvane";
    entry.m_nMajor = 1;
    entry.m_nMinor = 0;
    entry.m_nLocale = TELVANE_TYPELIB_LANGUAGE;
    entry.m_sHelpString = "Telvane Type Library";
    entry.m_sPath = std::move(programPath);
    return entry;
}

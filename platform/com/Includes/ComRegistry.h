#pragma once
// Class registration in a per-user file: which library serves a class, under
// which name, and which component categories it implements; and the type
// libraries that components describe themselves with.
//
// The file is $XDG_CONFIG_HOME/KovraCom/Classes.ini (~/.config/... when the
// variable is unset or not absolute). It is read anew for every look-up, so a
// registration made by another process is seen at once, and replaced as a
// whole on every change.

#include <optional>
#include <string>
#include <vector>

#include "ComBase.h"

struct ComClassEntry {
    CLSID m_Clsid;
    std::string m_sName;            // shown in lists; may be empty
    std::string m_sLibrary;         // absolute path of the serving library
    std::string m_sThreadingModel;  // "Apartment" and the like
    std::string m_sProgId;          // versioned ProgID, may be empty
    std::string m_sVersionIndependentProgId;
    std::vector<CATID> m_ImplementedCategories;
};

struct ComTypeLibEntry {
    GUID m_Libid;
    std::string m_sName;
    uint16_t m_nMajor = 1;
    uint16_t m_nMinor = 0;
    uint32_t m_nLocale = 0;
    std::string m_sHelpString;
    std::string m_sPath;  // the file that holds it, or the program that embeds it
};

namespace ComRegistry {
std::string FilePath();

// REGDB_E_WRITEREGDB when the file cannot be written.
HRESULT RegisterClass(const ComClassEntry& entry);
// Removes the class and its category memberships; S_FALSE when it was not registered.
HRESULT UnregisterClass(REFCLSID clsid);
std::optional<ComClassEntry> FindClass(REFCLSID clsid);
// The class a ProgID names.
std::optional<CLSID> FindProgId(std::string_view progId);

// The registered classes that implement the category, in registration order.
std::vector<CLSID> ClassesImplementing(const CATID& category);

HRESULT RegisterTypeLib(const ComTypeLibEntry& entry);
HRESULT UnregisterTypeLib(const GUID& libid);
std::optional<ComTypeLibEntry> FindTypeLib(const GUID& libid);
}  // namespace ComRegistry

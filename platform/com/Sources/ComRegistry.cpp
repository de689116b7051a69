/*
 * Keeps class, ProgID and type-library registrations in one INI file through KvIniSettings. Every
 * function opens the file anew, and those that change it write it back through Flush. The Order
 * list in Classes keeps registration order for ClassesImplementing, and the ProgID section maps
 * names back to CLSIDs for FindProgId. RegisterClass and UnregisterClass update Order, the class
 * section and the ProgID keys together.
 */
#include "ComRegistry.h"

#include <algorithm>
#include <cstdlib>

#include "KvIniSettings.h"

// Layout of the file:
//   [Classes]             Order = the registered CLSIDs, comma-separated
//   [Class {clsid}]       Name, Library, ThreadingModel, ProgID,
//                         VersionIndependentProgID, ImplementedCategories
//   [ProgID]              one key per ProgID, its CLSID as value
//   [TypeLib {libid}]     Name, Version ("1.0"), Locale, HelpString, Path

namespace {

constexpr std::string_view CLASSES = "Classes";
constexpr std::string_view PROGIDS = "ProgID";

// Splits at commas and drops empty items, so "A,,B," gives A and B and an empty text gives no
// items.
std::vector<std::string> SplitList(std::string_view text) {
    std::vector<std::string> items;
    size_t start = 0;
    while (start < text.size()) {
        const size_t comma = std::min(text.find(',', start), text.size());
        if (comma > start) {
            items.emplace_back(text.substr(start, comma - start));
        }
        start = comma + 1;
    }
    return items;
}

// The inverse of SplitList: A and B give "A,B", and no items give an empty text.
std::string JoinList(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) {
        text += (text.empty() ? "" : ",") + item;
    }
    return text;
}

std::string ClassSection(const CLSID& clsid) {
    return "Class " + ComGuidToString(clsid);
}

std::string TypeLibSection(const GUID& libid) {
    return "TypeLib " + ComGuidToString(libid);
}

// Each writer ends here, so any flush result other than KvCode::OK reaches the caller as
// REGDB_E_WRITEREGDB.
HRESULT Flush(KvIniSettings& file) {
    return file.Flush() == KvCode::OK ? S_OK : REGDB_E_WRITEREGDB;
}

}  // namespace

namespace ComRegistry {

std::string FilePath() {
    return KvIniSettings::PathFor("KovraCom", "Classes").str();
}

HRESULT RegisterClass(const ComClassEntry& entry) {
    KvIniSettings file(FilePath());
    // Returns before any change when the file could not be read, so nothing is written over it.
    if (file.LoadFailed()) {
        return REGDB_E_WRITEREGDB;
    }
    const std::string id = ComGuidToString(entry.m_Clsid);
    std::vector<std::string> order = SplitList(file.GetString(CLASSES, "Order").str());
    // Registering a known CLSID again keeps its place in Order and overwrites its keys.
    if (std::find(order.begin(), order.end(), id) == order.end()) {
        order.push_back(id);
    }
    file.SetString(CLASSES, "Order", JoinList(order));
    const std::string section = ClassSection(entry.m_Clsid);
    std::vector<std::string> categories;
    for (const CATID& category : entry.m_ImplementedCategories) {
        categories.push_back(ComGuidToString(category));
    }
    file.SetString(section, "Name", entry.m_sName);
    file.SetString(section, "Library", entry.m_sLibrary);
    file.SetString(section, "ThreadingModel", entry.m_sThreadingModel);
    file.SetString(section, "ProgID", entry.m_sProgId);
    file.SetString(section, "VersionIndependentProgID", entry.m_sVersionIndependentProgId);
    file.SetString(section, "ImplementedCategories", JoinList(categories));
    // Both the versioned and the version-independent ProgID map to this CLSID; an empty one is not
    // recorded.
    for (const std::string& progId : {entry.m_sProgId, entry.m_sVersionIndependentProgId}) {
        if (!progId.empty()) {
            file.SetString(PROGIDS, progId, id);
        }
    }
    return Flush(file);
}

HRESULT UnregisterClass(REFCLSID clsid) {
    // Read first to learn which ProgIDs the class claimed, because its keys are removed below.
    const std::optional<ComClassEntry> entry = FindClass(clsid);
    if (!entry) {
        return S_FALSE;
    }
    KvIniSettings file(FilePath());
    const std::string id = ComGuidToString(clsid);
    std::vector<std::string> order = SplitList(file.GetString(CLASSES, "Order").str());
    std::erase(order, id);
    file.SetString(CLASSES, "Order", JoinList(order));
    const std::string section = ClassSection(clsid);
    for (const char* key : {"Name", "Library", "ThreadingModel", "ProgID",
                            "VersionIndependentProgID", "ImplementedCategories"}) {
        file.Remove(section, key);
    }
    for (const std::string& progId : {entry->m_sProgId, entry->m_sVersionIndependentProgId}) {
        // A ProgID that now maps to another class is left for that class.
        if (!progId.empty() && file.GetString(PROGIDS, progId).str() == id) {
            file.Remove(PROGIDS, progId);
        }
    }
    return Flush(file);
}

std::optional<ComClassEntry> FindClass(REFCLSID clsid) {
    const KvIniSettings file(FilePath());
    const std::string section = ClassSection(clsid);
    // Library is the key that marks a class as registered; the other keys may be empty.
    if (!file.Contains(section, "Library")) {
        return std::nullopt;
    }
    ComClassEntry entry;
    entry.m_Clsid = clsid;
    entry.m_sName = file.GetString(section, "Name").str();
    entry.m_sLibrary = file.GetString(section, "Library").str();
    entry.m_sThreadingModel = file.GetString(section, "ThreadingModel").str();
    entry.m_sProgId = file.GetString(section, "ProgID").str();
    entry.m_sVersionIndependentProgId = file.GetString(section, "VersionIndependentProgID").str();
    for (const std::string& text : SplitList(file.GetString(section, "ImplementedCategories"))) {
        CATID category;
        // Category items that are not braced GUIDs are skipped.
        if (ComGuidFromString(text, category)) {
            entry.m_ImplementedCategories.push_back(category);
        }
    }
    return entry;
}

std::optional<CLSID> FindProgId(std::string_view progId) {
    const KvIniSettings file(FilePath());
    CLSID clsid;
    // A missing key, or a value that does not parse as a braced GUID, gives nullopt.
    if (!ComGuidFromString(file.GetString(PROGIDS, progId).str(), clsid)) {
        return std::nullopt;
    }
    return clsid;
}

std::vector<CLSID> ClassesImplementing(const CATID& category) {
    std::vector<CLSID> classes;
    const KvIniSettings file(FilePath());
    for (const std::string& text : SplitList(file.GetString(CLASSES, "Order").str())) {
        CLSID clsid;
        if (!ComGuidFromString(text, clsid)) {
            continue;
        }
        const std::string section = ClassSection(clsid);
        const std::string wanted = ComGuidToString(category);
        for (const std::string& item :
             SplitList(file.GetString(section, "ImplementedCategories").str())) {
            // Compares text forms; both sides come from ComGuidToString, so the case of the hex
            // digits matches.
            if (item == wanted) {
                classes.push_back(clsid);
                break;
            }
        }
    }
    return classes;
}

HRESULT RegisterTypeLib(const ComTypeLibEntry& entry) {
    KvIniSettings file(FilePath());
    if (file.LoadFailed()) {
        return REGDB_E_WRITEREGDB;
    }
    const std::string section = TypeLibSection(entry.m_Libid);
    file.SetString(section, "Name", entry.m_sName);
    // Major 2 and minor 5 are stored as "2.5".
    file.SetString(section, "Version",
                   std::to_string(entry.m_nMajor) + "." + std::to_string(entry.m_nMinor));
    file.SetInt(section, "Locale", entry.m_nLocale);
    file.SetString(section, "HelpString", entry.m_sHelpString);
    file.SetString(section, "Path", entry.m_sPath);
    return Flush(file);
}

HRESULT UnregisterTypeLib(const GUID& libid) {
    KvIniSettings file(FilePath());
    const std::string section = TypeLibSection(libid);
    // Name marks a type library as registered, as Library does for a class.
    if (!file.Contains(section, "Name")) {
        return S_FALSE;
    }
    for (const char* key : {"Name", "Version", "Locale", "HelpString", "Path"}) {
        file.Remove(section, key);
    }
    return Flush(file);
}

std::optional<ComTypeLibEntry> FindTypeLib(const GUID& libid) {
    const KvIniSettings file(FilePath());
    const std::string section = TypeLibSection(libid);
    if (!file.Contains(section, "Name")) {
        return std::nullopt;
    }
    ComTypeLibEntry entry;
    entry.m_Libid = libid;
    entry.m_sName = file.GetString(section, "Name").str();
    const std::string version = file.GetString(section, "Version", "1.0").str();
    const size_t dot = version.find('.');
    entry.m_nMajor = static_cast<uint16_t>(std::atoi(version.c_str()));
    // atoi reads the digits before the dot and after it: "2.5" gives 2 and 5, "3" gives 3 and 0,
    // and a missing Version falls back to "1.0".
    entry.m_nMinor =
        dot == std::string::npos ? 0 : static_cast<uint16_t>(std::atoi(version.c_str() + dot + 1));
    // Locale defaults to 0 when absent.
    entry.m_nLocale = static_cast<uint32_t>(file.GetInt(section, "Locale", 0));
    entry.m_sHelpString = file.GetString(section, "HelpString").str();
    entry.m_sPath = file.GetString(section, "Path").str();
    return entry;
}

}  // namespace ComRegistry

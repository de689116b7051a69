/*
 * Keeps one process-wide list of camera types, each with name, vendor, identifiers, creator and
 * registering module. The first registry object loads every .so file in the module folder once,
 * publishing the module path on the loading thread so AddCamera can record it. Each registry
 * object holds a current choice set by FindCamera or SelectCamera, which CreateCamera uses.
 * Readers copy the lists under the lock and search the copies.
 */
#include "KvCameraRegistry.h"

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <system_error>

#include "KvCameraInterface.h"
#include "KvDialogHook.h"
#include "KvLocations.h"

namespace {

struct RegistryState {
    std::mutex m_mLock;  // guards the lists below, never held across dlopen
    std::vector<KvCameraEntry> m_Entries;
    // One report per load attempt, successful or not, in load order.
    std::vector<KvModuleReport> m_Reports;
    // Paths of modules that loaded, so a later LoadModules skips them; failed paths are not
    // recorded and are tried again.
    std::set<std::string> m_Loaded;

    std::mutex m_mLoading;  // one folder load at a time
    std::once_flag m_Started;
};

// Never destroyed: modules and their creators may outlive any static of ours
// at process exit.
RegistryState& State() {
    // A function-local static is initialized once even when threads race to the first call.
    static RegistryState* state = new RegistryState;
    return *state;
}

// The module being loaded on this thread, so that its registrations can name it.
thread_local const std::string* t_pLoadingModule = nullptr;

bool IsModuleFile(const std::filesystem::directory_entry& entry) {
    std::error_code error;
    return entry.is_regular_file(error) && entry.path().extension() == ".so";
}

KvModuleReport LoadOne(const std::string& path) {
    KvModuleReport report;
    report.m_sPath = path;
    // Set around dlopen only, so AddCamera tags entries with this path just while this module is
    // loading.
    t_pLoadingModule = &path;
    // RTLD_NOW resolves every symbol at load, so a missing one fails here and lands in the report.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    t_pLoadingModule = nullptr;
    if (!handle) {
        const char* why = dlerror();
        report.m_sError = why ? why : "the library cannot be loaded";
        return report;
    }
    // The module stays loaded for the life of the process: its creators are
    // in the registry and cameras made by them may live until exit.
    report.m_bLoaded = true;
    using VendorFunction = int (*)();
    // The vendor export is optional; without it the report keeps its default vendor ID.
    if (auto vendor = reinterpret_cast<VendorFunction>(dlsym(handle, "KvGetVendorID"))) {
        report.m_nVendorID = vendor();
    }
    return report;
}

}  // namespace

KvCameraRegistry::KvCameraRegistry() {
    RegistryState& state = State();
    // std::call_once loads modules on the first construction only; other threads constructing at
    // the same time wait until it finishes.
    std::call_once(state.m_Started, [] { LoadModules(GetModuleFolder()); });
}

// The environment variable wins when set and non-empty; otherwise the binaries location plus
// "/cameras", or an empty string when that location is unknown.
KvString KvCameraRegistry::GetModuleFolder() {
    KvString folder;
    if (KvGetenv(KV_CAMERA_MODULES_VARIABLE, folder) == KvCode::OK && !folder.IsEmpty()) {
        return folder;
    }
    if (TessaryBinariesLocation(folder) != KvCode::OK) {
        return KvString();
    }
    return folder + "/cameras";
}

size_t KvCameraRegistry::LoadModules(const KvString& folder) {
    RegistryState& state = State();
    std::lock_guard loading(state.m_mLoading);
    std::vector<std::string> files;
    std::error_code error;
    // With the error_code overload an unreadable or missing folder yields no entries instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder.str(), error)) {
        if (IsModuleFile(entry)) {
            std::string path = std::filesystem::absolute(entry.path(), error).string();
            files.push_back(error ? entry.path().string() : path);
        }
    }
    // Sorting fixes the load and report order by path, whatever order the directory lists.
    std::sort(files.begin(), files.end());

    size_t loaded = 0;
    for (const std::string& path : files) {
        {
            // The lock is dropped before LoadOne because module code run by dlopen calls
            // AddCamera, which takes the same lock.
            std::lock_guard lock(state.m_mLock);
            if (state.m_Loaded.contains(path)) {
                continue;
            }
        }
        KvModuleReport report = LoadOne(path);
        std::lock_guard lock(state.m_mLock);
        if (report.m_bLoaded) {
            state.m_Loaded.insert(path);
            ++loaded;
        }
        state.m_Reports.push_back(std::move(report));
    }
    return loaded;
}

std::vector<KvModuleReport> KvCameraRegistry::GetModuleReports() {
    RegistryState& state = State();
    std::lock_guard lock(state.m_mLock);
    return state.m_Reports;
}

// Rejects an empty name, a null creator or a name already registered. A negative position or one
// at or past the end appends; otherwise the entry goes before that index, e.g. with three entries
// position 1 makes it the second.
KvResult KvCameraRegistry::AddCamera(const CameraIDList& ids, const KvString& name,
                                     const KvString& vendor, KvCameraCreator* creator,
                                     int32_t position) {
    if (name.IsEmpty() || !creator) {
        return KvCode::INVALID_ARGUMENT;
    }
    RegistryState& state = State();
    std::lock_guard lock(state.m_mLock);
    for (const KvCameraEntry& entry : state.m_Entries) {
        if (entry.m_sName == name) {
            return KvCode::INVALID_ARGUMENT;
        }
    }
    KvCameraEntry entry{name, vendor, ids, creator,
                        t_pLoadingModule ? KvString(*t_pLoadingModule) : KvString()};
    if (position < 0 || static_cast<size_t>(position) >= state.m_Entries.size()) {
        state.m_Entries.push_back(std::move(entry));
    } else {
        state.m_Entries.insert(state.m_Entries.begin() + position, std::move(entry));
    }
    return KvCode::OK;
}

// Removes every entry made by the creator and returns how many went, 0 when none.
size_t KvCameraRegistry::RemoveCreator(KvCameraCreator* creator) {
    RegistryState& state = State();
    std::lock_guard lock(state.m_mLock);
    return std::erase_if(state.m_Entries,
                         [creator](const KvCameraEntry& e) { return e.m_pCreator == creator; });
}

uint32_t KvCameraRegistry::CountCameras(KvCameraID id) const {
    RegistryState& state = State();
    std::lock_guard lock(state.m_mLock);
    if (id == KV_CAMERA_ID_UNKNOWN) {
        return static_cast<uint32_t>(state.m_Entries.size());
    }
    return static_cast<uint32_t>(
        std::count_if(state.m_Entries.begin(), state.m_Entries.end(),
                      [id](const KvCameraEntry& e) { return e.m_Ids.Contains(id); }));
}

std::vector<KvCameraEntry> KvCameraRegistry::GetCameras() const {
    RegistryState& state = State();
    std::lock_guard lock(state.m_mLock);
    return state.m_Entries;
}

// Searches a copy of the list, so the lock is not held meanwhile; names are unique, so at most one
// entry matches.
KvResult KvCameraRegistry::FindCamera(const KvString& name) {
    for (const KvCameraEntry& entry : GetCameras()) {
        if (entry.m_sName == name) {
            m_Current = entry;
            return KvCode::OK;
        }
    }
    return KV_ERROR(KvString::Format("Camera type \"%s\" is not registered", name.c_str_ascii()),
                    KvCode::NOT_FOUND);
}

// The first entry in list order that contains the identifier wins, so the position given to
// AddCamera sets precedence.
KvResult KvCameraRegistry::FindCamera(KvCameraID id) {
    for (const KvCameraEntry& entry : GetCameras()) {
        if (entry.m_Ids.Contains(id)) {
            m_Current = entry;
            return KvCode::OK;
        }
    }
    return KV_ERROR(KvString::Format("No camera type is registered for the camera id %u.%u",
                                     unsigned(id >> 8), unsigned(id & 0xFF)),
                    KvCode::NOT_FOUND);
}

KvResult KvCameraRegistry::SelectCamera(void* parent, KvCameraID id) {
    std::vector<KvCameraEntry> candidates = GetCameras();
    // If no entry knows the identifier, every registered type is offered instead.
    if (CountCameras(id) > 0) {
        std::erase_if(candidates, [id](const KvCameraEntry& e) { return !e.m_Ids.Contains(id); });
    }
    if (candidates.empty()) {
        return KV_ERROR("No camera type is registered", KvCode::NOT_FOUND);
    }
    // An index equal to the candidate count means nothing is preselected or chosen.
    size_t preselected = candidates.size();
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (!m_Current.m_sName.IsEmpty() && candidates[i].m_sName == m_Current.m_sName) {
            preselected = i;
        }
    }

    KvCameraSelection selection{candidates, preselected, candidates.size()};
    const KvResult result = KvShowDialog({KV_DIALOG_SELECT_CAMERA, {}, this, parent, &selection});
    size_t chosen = selection.m_nChosen;
    // Without a dialog the only candidate is taken, otherwise the preselection; with no
    // preselection the index stays at the count and fails below.
    if (result == KvCode::NOT_SUPPORTED) {
        chosen = candidates.size() == 1 ? 0 : preselected;
    } else if (result != KvCode::OK) {
        return KV_ERROR("The camera selection was cancelled", result);
    }
    if (chosen >= candidates.size()) {
        return KV_ERROR(KV_NO_INTERFACE_TEXT, KvCode::NOT_SUPPORTED);
    }
    m_Current = candidates[chosen];
    return KvCode::OK;
}

KvResult KvCameraRegistry::CreateCamera(const KvString& name, KvCameraInterface*& camera,
                                        KvGrabber* grabber) {
    camera = nullptr;
    // A separate registry does the lookup, which also makes sure modules are loaded, and leaves
    // any caller's current choice alone.
    KvCameraRegistry finder;
    if (finder.FindCamera(name) != KvCode::OK) {
        return KV_ERROR(KvString::Format("Camera type \"%s\" is not registered: no camera module "
                                         "in %s offers it",
                                         name.c_str_ascii(), GetModuleFolder().c_str_ascii()),
                        KvCode::NOT_FOUND);
    }
    if (!grabber) {
        return KV_ERROR("KvCameraRegistry::CreateCamera: no grabber", KvCode::INVALID_ARGUMENT);
    }
    camera = finder.m_Current.m_pCreator->CreateCamera(grabber);
    if (!camera) {
        return KV_ERROR(
            KvString::Format("The camera \"%s\" could not be created", name.c_str_ascii()),
            KvCode::NO_MEMORY);
    }
    return KvCode::OK;
}

// Uses the type chosen by an earlier FindCamera or SelectCamera; with none chosen the output is
// set to null and NOT_FOUND returned.
KvResult KvCameraRegistry::CreateCamera(KvCameraInterface** camera, KvGrabber* grabber) {
    if (!camera) {
        return KV_ERROR("KvCameraRegistry::CreateCamera: no place for the camera",
                        KvCode::INVALID_ARGUMENT);
    }
    if (m_Current.m_sName.IsEmpty()) {
        *camera = nullptr;
        return KV_ERROR("KvCameraRegistry::CreateCamera: no camera type was chosen",
                        KvCode::NOT_FOUND);
    }
    return CreateCamera(m_Current.m_sName, *camera, grabber);
}

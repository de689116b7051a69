#pragma once
// The camera registry: which camera kinds exist, by model name, and how to
// create one on a grabber.
//
// Camera modules are shared libraries. Each registers its kinds when it is
// loaded: a static creator object per kind calls AddCamera from its
// constructor. The registry loads every module of the camera-module folder
// the first time a KvCameraRegistry object is made in a process, so a program
// reaches the camera kinds of modules it does not link. A program that links
// a module registers its kinds before main; the folder's copy of the same
// library is then the same loaded library, and a name registered twice keeps
// its first registration.
//
// The camera-module folder is the variable TESSARY_CAMERA_MODULES when it is
// set and not empty, else the folder "cameras" in the toolkit's binaries
// folder (TessaryBinariesLocation()/cameras). Every file in it whose name ends
// in ".so" is loaded, in name order; a file that cannot be loaded is skipped
// and reported by GetModuleReports.
//
// Threads: every call is safe from any thread; a registry object's current
// entry belongs to that object.

#include <cstdint>
#include <vector>

#include "KvCameraID.h"
#include "KvErrorInterface.h"
#include "KvString.h"

class KvCameraInterface;
class KvGrabber;

inline constexpr const char* KV_CAMERA_MODULES_VARIABLE = "TESSARY_CAMERA_MODULES";

// The factory of one camera kind; lives as long as its module is loaded.
class KvCameraCreator {
public:
    virtual ~KvCameraCreator() = default;
    // A new camera on the grabber (allocated with the toolkit's allocator, the
    // caller deletes it before the grabber); null when it cannot be made.
    virtual KvCameraInterface* CreateCamera(KvGrabber* grabber) = 0;
};

// One registered camera kind.
struct KvCameraEntry {
    KvString m_sName;
    KvString m_sVendor;
    CameraIDList m_Ids;
    KvCameraCreator* m_pCreator = nullptr;
    KvString m_sModule;  // the module file that registered it; empty when linked
};

// What happened to one file of the camera-module folder.
struct KvModuleReport {
    KvString m_sPath;
    bool m_bLoaded = false;
    int64_t m_nVendorID = -1;  // KvGetVendorID of the module, -1 when it has none
    KvString m_sError;         // why it was not loaded
};

// The camera selection dialog (KvDialogHook.h): the request's parent is the
// parent window, its object the registry, its data a KvCameraSelection. The
// dialog answers 0 with the chosen position, or 1 when the user cancelled.
inline constexpr const char* KV_DIALOG_SELECT_CAMERA = "KvCameraRegistry::SelectCamera";
struct KvCameraSelection {
    std::vector<KvCameraEntry> m_Candidates;
    size_t m_nPreselected = 0;  // m_Candidates.size() when nothing is preselected
    size_t m_nChosen = 0;
};

class KvCameraRegistry : public KvErrorInterface {
public:
    // Loads the camera-module folder once per process.
    KvCameraRegistry();

    // Registers a kind. position is where it goes in the list (-1 or past the
    // end: appended). 18 for an empty name, a null creator or a name already
    // registered (the first registration stays).
    static KvResult AddCamera(const CameraIDList& ids, const KvString& name, const KvString& vendor,
                              KvCameraCreator* creator, int32_t position = -1);
    // Removes every kind of a creator (a module that is unloaded); the count removed.
    static size_t RemoveCreator(KvCameraCreator* creator);

    static KvCameraID GetCameraID(uint8_t family, uint8_t index) {
        return KvMakeCameraID(family, index);
    }

    // Kinds registered for the identifier; every kind for KV_CAMERA_ID_UNKNOWN.
    uint32_t CountCameras(KvCameraID id = KV_CAMERA_ID_UNKNOWN) const;
    // The list in registration order.
    std::vector<KvCameraEntry> GetCameras() const;

    // Makes a kind the current one: by model name (case matters), or the
    // first kind registered for an identifier. 6 when there is none.
    KvResult FindCamera(const KvString& name);
    KvResult FindCamera(KvCameraID id);
    // The current kind's name and vendor; empty before a successful find.
    KvString GetName() const { return m_Current.m_sName; }
    KvString GetVendor() const { return m_Current.m_sVendor; }

    // Lets the user choose a kind among those registered for the identifier
    // (every kind when none is registered for it), the current kind
    // preselected. The choice becomes current. Where no selection dialog is
    // provided the choice is made only when it is plain: the only candidate,
    // or else the preselected kind when it is a candidate; otherwise 26 "No
    // interface available". 1 when the user cancelled; 6 when nothing is
    // registered.
    KvResult SelectCamera(void* parent, KvCameraID id);

    // Creates a camera of the named kind on the grabber. 6 for a name no
    // loaded module registered, 18 for a null grabber, 24 when the creator
    // made nothing.
    KvResult CreateCamera(const KvString& name, KvCameraInterface*& camera, KvGrabber* grabber);
    // The same for the current kind.
    KvResult CreateCamera(KvCameraInterface** camera, KvGrabber* grabber);

    // The folder modules are loaded from, and what became of each file.
    static KvString GetModuleFolder();
    static std::vector<KvModuleReport> GetModuleReports();
    // Loads the modules of a folder now (a folder already loaded is loaded
    // again only for files not yet loaded). The number of modules loaded.
    static size_t LoadModules(const KvString& folder);

private:
    KvCameraEntry m_Current;
};

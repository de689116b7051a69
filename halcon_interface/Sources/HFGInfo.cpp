// The host's queries about the interface: ports, camera types, its name, the
// defaults of open_framegrabber, its parameters, boards and revision.
#include <deque>
#include <string>

#include "HFGCallbacks.h"
#include "HFGHostCall.h"
#include "HFGInterfaceState.h"
#include "HFGParameterTables.h"
#include "KvCameraInterface.h"
#include "KvCameraRegistry.h"

namespace {

// Texts handed to the host stay valid as long as the library is loaded.
const char* Keep(const KvString& text) {
    // A deque keeps earlier elements in place when new ones are appended, so pointers handed out
    // before stay valid. The linear search returns the same pointer for a repeated text, so the
    // store grows only with distinct texts.
    static std::deque<std::string> kept;
    for (const std::string& k : kept) {
        if (k == text.str()) {
            return k.c_str();
        }
    }
    return kept.emplace_back(text.str()).c_str();
}

// Allocates one record for each name through the host and builds each one in place as a text
// record pointing at a kept copy. If the allocation fails, values and count are left as FGInfo
// reset them.
HError TextList(HProc proc, const std::vector<KvString>& names, const char* call, Hcpar** values,
                int32_t* count) {
    void* memory = nullptr;
    const HError error = HFG_HOST_CALL(call, HXAlloc(proc, names.size() * sizeof(Hcpar), &memory));
    if (error != H_OK) {
        return error;
    }
    Hcpar* list = static_cast<Hcpar*>(memory);
    for (size_t i = 0; i < names.size(); ++i) {
        new (&list[i]) Hcpar{HCPAR_TEXT, 0, 0.0, Keep(names[i])};
    }
    *values = list;
    *count = static_cast<int32_t>(names.size());
    return H_OK;
}

}  // namespace

// A name whose read by index fails is skipped, so fewer names than GetParameterCount can be added.
// Without a camera nothing is added.
void HFGInstance::AppendCameraParameterNames(std::vector<KvString>& names) const {
    if (!m_pCamera) {
        return;
    }
    const uint32_t count = m_pCamera->GetParameterCount();
    for (uint32_t i = 0; i < count; ++i) {
        KvString name;
        if (m_pCamera->GetParameterNameByIndex(i, name) == KvCode::OK) {
            names.push_back(name);
        }
    }
}

// Outputs are reset first, so queries that answer only a text hand back no list and a count of 0.
HError FGInfo(HProc proc, int32_t query, const char** info, Hcpar** values, int32_t* count) {
    if (!info || !values || !count) {
        return H_ERR_FG_PARAM;
    }
    *values = nullptr;
    *count = 0;
    switch (query) {
        case 0:
            *info = "No ports to set on this frame grabber";
            return H_OK;
        case 1: {
            *info = "Supported camera types";
            std::vector<KvString> names;
            // One name for each camera the registry knows.
            for (const KvCameraEntry& entry : KvCameraRegistry().GetCameras()) {
                names.push_back(entry.m_sName);
            }
            return TextList(proc, names,
                            "HAlloc ( aProcID, lReg.CountCameras() * sizeof(Hcpar), &lVal )",
                            values, count);
        }
        case 2:
            *info = Keep(HFGOpenParameters().at("name").m_sText);
            return H_OK;
        case 3: {
            *info = "Default values (as used for open_framegrabber).";
            // The defaults come from the host, for the class kept in the interface state.
            const FGClass* fgClass = HFGState().m_pClass;
            return HFG_HOST_CALL("HFgGetDefaults( aProcID, sFGClass, aValues, aNumValues )",
                                 HFgGetDefaults(proc, fgClass, values, count));
        }
        case 4: {
            *info =
                "Additional parameters for this frame grabber.  Some other depends on "
                "camera_type, refer to documentation.";
            std::vector<KvString> names;
            // Table names come first, followed by the current instance's own camera parameter
            // names when an instance is current.
            for (const auto& [name, entry] : HFGAdditionalParameters()) {
                names.push_back(name);
            }
            if (const HFGInstance* current = HFGState().m_pCurrent) {
                current->AppendCameraParameterNames(names);
            }
            return TextList(proc, names,
                            "HAlloc (aProcID,(size_t)( lNumParams * sizeof(Hcpar)), &lVal )",
                            values, count);
        }
        case 5:
            *info = "Info about installed Data Translation boards.";
            return H_OK;
        case 6: {
            *info = "Current interface revision.";
            // The revision itself, as the one value the query announces.
            void* memory = nullptr;
            // The value is a single integer record allocated through the host.
            if (HXAlloc(proc, sizeof(Hcpar), &memory) == H_OK) {
                *values = new (memory) Hcpar{HCPAR_INT, HFG_INTERFACE_REVISION, 0.0, nullptr};
            }
            *count = 1;
            return H_OK;
        }
        // Unknown queries still succeed, with only a text.
        default:
            *info = "Unsupported query!";
            return H_OK;
    }
}

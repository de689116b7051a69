// The interface's export FGInit and the callbacks that open and close frame
// grabbers.
#include <algorithm>

#include "HFGCallbacks.h"
#include "HFGDebugOutput.h"
#include "HFGInterfaceState.h"
#include "HFGParameterTables.h"
#include "KvConfigBackwardCompatibility.h"
#include "KvXMLDocument.h"

// A function-local static: one state per loaded library, built on the first call.
HFGInterfaceState& HFGState() {
    static HFGInterfaceState state;
    return state;
}

namespace {

// map::at throws std::out_of_range for a name missing from the open table, so every name passed
// here must be one of its keys.
int32_t OpenInteger(const char* name) {
    return HFGOpenParameters().at(name).m_nInteger;
}

void CopyOpenText(const char* name, char (&field)[FG_TEXT_SIZE]) {
    KvStrcpy(field, FG_TEXT_SIZE, HFGOpenParameters().at(name).m_sText.view());
}

// The instance limit is the configured device count clamped to 0..FG_MAX_INSTANCES. For example, a
// count of 0 gives 0 slots, FreeSlot then finds none, and every open request fails. The grab-data
// and LUT callbacks are left null, and the defaults are copied from the open table.
void FillClassRecord(FGClass& c, const KvConfig& config) {
    int64_t devices = 0;
    config.GetParameter(KvConfigParam::DEVICE_COUNT, devices);
    c.m_bAvailable = true;
    c.m_nNumInstances = 0;
    c.m_nMaxInstances = static_cast<int32_t>(std::clamp<int64_t>(devices, 0, FG_MAX_INSTANCES));
    c.m_nRevision = HFG_INTERFACE_REVISION;
    c.m_pOpenRequest = FGOpenRequest;
    c.m_pOpen = FGOpen;
    c.m_pClose = FGClose;
    c.m_pGrab = GrabImg;
    c.m_pGrabStart = FGGrabStart;
    c.m_pGrabAsync = FGGrab;
    c.m_pGrabData = nullptr;
    c.m_pInfo = FGInfo;
    c.m_pSetParam = FGSetParam;
    c.m_pGetParam = FGGetParam;
    c.m_pSetLut = nullptr;
    c.m_pGetLut = nullptr;
    c.m_Defaults.m_nHorizontalResolution = OpenInteger("horizontal_resolution");
    c.m_Defaults.m_nVerticalResolution = OpenInteger("vertical_resolution");
    c.m_Defaults.m_nImageWidth = OpenInteger("image_width");
    c.m_Defaults.m_nImageHeight = OpenInteger("image_height");
    c.m_Defaults.m_nStartRow = OpenInteger("start_row");
    c.m_Defaults.m_nStartColumn = OpenInteger("start_column");
    c.m_Defaults.m_nField = OpenInteger("field");
    c.m_Defaults.m_nBitsPerChannel = OpenInteger("bits_per_channel");
    CopyOpenText("color_space", c.m_Defaults.m_sColorSpace);
    c.m_Defaults.m_dGeneric = 1.0;  // the gain
    c.m_Defaults.m_nExternalTrigger = OpenInteger("external_trigger");
    CopyOpenText("camera_type", c.m_Defaults.m_sCameraType);
    CopyOpenText("device", c.m_Defaults.m_sDevice);
    c.m_Defaults.m_nPort = OpenInteger("port");
    c.m_Defaults.m_nLineIn = OpenInteger("line_in");
}

// Null for a null request; otherwise the instance FGOpenRequest stored in m_pPrivate.
HFGInstance* InstanceOf(FGInstance* request) {
    return request ? static_cast<HFGInstance*>(request->m_pPrivate) : nullptr;
}

// The first slot the host has not filled: a slot counted from the number of
// open instances would be one a frame grabber still holds once an earlier
// one was closed.
FGInstance** FreeSlot(FGClass& c) {
    // Clamped again so the scan never covers more than FG_MAX_INSTANCES slots and does not run at
    // all for a negative limit.
    const int32_t slots = std::clamp(c.m_nMaxInstances, 0, FG_MAX_INSTANCES);
    for (int32_t i = 0; i < slots; ++i) {
        if (c.m_pInstances[i] == nullptr) {
            return &c.m_pInstances[i];
        }
    }
    return nullptr;
}

struct OpenArgument {
    const char* m_pName;
    Hcpar m_Value;
};

}  // namespace

// Any failure to load or read the configuration returns H_ERR_FG_CONFIG before m_pClass is set.
// FGOpenRequest then refuses every request. A configuration without a "Default" device falls back
// to device index 0.
extern "C" __attribute__((visibility("default"))) HError FGInit(HProc, FGClass* fgClass) {
    HFGDebugOutput("FGInit( ,  )\n");
    HFGInterfaceState& state = HFGState();
    if (!fgClass) {
        return H_ERR_FG_CONFIG;
    }
    KvXMLDocument document;
    if (document.LoadDocument(HFG_CONFIG_FILE) != KvCode::OK ||
        state.m_Config.LoadFromXML(document) != KvCode::OK) {
        return H_ERR_FG_CONFIG;
    }
    if (state.m_Config.FindDeviceByName(KvString("Default")) != KvCode::OK) {
        state.m_Config.SetParameter(KvConfigParam::CURRENT_DEVICE, int64_t{0});
    }
    char deviceName[128];
    CopyConfigDeviceName(state.m_Config, deviceName, sizeof deviceName);
    FillClassRecord(*fgClass, state.m_Config);
    state.m_pClass = fgClass;
    return H_OK;
}

// Only reserves an instance, without touching the device. It refuses a request in three cases: no
// request, class or known device (debug code 0); the device is already open (1); or no free slot
// (2). On success the map keyed by device name owns the instance, which becomes current. The host
// fills the returned slot.
FGInstance** FGOpenRequest(HProc, FGInstance* request) {
    HFGInterfaceState& state = HFGState();
    if (!request || !state.m_pClass ||
        FindDeviceByName(state.m_Config, request->m_Open.m_sDevice) != KvCode::OK) {
        HFGDebugOutput("FGOpenRequest - NULL (0)\n");
        return nullptr;
    }
    const KvString device(request->m_Open.m_sDevice);
    if (state.m_Instances.count(device) != 0) {
        HFGDebugOutput("FGOpenRequest - NULL (1)\n");
        return nullptr;
    }
    FGInstance** slot = FreeSlot(*state.m_pClass);
    if (!slot) {
        HFGDebugOutput("FGOpenRequest - NULL (2)\n");
        return nullptr;
    }
    // One image buffer per instance.
    auto instance = std::make_unique<HFGInstance>(&state.m_Config, device, 1);
    state.m_pCurrent = instance.get();
    request->m_pPrivate = instance.get();
    state.m_Instances.emplace(device, std::move(instance));
    return slot;
}

namespace {

// Erasing the map entry destroys the HFGInstance through its unique_ptr, so callers must clear any
// m_pPrivate that still points at it.
void Forget(HFGInstance* instance) {
    HFGInterfaceState& state = HFGState();
    if (state.m_pCurrent == instance) {
        state.m_pCurrent = nullptr;
    }
    for (auto it = state.m_Instances.begin(); it != state.m_Instances.end(); ++it) {
        if (it->second.get() == instance) {
            state.m_Instances.erase(it);
            return;
        }
    }
}

}  // namespace

// The instance made by FGOpenRequest is opened, then set up with the open arguments and the camera
// setup. Any failure destroys it, so the request is left without an instance.
HError FGOpen(HProc proc, FGInstance* request) {
    HFGInstance* instance = InstanceOf(request);
    if (!instance) {
        HFGDebugOutput("FGOpen - H_ERR_FGNI\n");
        return H_ERR_FGNI;
    }
    // A failed Open destroys the instance and clears m_pPrivate, so later callbacks with this
    // request find no instance.
    if (instance->Open(*request) != KvCode::OK) {
        Forget(instance);
        request->m_pPrivate = nullptr;
        HFGDebugOutput("FGOpen - H_ERR_FGNI\n");
        return H_ERR_FGNI;
    }
    instance->DropPendingGrab();

    // The open arguments go through the parameters as a program's own sets
    // would; the start row is the vertical and the start column the
    // horizontal offset (HFGSetParam.cpp).
    auto integer = [](int64_t value) { return Hcpar{HCPAR_INT, value, 0.0, nullptr}; };
    const FGInstance& r = *request;
    const KvString colorSpace(r.m_Open.m_sColorSpace);
    // Set in this order. The color space value points into colorSpace, which lives until the loop
    // is done.
    std::vector<OpenArgument> arguments = {
        {"image_width", integer(r.m_Open.m_nImageWidth)},
        {"image_height", integer(r.m_Open.m_nImageHeight)},
        {"vertical_resolution", integer(r.m_Open.m_nVerticalResolution)},
        {"horizontal_resolution", integer(r.m_Open.m_nHorizontalResolution)},
        {"start_row", integer(r.m_Open.m_nStartRow)},
        {"start_column", integer(r.m_Open.m_nStartColumn)},
        {"color_space", Hcpar{HCPAR_TEXT, 0, 0.0, colorSpace.c_str_ascii()}},
        {"bits_per_channel", integer(r.m_Open.m_nBitsPerChannel)},
    };
    // These six always take their fixed table defaults at open, not a value set on an earlier
    // instance.
    for (const char* name : {"force_single_shot", "grabber_test_pattern", "line_scan", "frame_skip",
                             "normalized", "interlaced"}) {
        arguments.push_back({name, integer(HFGAdditionalParameters().at(name).m_nInteger)});
    }
    HError failure = H_OK;
    // The first refused set stops the loop, and that set's host error becomes the result.
    for (OpenArgument& argument : arguments) {
        HError hostError = H_ERR_FG_PARAM;
        if (instance->SetParam(*request, KvString(argument.m_pName), argument.m_Value, hostError) !=
            KvCode::OK) {
            failure = hostError;
            break;
        }
    }
    // SetupCamera runs only when every argument was accepted.
    if (failure == H_OK && instance->SetupCamera(*request) != KvCode::OK) {
        failure = H_ERR_FG_PARAM;
    }
    // m_pCurrent is cleared before FGClose destroys the instance, so no pointer to it is kept.
    if (failure != H_OK) {
        HFGState().m_pCurrent = nullptr;
        FGClose(proc, request);
        HFGDebugOutput("FGOpen - Error\n");
        return failure;
    }
    request->m_bAsyncGrab = false;
    return H_OK;
}

// Closing a request that has no instance any more does nothing and still returns H_OK.
HError FGClose(HProc, FGInstance* request) {
    HFGDebugOutput("FGClose( ,  )\n");
    HFGInstance* instance = InstanceOf(request);
    if (instance) {
        instance->DropPendingGrab();
        Forget(instance);
        request->m_pPrivate = nullptr;
    }
    return H_OK;
}

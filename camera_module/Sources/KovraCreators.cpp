// One creator per model, constructed when the module is loaded: each
// registers its model with the camera registry, in the order of the model
// table (the order of the definitions below).

#include <new>

#include "KvCameraRegistry.h"
#include "VarkelKovraModels.h"

namespace {

constexpr const char* VENDOR = "Varkel Inc";

// Each instance registers itself as the factory for its name, under every module
// GetSupportedModules lists, while it is being constructed.
template <class Camera>
struct KovraCreator : KvCameraCreator {
    explicit KovraCreator(const char* name) {
        CameraIDList ids;
        KvCameraLink::GetSupportedModules(ids);
        KvCameraRegistry::AddCamera(ids, name, VENDOR, this, -1);
    }
    // With nothrow new, a failed allocation returns null instead of throwing.
    KvCameraInterface* CreateCamera(KvGrabber* grabber) override {
        return new (std::nothrow) Camera(grabber);
    }
};

}  // namespace

// Each creator binds one model class to its registry name; the name strings match the names kept
// in the model table.
struct VarkelKovraT1Creator : KovraCreator<VarkelKovraT1> {
    VarkelKovraT1Creator() : KovraCreator("VKR-T1") {}
};
struct VarkelKovraS1Creator : KovraCreator<VarkelKovraS1> {
    VarkelKovraS1Creator() : KovraCreator("VKR-S1") {}
};
struct VarkelKovraT2Creator : KovraCreator<VarkelKovraT2> {
    VarkelKovraT2Creator() : KovraCreator("VKR-T2") {}
};
struct VarkelKovraR1Creator : KovraCreator<VarkelKovraR1> {
    VarkelKovraR1Creator() : KovraCreator("VKR-R1") {}
};
struct VarkelKovraR4Creator : KovraCreator<VarkelKovraR4> {
    VarkelKovraR4Creator() : KovraCreator("VKR-R4") {}
};
struct VarkelKovraR2Creator : KovraCreator<VarkelKovraR2> {
    VarkelKovraR2Creator() : KovraCreator("VKR-R2") {}
};
struct VarkelKovraR3Creator : KovraCreator<VarkelKovraR3> {
    VarkelKovraR3Creator() : KovraCreator("VKR-R3") {}
};
struct VarkelKovraS2Creator : KovraCreator<VarkelKovraS2> {
    VarkelKovraS2Creator() : KovraCreator("VKR-S2") {}
};
struct VarkelKovraQ1Creator : KovraCreator<VarkelKovraQ1> {
    VarkelKovraQ1Creator() : KovraCreator("VKR-Q1") {}
};
struct VarkelKovraQ2Creator : KovraCreator<VarkelKovraQ2> {
    VarkelKovraQ2Creator() : KovraCreator("VKR-Q2") {}
};

namespace {
// Namespace-scope objects in one file are constructed in definition order when the module loads,
// so registration follows this order. AddCamera receives their addresses, so they live as long as
// the module.
VarkelKovraT1Creator g_T1;
VarkelKovraS1Creator g_S1;
VarkelKovraT2Creator g_T2;
VarkelKovraR1Creator g_R1;
VarkelKovraR4Creator g_R4;
VarkelKovraR2Creator g_R2;
VarkelKovraR3Creator g_R3;
VarkelKovraS2Creator g_S2;
VarkelKovraQ1Creator g_Q1;
VarkelKovraQ2Creator g_Q2;
}  // namespace

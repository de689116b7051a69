// Whatever the camera's console sends back is read by the camera object: the
// answer of the read-back ("gws", "gtr_e") and of every query (name,
// manufacturer data, temperature), with the warnings the camera may insert
// anywhere. A line noise, a cut reply or a hostile device must give values
// or reported fields, never a crash; the bit depth read must be one the
// camera has.
//
// The input: the model (one byte), then the replies, each as a run.
#include <cstdlib>
#include <memory>

#include "KvCameraRegistry.h"
#include "KvFuzzInput.h"
#include "KvGrabber.h"
#include "VarkelKovraModels.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KvFuzzInput in(data, size);
    const auto models = KovraModelTable();
    const KovraModelSpec& model = models[in.Byte() % models.size()];
    static KvCameraRegistry registry;
    KvGrabber grabber;
    KvCameraInterface* created = nullptr;
    if (registry.CreateCamera(model.m_pName, created, &grabber) != KvCode::OK) {
        std::abort();  // the module is not where the programs find it
    }
    const std::unique_ptr<VarkelKovra> camera(dynamic_cast<VarkelKovra*>(created));

    const auto text = [&in] { return KvString(std::string(KvFuzzInput::Text(in.Run()))); };
    KvString name = text();
    camera->ProcessTempWarnings(name);
    camera->StoreCameraName(VarkelKovra::QueryValue(name, "gmn"));
    camera->ParseWorkingSettings(text());
    camera->ParseTriggerEdge(text());
    camera->StoreManufacturerData(VarkelKovra::QueryValue(text(), "gmd"));
    camera->StoreTemperature(text());
    camera->DeriveImageFormat();
    camera->UpdateBayerData();
    // The camera knows three depths; anything else would shape every frame wrongly.
    const int depth = camera->GetBitDepth();
    if (depth != 8 && depth != 10 && depth != 12) {
        std::abort();
    }
    return 0;
}

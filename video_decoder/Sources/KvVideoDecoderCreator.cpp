// The TVP5145 camera kind, registered when the module is loaded.
#include <new>

#include "KvDecoderCapture.h"
#include "KvVideoDecoder.h"

namespace {

// Vendor string that the registry stores with the camera kind.
constexpr const char* VENDOR = "Varkel Inc";

// Indexed by source number. DefaultInputs pairs each position with its name, and that position is
// the number later handed to SetVideoSource. Reordering entries therefore changes which source a
// name selects.
constexpr const char* SOURCE_NAMES[KvVideoDecoder::SOURCE_COUNT] = {
    "Composite 1A",
    "Composite 1B",
    "Composite 2A",
    "Composite 2B",
    "Composite 3A",
    "Composite 3B",
    "S-Video 1A Luma 2A chroma",
    "S-Video 1A Luma 2B chroma",
    "S-Video 1A Luma 3A chroma",
    "S-Video 1A Luma 3B chroma",
    "S-Video 1B Luma 2A chroma",
    "S-Video 1B Luma 2B chroma",
    "S-Video 1B Luma 3A chroma",
    "S-Video 1B Luma 3B chroma",
    "S-Video 2A Luma 1A chroma",
    "S-Video 2A Luma 1B chroma",
    "S-Video 2B Luma 1A chroma",
    "S-Video 2B Luma 1B chroma",
    "S-Video 3A Luma 1A chroma",
    "S-Video 3A Luma 1B chroma",
    "S-Video 3B Luma 1A chroma",
    "S-Video 3B Luma 1B chroma",
    "Component 1",
    "Component 2",
};

}  // namespace

// Runs during static initialisation through g_TVP5145. It fills the limits before the registry is
// given this creator.
KvVideoDecoderCreator::KvVideoDecoderCreator() {
    KvFillDecoderLimits(m_Limits);
    KvAddTvpPixelTypes(m_Limits);
    CameraIDList ids;
    ids.Add(KvCameraRegistry::GetCameraID(2, 0));
    ids.Add(KvCameraRegistry::GetCameraID(2, 1));
    // Adds identifiers 0 through 254 of this family, 255 in all. The counter is an int, so the
    // bound of 254 ends the loop without wrapping.
    for (int i = 0; i <= 254; ++i) {
        ids.Add(KvCameraRegistry::GetCameraID(7, static_cast<uint8_t>(i)));
    }
    KvCameraRegistry::AddCamera(ids, NAME, VENDOR, this, -1);
    m_InputList = KvVideoDecoder::DefaultInputs();
}

KvVideoDecoderInputList KvVideoDecoder::DefaultInputs() {
    KvVideoDecoderInputList inputs;
    for (uint8_t source = 0; source < SOURCE_COUNT; ++source) {
        inputs.push_back(source, SOURCE_NAMES[source]);
    }
    return inputs;
}

KvCameraInterface* KvVideoDecoderCreator::CreateCamera(KvGrabber* grabber) {
    // The nothrow form yields null on allocation failure instead of throwing, so the caller must
    // test the result.
    return new (std::nothrow) KvVideoDecoder(grabber, m_Limits, m_InputList, true);
}

namespace {
KvVideoDecoderCreator g_TVP5145;
}

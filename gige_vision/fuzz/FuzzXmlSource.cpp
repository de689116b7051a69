// The "GenICam XML Source" comes from a user's configuration or, as one of
// the two locations of its bootstrap memory, from the device. Any text is
// split into its parts without reading outside it, and a text that names a
// place the device memory or a repository keeps its parts as they were given.
#include <cstdlib>
#include <string>

#include "KvGigEVisionDevice.h"

namespace P = KvGigEVisionParam;

namespace {

std::string Text(KvGigEVisionDevice& device, uint32_t id) {
    KvString text;
    device.GetParameter(id, text);
    return text.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static KvGigEVisionDevice device;
    const std::string source(reinterpret_cast<const char*>(data), size);
    device.SetParameter(P::XML_SOURCE, KvString(source));
    const std::string location = Text(device, P::XML_LOCATION);
    const std::string file = Text(device, P::XML_FILENAME);
    // Whatever the location, its parts are pieces of the text given.
    for (const uint32_t id : {P::XML_FILENAME, P::XML_VENDOR, P::XML_MODEL}) {
        if (source.find(Text(device, id)) == std::string::npos) {
            std::abort();
        }
    }
    if ((location == "local" || location == "repository") && file.find(';') != std::string::npos) {
        std::abort();
    }
    return 0;
}

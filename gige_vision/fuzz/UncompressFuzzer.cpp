// Unpacking takes whatever a device or a file server hands over: any bytes
// must either unpack or be refused with the library's message, never crash
// or read outside the input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "KvGigEVisionDeviceImpl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    const std::string before = text;
    std::string error;
    if (KvUncompressGenICamXML(text, error) != KvCode::OK) {
        if (text != before || (error != "Could not uncompress ZIP file!" &&
                               error != "Could not uncompress XML data!")) {
            __builtin_trap();
        }
    }
    return 0;
}

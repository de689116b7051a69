// kvtool unpacks the GenICam files it is handed (a device's ZIP, a file on
// disk) with its own small reader. Any bytes must unpack or be refused with a
// reason, never read outside the archive; and an archive packed here from the
// input, stored or deflated, must unpack to exactly the input again.
#include <zlib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "KvToolZip.h"

namespace {

void PutLe(std::vector<uint8_t>& out, size_t at, uint32_t value, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) {
        out[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// A one-entry archive as devices write it: local header, name, data.
std::vector<uint8_t> Pack(std::span<const uint8_t> content, bool deflated) {
    std::vector<uint8_t> data(content.begin(), content.end());
    if (deflated) {
        z_stream z{};
        if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            std::abort();
        }
        data.resize(deflateBound(&z, static_cast<uLong>(content.size())));
        z.next_in = const_cast<Bytef*>(content.data());
        z.avail_in = static_cast<uInt>(content.size());
        z.next_out = data.data();
        z.avail_out = static_cast<uInt>(data.size());
        if (deflate(&z, Z_FINISH) != Z_STREAM_END) {
            std::abort();
        }
        data.resize(z.total_out);
        deflateEnd(&z);
    }
    const std::string name = "device.xml";
    std::vector<uint8_t> zip(30 + name.size());
    PutLe(zip, 0, 0x04034B50u, 4);
    PutLe(zip, 8, deflated ? 8 : 0, 2);
    PutLe(zip, 18, static_cast<uint32_t>(data.size()), 4);
    PutLe(zip, 22, static_cast<uint32_t>(content.size()), 4);
    PutLe(zip, 26, static_cast<uint32_t>(name.size()), 2);
    std::copy(name.begin(), name.end(), zip.begin() + 30);
    zip.insert(zip.end(), data.begin(), data.end());
    return zip;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    const std::string text(input.begin(), input.end());
    std::string error;
    if (!KvUnzipFirst(input, error) && error.empty()) {
        std::abort();  // a refusal without a reason
    }
    for (const bool deflated : {false, true}) {
        const auto unpacked = KvUnzipFirst(Pack(input, deflated), error);
        if (unpacked != text) {
            std::abort();
        }
    }
    return 0;
}

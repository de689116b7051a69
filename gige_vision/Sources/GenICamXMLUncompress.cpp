// Unpacking a device's GenICam file: the first entry of a ZIP archive (raw
// deflate), or else a zlib stream. Both come from the device and are checked
// before any byte is trusted.
#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "KvGigEVisionDeviceImpl.h"

namespace {

constexpr uint32_t ZIP_LOCAL_SIGNATURE = 0x04034B50;
constexpr size_t ZIP_HEADER = 30;
constexpr uint32_t ZIP_DEFLATED = 8;
// No GenICam file comes near this; a larger claim is a damaged or hostile one.
constexpr size_t MAX_UNPACKED = 256u << 20;

uint32_t LittleEndian(const std::string& b, size_t at, size_t n) {
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i) {
        v |= static_cast<uint32_t>(static_cast<uint8_t>(b[at + i])) << (8 * i);
    }
    return v;
}

bool InflateZipEntry(std::string& text) {
    const uint32_t method = LittleEndian(text, 8, 2);
    const uint32_t packed = LittleEndian(text, 18, 4);
    const uint32_t size = LittleEndian(text, 22, 4);
    const size_t start = ZIP_HEADER + LittleEndian(text, 26, 2) + LittleEndian(text, 28, 2);
    // An entry stored without packing, or one whose sizes follow its data
    // (zero in the header), is not what devices ship.
    if (method != ZIP_DEFLATED || packed == 0 || size == 0 || size > MAX_UNPACKED ||
        start > text.size() || packed > text.size() - start) {
        return false;
    }
    std::string out(size, '\0');
    z_stream z{};
    // Raw deflate with the largest window, the one ZIP writers use.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
        return false;
    }
    z.next_in = reinterpret_cast<Bytef*>(text.data() + start);
    z.avail_in = packed;
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = size;
    const int result = inflate(&z, Z_FINISH);
    const bool whole = result == Z_STREAM_END && z.avail_out == 0;
    inflateEnd(&z);
    if (!whole) {
        return false;
    }
    text = std::move(out);
    return true;
}

bool InflateZlib(std::string& text) {
    const size_t capacity = std::min(text.size() * 100, MAX_UNPACKED);
    if (text.empty()) {
        return false;
    }
    std::string out(capacity + 1, '\0');
    uLongf produced = capacity;
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &produced,
                   reinterpret_cast<const Bytef*>(text.data()), text.size()) != Z_OK) {
        return false;
    }
    out.resize(produced);
    // The text ends at its first zero byte.
    out.resize(std::strlen(out.c_str()));
    text = std::move(out);
    return true;
}

}  // namespace

KvResult KvUncompressGenICamXML(std::string& text, std::string& error) {
    if (text.size() >= 4 && LittleEndian(text, 0, 4) == ZIP_LOCAL_SIGNATURE) {
        if (text.size() < ZIP_HEADER || !InflateZipEntry(text)) {
            error = "Could not uncompress ZIP file!";
            return KvCode::REFUSED;
        }
        return KvCode::OK;
    }
    if (!InflateZlib(text)) {
        error = "Could not uncompress XML data!";
        return KvCode::REFUSED;
    }
    return KvCode::OK;
}

// What kvtool's commands share, in the program and in its imaging module.
#include <cstring>
#include <iostream>
#include <span>
#include <vector>

#include "GvcpClient.h"
#include "KvConfig.h"
#include "KvDevice.h"
#include "KvGvcp.h"
#include "KvToolCommands.h"
#include "KvToolZip.h"

// Base 0 takes "0x1F" as 31, "010" as 8 and "42" as 42. `used` must cover the whole text, so
// "12ab" is refused. stoul throws on empty, non-numeric or out-of-range text, and the catch turns
// that into false.
bool KvToolParseNumber(const std::string& text, uint32_t& value) {
    try {
        size_t used = 0;
        const unsigned long v = std::stoul(text, &used, 0);
        // unsigned long may be 64 bits wide, so values above 32 bits are refused here rather than
        // truncated.
        if (used != text.size() || v > 0xFFFFFFFFul)
            return false;
        value = static_cast<uint32_t>(v);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

namespace {

// "local:name;address;length" (hexadecimal numbers), the only form devices serve from memory.
bool ParseLocalUrl(const std::string& url, std::string& name, uint32_t& address, uint32_t& size) {
    // rfind with position 0 matches only at the start. Both prefixes are six characters, which is
    // why substr(6) strips either.
    if (url.rfind("local:", 0) != 0 && url.rfind("Local:", 0) != 0)
        return false;
    const std::string rest = url.substr(6);
    const size_t a = rest.find(';');
    // b stays npos when either separator is missing, which rejects the URL.
    const size_t b = a == std::string::npos ? a : rest.find(';', a + 1);
    if (b == std::string::npos)
        return false;
    name = rest.substr(0, a);
    // The length ends at a '?' if one follows. For example, "local:dev.zip;10000;2A00?x" gives
    // name "dev.zip", address 0x10000 and size 0x2A00.
    const std::string len = rest.substr(b + 1, rest.find_first_of("?", b + 1) - (b + 1));
    // "0x" is prepended so both fields are always read as hexadecimal. An empty field leaves "0x",
    // which fails the whole-text check.
    return KvToolParseNumber("0x" + rest.substr(a + 1, b - a - 1), address) &&
           KvToolParseNumber("0x" + len, size);
}

}  // namespace

// Returns 1 so callers can write `return KvToolFail(...)` as their exit status.
int KvToolFail(const std::string& text) {
    std::cerr << "kvtool: " << text << "\n";
    return 1;
}
int KvToolFail(const KvErrorInterface& source) {
    return KvToolFail(source.GetInfoString().str());
}

// With control, the device is opened as master with multi-target mode off; without it,
// multi-target mode is on and master is off.
void FillKvToolConfig(const std::string& address, bool control, KvConfig& config) {
    config.AddDevice();
    config.SetParameter(KvConfigParam::IP_ADDRESS, KvString("[" + address + "]"));
    config.SetParameter(KvConfigParam::MULTI_TARGET_MODE, int64_t{control ? 0 : 1});
    config.SetParameter(KvConfigParam::MASTER, int64_t{control ? 1 : 0});
}

// Reads need no control; only writes take it.
bool KvToolOpenDevice(const KvToolArgs& args, KvDevice& device, bool control) {
    KvConfig config;
    FillKvToolConfig(args.m_sAddress, control, config);
    if (device.Connect(config) != KvCode::OK) {
        KvToolFail(device);
        return false;
    }
    return true;
}

namespace {

// `read(address, bytes, error)` fills the bytes from the device's memory.
template <typename ReadMemory>
bool ReadGenICam(ReadMemory read, std::string& xml, std::string& error) {
    // The URL register is read whole into a zero-filled buffer. resize(strlen) then cuts it at the
    // first NUL, so shorter URLs lose the trailing zeros.
    std::string url(Gvcp::Reg::URL_SIZE, '\0');
    if (!read(Gvcp::Reg::FIRST_URL, std::span(reinterpret_cast<uint8_t*>(url.data()), url.size()),
              error)) {
        return false;
    }
    url.resize(std::strlen(url.c_str()));
    std::string name;
    uint32_t address = 0, size = 0;
    // A zero length or one above 64 MiB is refused before the buffer is allocated.
    if (!ParseLocalUrl(url, name, address, size) || size == 0 || size > (64u << 20)) {
        error = "The device's first URL names no file in its memory: \"" + url + "\"";
        return false;
    }
    std::vector<uint8_t> file(size);
    if (!read(address, std::span(file), error)) {
        return false;
    }
    xml.assign(file.begin(), file.end());
    // Whether to unpack is decided by the name's suffix in the URL, in either letter case, not by
    // the file's bytes.
    const bool zipped = name.size() >= 4 && (name.ends_with(".zip") || name.ends_with(".ZIP"));
    if (zipped) {
        auto unpacked = KvUnzipFirst(file, error);
        if (!unpacked)
            return false;
        xml = std::move(*unpacked);
    }
    return true;
}

}  // namespace

// Both overloads hand the shared reader a lambda for their own channel; each one puts the
// channel's info string into `why` on failure.
bool KvToolReadGenICam(KvDevice& device, std::string& xml, std::string& error) {
    return ReadGenICam(
        [&](uint32_t address, std::span<uint8_t> bytes, std::string& why) {
            uint32_t count = static_cast<uint32_t>(bytes.size());
            if (device.ReadMemory(address, bytes.data(), &count) != KvCode::OK) {
                why = device.GetInfoString().str();
                return false;
            }
            return true;
        },
        xml, error);
}

bool KvToolReadGenICam(GvcpClient& channel, std::string& xml, std::string& error) {
    return ReadGenICam(
        [&](uint32_t address, std::span<uint8_t> bytes, std::string& why) {
            if (channel.ReadMemory(address, bytes) != KvCode::OK) {
                why = channel.GetInfoString().str();
                return false;
            }
            return true;
        },
        xml, error);
}

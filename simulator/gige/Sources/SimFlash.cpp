// The flash's text and its file.

#include "SimFlash.h"

#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "KvByteOrder.h"
#include "KvGvcp.h"
#include "KvGvcpCodec.h"

namespace {

using F = SimCameraFeatures;

// The camera's fields in the order they are put back: the size before the
// offsets, so that every saved window fits on the way.
struct CameraField {
    // The key of the field's line in the flash text.
    const char* m_pKey;
    F::Offset m_eOffset;
    // Float fields are written and parsed as decimal numbers, the others as unsigned integers.
    bool m_bFloat;
};
// The parser writes these fields to a camera in this order. Offsets are checked against the size
// already set, so width and height come first: if width were still the full sensor width, any
// nonzero offset-x would be refused.
constexpr CameraField CAMERA_FIELDS[] = {
    {"width", F::WIDTH, false},
    {"height", F::HEIGHT, false},
    {"offset-x", F::OFFSET_X, false},
    {"offset-y", F::OFFSET_Y, false},
    {"pixel-format", F::PIXEL_FORMAT, false},
    {"acquisition-mode", F::ACQUISITION_MODE, false},
    {"frame-count", F::ACQUISITION_FRAME_COUNT, false},
    {"exposure-us", F::EXPOSURE_TIME, true},
    {"frame-rate", F::FRAME_RATE, true},
    {"gain-db", F::GAIN, true},
};

// Gives a field's word as the camera's registers hold it, with floats as their bit pattern.
// Offsets outside the table give 0.
uint32_t CameraValue(const F::Configuration& c, F::Offset offset) {
    switch (offset) {
        case F::WIDTH:
            return c.m_nWidth;
        case F::HEIGHT:
            return c.m_nHeight;
        case F::OFFSET_X:
            return c.m_nOffsetX;
        case F::OFFSET_Y:
            return c.m_nOffsetY;
        case F::PIXEL_FORMAT:
            return c.m_nPixelFormat;
        case F::ACQUISITION_MODE:
            return c.m_nAcquisitionMode;
        case F::ACQUISITION_FRAME_COUNT:
            return c.m_nFrameCount;
        case F::EXPOSURE_TIME:
            return std::bit_cast<uint32_t>(c.m_fExposureUs);
        case F::FRAME_RATE:
            return std::bit_cast<uint32_t>(c.m_fFrameRate);
        case F::GAIN:
            return std::bit_cast<uint32_t>(c.m_fGainDb);
        default:
            return 0;
    }
}

// Base 0 reads decimal, 0x hex (the form pixel-format is written in) and leading-0 octal. A
// leading minus is refused explicitly because strtoull would wrap it to a large value. Trailing
// text, overflow and values above 32 bits also fail.
bool ParseUnsigned(const std::string& text, uint32_t& out) {
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 0);
    if (text.empty() || text[0] == '-' || *end != '\0' || errno != 0 || value > UINT32_MAX) {
        return false;
    }
    out = static_cast<uint32_t>(value);
    return true;
}

// Any text that strtof reads fully is taken; the camera's own check judges its range.
bool ParseFloat(const std::string& text, uint32_t& bits) {
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    if (text.empty() || *end != '\0') {
        return false;
    }
    bits = std::bit_cast<uint32_t>(value);
    return true;
}

}  // namespace

std::string SimFlashText(const SimFlash& flash) {
    std::ostringstream out;
    out << "persistent-ip " << (flash.m_bPersistentIp ? 1 : 0) << '\n'
        << "ip " << Gvcp::FormatIp(flash.m_nIp) << '\n'
        << "mask " << Gvcp::FormatIp(flash.m_nMask) << '\n'
        << "gateway " << Gvcp::FormatIp(flash.m_nGateway) << '\n'
        << "name " << flash.m_sUserName << '\n';
    for (const CameraField& field : CAMERA_FIELDS) {
        const uint32_t value = CameraValue(flash.m_Configuration, field.m_eOffset);
        char text[32];
        if (field.m_bFloat) {
            // Nine significant digits write any float so that strtof reads back the same bits.
            std::snprintf(text, sizeof text, "%.9g",
                          static_cast<double>(std::bit_cast<float>(value)));
        } else if (field.m_eOffset == F::PIXEL_FORMAT) {
            // Pixel format is written in hex, which ParseUnsigned reads back.
            std::snprintf(text, sizeof text, "0x%08X", value);
        } else {
            std::snprintf(text, sizeof text, "%u", value);
        }
        out << field.m_pKey << ' ' << text << '\n';
    }
    return out.str();
}

bool SimParseFlashText(const std::string& text, SimFlash& flash, std::string& error) {
    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    std::string line;
    // Each line is split at its first space, so the name may itself contain spaces. An empty line,
    // a line without a space, or a key seen twice fails with its line number.
    for (int number = 1; std::getline(lines, line); ++number) {
        const size_t space = line.find(' ');
        const std::string key = line.substr(0, space);
        if (space == std::string::npos || values.count(key) != 0) {
            error = "line " + std::to_string(number) +
                    " is not a \"key value\" line of its own: " + line;
            return false;
        }
        values[key] = line.substr(space + 1);
    }
    // take removes each key it finds, so whatever is left afterwards is a key the flash does not
    // know.
    const auto take = [&](const char* key, std::string& value) {
        const auto found = values.find(key);
        if (found == values.end()) {
            error = std::string("the flash has no ") + key;
            return false;
        }
        value = found->second;
        values.erase(found);
        return true;
    };

    // Everything is parsed into a local copy, and flash is assigned only once all checks pass, so
    // a failure leaves it unchanged.
    SimFlash read;
    std::string value;
    if (!take("persistent-ip", value)) {
        return false;
    }
    if (value != "0" && value != "1") {
        error = "persistent-ip is 0 or 1, not " + value;
        return false;
    }
    read.m_bPersistentIp = value == "1";
    for (const auto& [key, field] : {std::pair{"ip", &read.m_nIp}, std::pair{"mask", &read.m_nMask},
                                     std::pair{"gateway", &read.m_nGateway}}) {
        if (!take(key, value)) {
            return false;
        }
        const auto ip = Gvcp::ParseIp(value);
        if (!ip) {
            error = std::string(key) + " is not an IPv4 address: " + value;
            return false;
        }
        *field = *ip;
    }
    if (!take("name", value)) {
        return false;
    }
    // The name may hold at most SHORT_FIELD_SIZE − 1 characters.
    if (value.size() >= Gvcp::Reg::SHORT_FIELD_SIZE) {
        error = "the name is longer than " + std::to_string(Gvcp::Reg::SHORT_FIELD_SIZE - 1) +
                " characters: " + value;
        return false;
    }
    read.m_sUserName = value;

    // The camera takes the saved settings by its own rules, as a host's
    // writes would reach it.
    F camera;
    for (const CameraField& field : CAMERA_FIELDS) {
        uint32_t word = 0;
        if (!take(field.m_pKey, value)) {
            return false;
        }
        if (!(field.m_bFloat ? ParseFloat(value, word) : ParseUnsigned(value, word))) {
            error = std::string(field.m_pKey) + " is not a number: " + value;
            return false;
        }
        uint8_t bytes[4];
        KvBigEndian::Put32(bytes, word);
        // The camera applies its own range and alignment rules, so a value a host could not have
        // written is refused here.
        if (camera.Write(field.m_eOffset, bytes) != Gvcp::Status::SUCCESS) {
            error = std::string("the camera refuses ") + field.m_pKey + " " + value;
            return false;
        }
    }
    if (!values.empty()) {
        // The map is sorted, so the alphabetically first leftover key is the one reported.
        error = "unknown key " + values.begin()->first;
        return false;
    }
    // The configuration is read back from the camera, so it holds exactly what the camera took.
    read.m_Configuration = camera.GetConfiguration();
    flash = read;
    return true;
}

bool SimReadFlashFile(const std::string& path, SimFlash& flash, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // A missing file means the device never saved: the result is true and flash is left as it
        // was.
        if (errno == ENOENT) {
            return true;
        }
        error = "cannot read the flash file " + path + ": " + std::strerror(errno);
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (!SimParseFlashText(text.str(), flash, error)) {
        error = "the flash file " + path + " is not one kvsim wrote: " + error;
        return false;
    }
    return true;
}

bool SimWriteFlashFile(const std::string& path, const SimFlash& flash, std::string& error) {
    const std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << SimFlashText(flash);
        // Closing before the check makes a failed final flush show in the stream state.
        out.close();
        if (!out) {
            error = "cannot write the flash file " + temporary;
            // A failed write leaves no partial temporary file behind.
            std::remove(temporary.c_str());
            return false;
        }
    }
    // The rename replaces the old file in one step, so a reader sees either the old flash or the
    // new one.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot replace the flash file " + path + ": " + std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

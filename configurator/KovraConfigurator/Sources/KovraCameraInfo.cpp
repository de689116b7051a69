/*
 * Pulls identification fields out of the camera's manufacturer-data, firmware and software version
 * texts. KovraReadCameraInfo reads those three rows and the camera name, then KovraParseCameraInfo
 * cuts them apart by markers. It looks for an "ASSY" tag followed by colon-led fixed-width fields,
 * the last 'v' in the firmware line, and "SW" and "BL" in the software line. Each version is split
 * from a trailing " CUST" part. A missing marker leaves its fields empty.
 */
#include "KovraCameraInfo.h"

#include <array>
#include <utility>

#include "VarkelKovra.h"

namespace {

constexpr std::string_view SPACES = " \t\r\n";
// The assembly field's length counted from the start of "ASSY"; the search for the following
// fields starts at its end.
constexpr size_t ASSEMBLY_LENGTH = 19;

std::string Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(SPACES);
    if (first == std::string_view::npos) {
        return {};
    }
    // E.g. " \tA1 \r\n" gives "A1"; text of spaces only gives an empty string.
    return std::string(text.substr(first, text.find_last_not_of(SPACES) - first + 1));
}

std::string_view Clip(std::string_view text, size_t from, size_t length) {
    // A start past the end gives an empty view; substr itself shortens the length to what remains.
    return from < text.size() ? text.substr(from, length) : std::string_view{};
}

// A text up to (not including) the first carriage return or line feed.
std::string_view FirstLine(std::string_view text) {
    return text.substr(0, text.find_first_of("\r\n"));
}

// The version text before " CUST" (or its line end), and "CUST ..." itself.
void SplitCustomer(std::string_view text, std::string& version, std::string& customer) {
    const std::string_view line = FirstLine(text);
    const size_t cust = line.find(" CUST");
    version = Trimmed(line.substr(0, cust));
    // E.g. "v1.2 CUST 7" gives version "v1.2" and customer "CUST 7"; without " CUST" the customer
    // is empty.
    customer = cust == std::string_view::npos ? std::string() : Trimmed(line.substr(cust + 1));
}

}  // namespace

KovraCameraInfo KovraParseCameraInfo(std::string_view manufacturerData,
                                     std::string_view firmwareVersion,
                                     std::string_view softwareVersion, std::string_view modelName) {
    KovraCameraInfo info;
    if (const size_t assy = manufacturerData.find("ASSY"); assy != std::string_view::npos) {
        info.m_sAssembly = Trimmed(FirstLine(Clip(manufacturerData, assy, ASSEMBLY_LENGTH)));
        // The record's fields have fixed widths; a field is cut where it
        // starts, after its colon and the spaces that follow it.
        const std::array<std::pair<std::string*, size_t>, 3> fields{
            {{&info.m_sRevision, 6}, {&info.m_sSerialNumber, 6}, {&info.m_sDate, 8}}};
        // Each field is found by the next colon after the previous one, then cut to its width from
        // the first non-space after it.
        size_t at = assy + ASSEMBLY_LENGTH;
        for (const auto& [field, width] : fields) {
            const size_t colon = manufacturerData.find(':', at);
            if (colon == std::string_view::npos) {
                break;
            }
            size_t start = colon + 1;
            while (start < manufacturerData.size() && manufacturerData[start] == ' ') {
                ++start;
            }
            *field = Trimmed(FirstLine(Clip(manufacturerData, start, width)));
            at = colon + 1;
        }
    }
    // rfind takes the last 'v' of the first line, so the version text starts there and runs to
    // that line's end.
    if (const size_t v = FirstLine(firmwareVersion).rfind('v'); v != std::string_view::npos) {
        SplitCustomer(firmwareVersion.substr(v), info.m_sFirmwareVersion, info.m_sFirmwareCustomer);
    }
    const std::string_view software = FirstLine(softwareVersion);
    if (const size_t sw = software.find("SW"); sw != std::string_view::npos) {
        // E.g. "SW 3.4 BL 1.0 CUST X" gives software "3.4", boot loader "BL 1.0" and customer
        // "CUST X"; without "BL" the version runs to the line end.
        const size_t bl = software.find("BL", sw + 2);
        info.m_sSoftwareVersion = Trimmed(software.substr(
            sw + 2, bl == std::string_view::npos ? std::string_view::npos : bl - sw - 2));
        if (bl != std::string_view::npos) {
            SplitCustomer(software.substr(bl), info.m_sBootLoaderVersion, info.m_sSoftwareCustomer);
        }
    }
    info.m_sModelName = std::string(modelName);
    return info;
}

KovraCameraInfo KovraReadCameraInfo(VarkelKovra& camera) {
    const auto text = [&camera](KovraRow row) {
        KvString value;
        // The read's result is not checked; whatever value holds afterwards is parsed.
        camera.GetParameter(KvString(KovraName(row)), value);
        return value.str();
    };
    const std::string manufacturer = text(KovraRow::MANUFACTURER_DATA);
    const std::string firmware = text(KovraRow::FIRMWARE_VERSION);
    const std::string software = text(KovraRow::SOFTWARE_VERSION);
    return KovraParseCameraInfo(manufacturer, firmware, software, camera.CameraName().str());
}

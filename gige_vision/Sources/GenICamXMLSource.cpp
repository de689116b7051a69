// The "GenICam XML Source" string and its parts:
//   Local:name;address;length   the file in device memory (hexadecimal numbers)
//   http...                     the whole string is the URL
//   File:path                   a file on disk
//   Repository:vendor;model     the node map's file repository
// The kind is recognised whatever its case; the parts keep theirs. One
// character (the ':') follows the kind word. Runs of ';' count as one, and
// leading or trailing ones are ignored.
#include <cstdio>
#include <vector>

#include "KvGigEVisionDeviceImpl.h"
#include "KvGvcp.h"

namespace P = KvGigEVisionParam;

namespace {

// Splits on ';' and drops empty pieces. Example: for "a;;b;", positions 0 to 1 give "a", 2 to 2 is
// skipped, 3 to 4 give "b", 5 to 5 is skipped, and the loop stops at start 6. An empty text yields
// no fields.
std::vector<std::string> SplitFields(const std::string& text) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find(';', start), text.size());
        if (end > start) {
            fields.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return fields;
}

// substr throws for a position past the end, so a source shorter than its kind word gives an empty
// rest.
std::string Rest(const std::string& text, size_t from) {
    return from < text.size() ? text.substr(from) : std::string();
}

// Returns the text after the last dot, lower-cased: "Cam.ZIP" gives "zip", and a name without a
// dot gives an empty extension.
KvString ExtensionOf(const std::string& fileName) {
    const size_t dot = fileName.rfind('.');
    KvString extension(dot == std::string::npos ? std::string() : fileName.substr(dot + 1));
    return extension.MakeLower();
}

// Reads a leading hexadecimal number, with or without 0x, into an unsigned int. On failure value
// is left as it was.
bool ReadHex(const std::string& field, int64_t& value) {
    unsigned int number = 0;
    if (std::sscanf(field.c_str(), "%x", &number) != 1) {
        return false;
    }
    value = number;
    return true;
}

}  // namespace

// Every derived parameter is cleared first, with read-only checking switched off around the
// writes, so a failed or partial parse never leaves values of an earlier source.
void KvGigEVisionDeviceImpl::ParseXMLSource(const KvString& source) {
    KvGigEVisionDevice& d = m_Owner;
    d.EnableReadOnlyChecking(false);
    for (uint32_t id :
         {P::XML_LOCATION, P::XML_FILENAME, P::XML_EXTENSION, P::XML_VENDOR, P::XML_MODEL}) {
        d.SetParameter(id, KvString());
    }
    d.SetParameter(P::XML_ADDRESS, int64_t{0});
    d.SetParameter(P::XML_LENGTH, int64_t{0});
    d.EnableReadOnlyChecking(true);
    if (!m_bGenICamAvailable) {
        GenICamUnavailable(KvCode::WRONG_STATE, __LINE__);
        return;
    }
    d.EnableReadOnlyChecking(false);
    const std::string& text = source.str();
    KvString lower = source;
    lower.MakeLower();
    const std::string& kind = lower.str();
    // The kind is matched on the lower-cased copy while the fields come from the original text.
    // Example: "Local:cam.zip;10000;1F40" gives file name cam.zip, extension zip, address 0x10000
    // (65536) and length 0x1F40 (8000).
    if (kind.starts_with("local")) {
        const std::vector<std::string> fields = SplitFields(Rest(text, 6));
        if (fields.size() == 3) {
            d.SetParameter(P::XML_LOCATION, "local");
            d.SetParameter(P::XML_FILENAME, KvString(fields[0]));
            d.SetParameter(P::XML_EXTENSION, ExtensionOf(fields[0]));
            int64_t number = 0;
            // The length is read only when the address parsed; if either fails, the zero written
            // above stays.
            if (ReadHex(fields[1], number)) {
                d.SetParameter(P::XML_ADDRESS, number);
                if (ReadHex(fields[2], number)) {
                    d.SetParameter(P::XML_LENGTH, number);
                }
            }
        }
    } else if (kind.starts_with("http")) {
        const std::string rest = Rest(text, 5);
        d.SetParameter(P::XML_LOCATION, "http");
        d.SetParameter(P::XML_FILENAME, KvString(rest));
        d.SetParameter(P::XML_EXTENSION, ExtensionOf(rest));
    } else if (kind.starts_with("file")) {
        const std::string rest = Rest(text, 5);
        d.SetParameter(P::XML_LOCATION, "file");
        d.SetParameter(P::XML_FILENAME, KvString(rest));
        d.SetParameter(P::XML_EXTENSION, ExtensionOf(rest));
    } else {
        // Any other kind is taken as a repository: the first 11 characters are skipped and exactly
        // two fields are required, otherwise the location stays empty.
        const std::vector<std::string> fields = SplitFields(Rest(text, 11));
        if (fields.size() == 2) {
            d.SetParameter(P::XML_LOCATION, "repository");
            d.SetParameter(P::XML_VENDOR, KvString(fields[0]));
            d.SetParameter(P::XML_MODEL, KvString(fields[1]));
        }
    }
    d.EnableReadOnlyChecking(true);
}

// Each URL is read as URL_SIZE bytes and cut at the first zero byte or the reported count,
// whichever comes first. A failed read gives an empty URL.
void KvReadGenICamUrls(KvDevice& device, KvString& first, KvString& second) {
    auto read = [&device](uint32_t address) {
        std::string url(Gvcp::Reg::URL_SIZE, '\0');
        uint32_t count = Gvcp::Reg::URL_SIZE;
        if (device.ReadMemory(address, url.data(), &count) != KvCode::OK) {
            return KvString();
        }
        url.resize(std::min<size_t>(count, url.find('\0')));
        return KvString(url);
    };
    first = read(Gvcp::Reg::FIRST_URL);
    second = read(Gvcp::Reg::SECOND_URL);
}

// Fetching the device's GenICam XML from where its source says, unpacking it,
// and loading it into the node map.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "KvGigEVisionDeviceImpl.h"
#include "KvLocations.h"

namespace P = KvGigEVisionParam;

namespace {

// Device memory is read in the largest piece a read-memory request carries.
constexpr uint32_t DEVICE_PIECE = 536;
// Files on disk are read in pieces of this many bytes, held on the stack of RetrieveFromFile.
constexpr size_t FILE_PIECE = 1024;
// A length a device announces is not trusted beyond this.
constexpr uint32_t MAX_DEVICE_FILE = 64u << 20;

// Points GENICAM_CACHE at the toolkit's cache folder while a file loads, when
// the variable is set at all, and puts the old value back afterwards.
class CacheFolderScope {
public:
    // The old value is saved only once the variable is known to be set. The variable is set to an
    // empty string when the binaries location is unknown or the folder cannot be made.
    CacheFolderScope() {
        KvString previous;
        if (KvGetenv("GENICAM_CACHE", previous) != KvCode::OK) {
            return;
        }
        m_bActive = true;
        m_sPrevious = previous.str();
        KvString folder;
        std::string cache;
        if (TessaryBinariesLocation(folder) == KvCode::OK) {
            cache = folder.str() + "/GenICam/xml/GenApi/Quenlo/Cache";
            std::error_code error;
            // Errors go to the error_code, so a failed create does not throw. The is_directory
            // check below decides, so a folder that already exists passes too.
            std::filesystem::create_directories(cache, error);
            if (!std::filesystem::is_directory(cache, error)) {
                cache.clear();
            }
        }
        ::setenv("GENICAM_CACHE", cache.c_str(), 1);
    }
    // Restores only what the constructor changed: a variable that was unset at the start is left
    // alone.
    ~CacheFolderScope() {
        if (m_bActive) {
            ::setenv("GENICAM_CACHE", m_sPrevious.c_str(), 1);
        }
    }
    // Two copies would each write the old value back, so the scope is neither copied nor assigned.
    CacheFolderScope(const CacheFolderScope&) = delete;
    CacheFolderScope& operator=(const CacheFolderScope&) = delete;

private:
    bool m_bActive = false;
    std::string m_sPrevious;
};

}  // namespace

// Reads the source parameters that ParseXMLSource wrote. Local, http and file sources are fetched
// into text, a repository source needs only vendor and model, and any other location is refused. A
// text whose extension is zip is unpacked before loading, and the map must bind to the port or the
// load counts as failed.
KvResult KvGigEVisionDeviceImpl::LoadGenICamXML() {
    if (!m_bGenICamAvailable || !m_pNodeMap) {
        return GenICamUnavailable(KvCode::WRONG_STATE, __LINE__);
    }
    const KvString location = GetText(P::XML_LOCATION);
    std::string text;
    const bool repository = location == "repository";
    if (location == "local" || location == "http" || location == "file") {
        uint32_t length = 0;
        if (const KvResult r = RetrieveXML(text, length); r != KvCode::OK) {
            return r;
        }
    } else if (repository) {
        if (GetText(P::XML_VENDOR).IsEmpty() || GetText(P::XML_MODEL).IsEmpty()) {
            return Fail("XML file source is not valid!", KvCode::INVALID_ARGUMENT, __LINE__);
        }
    } else {
        return Fail("Unknown URL type", KvCode::INVALID_ARGUMENT, __LINE__);
    }
    if (GetText(P::XML_EXTENSION) == "zip") {
        if (const KvResult r = UncompressXML(text); r != KvCode::OK) {
            return r;
        }
    }
    const KvResult loaded = Guarded(
        [&] {
            // Because the scope lives inside the lambda, GENICAM_CACHE is put back even when
            // loading throws.
            CacheFolderScope cache;
            if (repository) {
                m_pNodeMap->_LoadXMLFromFile(GetText(P::XML_VENDOR).str(),
                                             GetText(P::XML_MODEL).str());
            } else {
                m_pNodeMap->_LoadXMLFromString(text);
            }
            // Without a port binding the node map cannot reach the camera, so this is raised like
            // a parse failure and ends in the same cleanup.
            if (!m_pNodeMap->_Connect(m_pPort.get())) {
                GENICAM_RAISE(RuntimeException, "The XML file has no port to bind the device to");
            }
            return KvCode::OK;
        },
        "Could not parse XML file!");
    if (loaded != KvCode::OK) {
        // Leave the map empty, so that another source can be tried.
        m_pNodeMap->_Destroy();
    }
    return loaded;
}

// Only the device path reports a length; http and file leave it at zero. A location other than
// local, http and file is recorded as a wrong state.
KvResult KvGigEVisionDeviceImpl::RetrieveXML(std::string& text, uint32_t& length) {
    length = 0;
    const KvString location = GetText(P::XML_LOCATION);
    if (location == "local") {
        return RetrieveFromDevice(text, length);
    }
    if (location == "http") {
        return RetrieveFromHttp(text);
    }
    if (location == "file") {
        return RetrieveFromFile(text);
    }
    return Fail("Unable to retrieve GenICam XML file", KvCode::WRONG_STATE, __LINE__);
}

// Example: a length of 1001 is rounded to 1004 and read as 536 then 468 bytes, then the text is
// cut back to 1001. An address of zero, a length of zero, or a length above 64 MiB is refused
// before any read.
KvResult KvGigEVisionDeviceImpl::RetrieveFromDevice(std::string& text, uint32_t& length) {
    const auto address = static_cast<uint32_t>(GetInt(P::XML_ADDRESS));
    const auto size = static_cast<uint32_t>(GetInt(P::XML_LENGTH));
    if (address == 0 || size == 0 || size > MAX_DEVICE_FILE) {
        return Fail("URL is not valid!", KvCode::INVALID_ARGUMENT, __LINE__);
    }
    // Device memory is read in whole 32-bit words.
    const uint32_t rounded = (size + 3) & ~3u;
    text.clear();
    text.reserve(rounded);
    uint32_t at = address;
    uint32_t left = rounded;
    char piece[DEVICE_PIECE];
    while (left > 0) {
        uint32_t count = std::min(left, DEVICE_PIECE);
        // count goes in as the bytes wanted and comes back as the bytes read. A zero reply is a
        // failure, since the loop would otherwise never advance.
        if (m_Device.ReadMemory(at, piece, &count, 0) != KvCode::OK || count == 0) {
            return Fail("Could not read XML from device!", KvCode::INVALID_ARGUMENT, __LINE__);
        }
        // A reply longer than requested is cut, so left cannot wrap below zero.
        count = std::min(count, left);
        text.append(piece, count);
        at += count;
        left -= count;
    }
    text.resize(size);
    length = size;
    return KvCode::OK;
}

// On failure the text is emptied so a partial body is not passed on, and KvHttpGet's own problem
// text becomes the recorded message.
KvResult KvGigEVisionDeviceImpl::RetrieveFromHttp(std::string& text) {
    text.clear();
    std::string problem;
    if (!KvHttpGet(GetText(P::XML_SOURCE).str(), text, problem)) {
        text.clear();
        return Fail(problem, KvCode::NOT_SUPPORTED, __LINE__);
    }
    return KvCode::OK;
}

KvResult KvGigEVisionDeviceImpl::RetrieveFromFile(std::string& text) {
    text.clear();
    // fclose is the deleter, so the file is closed on every return.
    const std::unique_ptr<FILE, int (*)(FILE*)> file(
        std::fopen(GetText(P::XML_FILENAME).c_str_ascii(), "rb"), &std::fclose);
    if (!file) {
        return Fail("Could not open XML file!", KvCode::INVALID_ARGUMENT, __LINE__);
    }
    char piece[FILE_PIECE];
    size_t n = 0;
    // Reads until fread yields zero bytes.
    while ((n = std::fread(piece, 1, sizeof piece, file.get())) > 0) {
        text.append(piece, n);
    }
    return KvCode::OK;
}

// The message filled in by KvUncompressGenICamXML is recorded with that call's own code.
KvResult KvGigEVisionDeviceImpl::UncompressXML(std::string& text) {
    if (!m_bGenICamAvailable) {
        return GenICamUnavailable(KvCode::WRONG_STATE, __LINE__);
    }
    std::string message;
    if (const KvResult r = KvUncompressGenICamXML(text, message); r != KvCode::OK) {
        return Fail(message, r, __LINE__);
    }
    return KvCode::OK;
}

// Writes the bytes exactly as fetched, without unpacking, so a zip source is saved as the archive.
// Repository sources have nothing to fetch and are refused.
KvResult KvGigEVisionDevice::SaveGenICamXML(const KvString& path) {
    KvGigEVisionDeviceImpl& d = *m_pImpl;
    if (!d.m_bGenICamAvailable) {
        return d.GenICamUnavailable(KvCode::WRONG_STATE, __LINE__);
    }
    const KvString location = d.GetText(P::XML_LOCATION);
    if (location != "local" && location != "http" && location != "file") {
        return d.Fail("Unable to retrieve GenICam XML file described the by current URL",
                      KvCode::WRONG_STATE, __LINE__);
    }
    std::string text;
    uint32_t length = 0;
    if (const KvResult r = d.RetrieveXML(text, length); r != KvCode::OK) {
        return r;
    }
    FILE* file = std::fopen(path.c_str_ascii(), "wb");
    if (!file) {
        return d.Fail("Unable to open file for writing", KvCode::WRONG_STATE, __LINE__);
    }
    const size_t written = std::fwrite(text.data(), 1, text.size(), file);
    // A file that cannot be completed on disk is a short write too.
    const bool closed = std::fclose(file) == 0;
    if (written != text.size() || !closed) {
        return d.Fail("Error writing file", KvCode::WRONG_STATE, __LINE__);
    }
    return KvCode::OK;
}

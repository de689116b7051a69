/*
 * Collects an image line by line in memory and writes it as one TIFF file on close.
 * IpFileOpenWrite checks the format and allocates the handle, and IpFileWriteLine appends one line
 * per call. IpFileClose writes the file only when every line has come, and frees the handle either
 * way. Each call answers 0 on success and 1 on failure.
 */
#include "IpImageFile.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "IpTiff.h"

struct IpFile {
    std::string m_sPath;
    IpFileFormat m_Format;
    size_t m_nLineSize = 0;
    int32_t m_nLinesWritten = 0;
    std::vector<uint8_t> m_Data;
};

namespace {

// Accepts only single-page TIFF images of 1 or 3 samples of 8 or 16 bits.
bool Writable(const IpFileFormat& format) {
    return std::strncmp(format.m_sModule, IP_TIFF_MODULE, sizeof format.m_sModule) == 0 &&
           format.m_nWidth > 0 && format.m_nHeight > 0 &&
           (format.m_nSamplesPerPixel == 1 || format.m_nSamplesPerPixel == 3) &&
           (format.m_nBitsPerSample == 8 || format.m_nBitsPerSample == 16) && format.m_nPages == 1;
}

}  // namespace

int32_t IpFileOpenWrite(const char* path, const IpFileFormat* format, IpFile** file) {
    if (!path || !*path || !format || !file || !Writable(*format)) {
        return 1;
    }
    auto opened = std::make_unique<IpFile>();
    opened->m_sPath = path;
    opened->m_Format = *format;
    // For example, 640 pixels of 3 samples at 16 bits make 640 * 3 * 2 = 3840 bytes a line.
    opened->m_nLineSize = static_cast<size_t>(format->m_nWidth) *
                          static_cast<size_t>(format->m_nSamplesPerPixel) *
                          static_cast<size_t>(format->m_nBitsPerSample / 8);
    opened->m_Data.reserve(opened->m_nLineSize * static_cast<size_t>(format->m_nHeight));
    *file = opened.release();
    return 0;
}

int32_t IpFileWriteLine(IpFile* file, const void* line) {
    if (!file || !line || file->m_nLinesWritten >= file->m_Format.m_nHeight) {
        return 1;
    }
    const auto* bytes = static_cast<const uint8_t*>(line);
    // Copies m_nLineSize bytes from the caller, so each call must supply a full line.
    file->m_Data.insert(file->m_Data.end(), bytes, bytes + file->m_nLineSize);
    ++file->m_nLinesWritten;
    return 0;
}

int32_t IpFileClose(IpFile* file) {
    if (!file) {
        return 1;
    }
    // Taking ownership here frees the handle on every return, even when lines are missing.
    const std::unique_ptr<IpFile> owned(file);
    if (owned->m_nLinesWritten != owned->m_Format.m_nHeight) {
        return 1;
    }
    const IpFileFormat& format = owned->m_Format;
    return IpWriteTiff(owned->m_sPath, static_cast<uint32_t>(format.m_nWidth),
                       static_cast<uint32_t>(format.m_nHeight),
                       static_cast<uint32_t>(format.m_nSamplesPerPixel),
                       static_cast<uint32_t>(format.m_nBitsPerSample), owned->m_Data.data())
               ? 0
               : 1;
}

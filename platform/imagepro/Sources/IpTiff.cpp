/*
 * Writes pixel buffers as TIFF files through KvWriteTiff, and maps a host image's type onto
 * samples and bits per sample before writing it. IpWriteTiff writes to a side file and renames it
 * onto the requested path only after the writer succeeds. IpSaveImageTiff looks the handle up with
 * IpImgDescribe, picks the sample layout, and hands the description's size and pixels to
 * IpWriteTiff. Both functions return false on failure and, when the optional error pointer is
 * given, fill it with a reason.
 */
#include "IpTiff.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "IpImage.h"
#include "KvTiffFile.h"

bool IpWriteTiff(const std::string& path, uint32_t width, uint32_t height, uint32_t samples,
                 uint32_t bits, const void* data, std::string* error) {
    KvTiffImage image;
    image.m_nWidth = width;
    image.m_nHeight = height;
    // Samples and bits are narrowed to 16 bits; IpSaveImageTiff passes only 1 or 3 samples and 8
    // or 16 bits, which fit.
    image.m_nSamplesPerPixel = static_cast<uint16_t>(samples);
    image.m_nBitsPerSample = static_cast<uint16_t>(bits);
    // Written beside its name and renamed once complete, so that the name
    // never stands for half a file, even when the host dies while writing.
    const std::string partial = path + ".part-" + std::to_string(getpid());
    std::string why;
    KvResult result = KvWriteTiff(partial, image, data, why);
    // The rename runs only after the writer succeeded; a failed rename removes the partial file
    // and becomes CANNOT_CREATE carrying the system's reason.
    if (result == KvCode::OK && std::rename(partial.c_str(), path.c_str()) != 0) {
        why = "cannot rename " + partial + " to " + path + ": " + std::strerror(errno);
        std::remove(partial.c_str());
        result = KvCode::CANNOT_CREATE;
    }
    // The writer's own message is preferred; only when it left none is the status code turned into
    // text.
    if (result != KvCode::OK && error) {
        *error = why.empty() ? TessaryStatusMessage(result) : why;
    }
    return result == KvCode::OK;
}

bool IpSaveImageTiff(int32_t image, const std::string& path, std::string* error) {
    IpImageDescription description;
    if (!IpImgDescribe(image, description)) {
        if (error) {
            *error = "no image " + std::to_string(image);
        }
        return false;
    }
    // The defaults, one 8-bit sample, are the GRAY8 layout, so that case needs no change.
    uint32_t samples = 1;
    uint32_t bits = 8;
    switch (description.m_nType) {
        case IpImageType::GRAY8:
            break;
        case IpImageType::RGB24:
            samples = 3;
            break;
        // GRAY12 shares the 16-bit sample layout with GRAY16.
        case IpImageType::GRAY12:
        case IpImageType::GRAY16:
            bits = 16;
            break;
        // Any other type is refused before a file is touched.
        default:
            if (error) {
                *error = "images of type " + std::to_string(description.m_nType) +
                         " are not kept as TIFF files";
            }
            return false;
    }
    return IpWriteTiff(path, static_cast<uint32_t>(description.m_nWidth),
                       static_cast<uint32_t>(description.m_nHeight), samples, bits,
                       description.m_pData, error);
}

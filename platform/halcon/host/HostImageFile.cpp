/*
 * Turns the images of one grab into a TIFF file through KvWriteTiff, and into a one-line summary
 * for the script output. One image of 1- or 2-byte samples becomes a grey file. Three byte images
 * of equal size become an RGB file, with their separate planes first interleaved into a temporary
 * buffer. Every refusal returns H_ERR_HOST_FILE with a reason in detail.
 */
#include "HostImageFile.h"

#include <sstream>
#include <vector>

#include "HHostProgram.h"
#include "HHostServices.h"
#include "KvTiffFile.h"

namespace {

const char* KindName(int32_t kind) {
    switch (kind) {
        case HIMAGE_BYTE:
            return "byte";
        case HIMAGE_UINT2:
            return "uint2";
        case HIMAGE_INT4:
            return "int4";
        default:
            return "unknown";
    }
}

}  // namespace

// Only the first image is described. A count of 0 gives "0 images " and reads no image at all.
std::string HostDescribeImages(const Himage* images, int32_t count) {
    std::ostringstream text;
    text << count << (count == 1 ? " image " : " images ");
    if (count > 0) {
        const Himage& first = images[0];
        text << KindName(first.m_nKind) << " " << first.m_nWidth << " x " << first.m_nHeight;
        if (first.m_nSignificantBits != 0) {
            text << " (" << first.m_nSignificantBits << " significant bits)";
        }
        text << (first.m_bOwned ? ", copied" : ", volatile");
    }
    return text.str();
}

HError HostSaveImages(const Himage* images, int32_t count, const std::string& path,
                      std::string& detail) {
    if (count != 1 && count != 3) {
        detail = std::to_string(count) + " images make no TIFF file";
        return H_ERR_HOST_FILE;
    }
    const Himage& first = images[0];
    // Each image after the first must be a byte image with the first one's width and height. The
    // first image's own kind is checked below through its sample size.
    for (int32_t i = 1; i < count; ++i) {
        if (images[i].m_nKind != HIMAGE_BYTE || images[i].m_nWidth != first.m_nWidth ||
            images[i].m_nHeight != first.m_nHeight) {
            detail = "the colour planes differ in kind or size";
            return H_ERR_HOST_FILE;
        }
    }
    const int32_t sample = HImageSampleSize(first.m_nKind);
    // Accepted are one byte or uint2 image, or three byte images. int4 images (sample size 4),
    // unknown kinds (sample size 0) and an image without pixels are refused.
    if ((sample != 1 && sample != 2) || (count == 3 && sample != 1) || !first.m_pData) {
        detail = std::string(KindName(first.m_nKind)) + " images are not written as TIFF";
        return H_ERR_HOST_FILE;
    }
    KvTiffImage image;
    image.m_nWidth = static_cast<uint32_t>(first.m_nWidth);
    image.m_nHeight = static_cast<uint32_t>(first.m_nHeight);
    image.m_nSamplesPerPixel = static_cast<uint16_t>(count);
    // Bits per sample come from the byte count: 1 gives 8 and 2 gives 16.
    image.m_nBitsPerSample = static_cast<uint16_t>(8 * sample);
    const void* data = first.m_pData;
    std::vector<uint8_t> rgb;
    if (count == 3) {
        // The planes one after another become the file's interleaved pixels.
        const size_t pixels = size_t(first.m_nWidth) * size_t(first.m_nHeight);
        rgb.resize(pixels * 3);
        for (int32_t c = 0; c < 3; ++c) {
            const auto* plane = static_cast<const uint8_t*>(images[c].m_pData);
            for (size_t i = 0; i < pixels; ++i) {
                // Pixel i of plane c lands at 3 * i + c. For example, pixel 2 of the second plane
                // goes to byte 7, so each pixel's three samples sit together in plane order.
                rgb[3 * i + size_t(c)] = plane[i];
            }
        }
        data = rgb.data();
    }
    if (KvWriteTiff(path, image, data, detail) != 0) {
        // The writer's own reason is kept, with the path put in front of it.
        detail = path + ": " + detail;
        return H_ERR_HOST_FILE;
    }
    return H_OK;
}

#include "KvTiffFile.h"

#include <tiffio.h>

#include <sys/stat.h>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Collects what libtiff says about one file: the last error for the caller's
// message, everything for the caller's handler.
struct MessageSink {
    const KvTiffMessageHandler* m_pHandler;
    std::string m_sLastError;

    static int Receive(TIFF*, void* user, const char* module, const char* format, va_list args,
                       bool isError) {
        auto* sink = static_cast<MessageSink*>(user);
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        std::string message = module && *module ? std::string(module) + ": " + text : text;
        if (isError) {
            sink->m_sLastError = message;
        }
        if (sink->m_pHandler && *sink->m_pHandler) {
            (*sink->m_pHandler)(isError, message);
        }
        return 1;  // handled: libtiff prints nothing of its own
    }
    static int Error(TIFF* tif, void* user, const char* module, const char* format, va_list args) {
        return Receive(tif, user, module, format, args, true);
    }
    static int Warning(TIFF* tif, void* user, const char* module, const char* format,
                       va_list args) {
        return Receive(tif, user, module, format, args, false);
    }
};

struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

TiffHandle Open(const std::string& path, const char* mode, MessageSink& sink) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, &MessageSink::Error, &sink);
    TIFFOpenOptionsSetWarningHandlerExtR(options, &MessageSink::Warning, &sink);
    TiffHandle tif(TIFFOpenExt(path.c_str(), mode, options));
    TIFFOpenOptionsFree(options);
    return tif;
}

bool TakenShape(const KvTiffImage& image) {
    return image.m_nWidth > 0 && image.m_nHeight > 0 &&
           (image.m_nSamplesPerPixel == 1 || image.m_nSamplesPerPixel == 3) &&
           (image.m_nBitsPerSample == 8 || image.m_nBitsPerSample == 16);
}

}  // namespace

KvResult KvWriteTiff(const std::string& path, const KvTiffImage& image, const void* data,
                     std::string& error, const KvTiffMessageHandler& messages) {
    if (!TakenShape(image) || data == nullptr) {
        error = "A TIFF file takes 8- or 16-bit grey or RGB images of at least one pixel";
        return KvCode::INVALID_ARGUMENT;
    }
    MessageSink sink{&messages, {}};
    TiffHandle tif = Open(path, "w", sink);
    if (!tif) {
        error =
            "Cannot create " + path + (sink.m_sLastError.empty() ? "" : ": " + sink.m_sLastError);
        return KvCode::CANNOT_CREATE;
    }
    const size_t rowBytes = image.RowBytes();
    const size_t stride = image.m_nStride ? image.m_nStride : rowBytes;
    TIFFSetField(tif.get(), TIFFTAG_IMAGEWIDTH, image.m_nWidth);
    TIFFSetField(tif.get(), TIFFTAG_IMAGELENGTH, image.m_nHeight);
    TIFFSetField(tif.get(), TIFFTAG_SAMPLESPERPIXEL, image.m_nSamplesPerPixel);
    TIFFSetField(tif.get(), TIFFTAG_BITSPERSAMPLE, image.m_nBitsPerSample);
    TIFFSetField(tif.get(), TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif.get(), TIFFTAG_PHOTOMETRIC,
                 image.m_nSamplesPerPixel == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif.get(), TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif.get(), TIFFTAG_ROWSPERSTRIP, 1);
    // libtiff takes a non-const row; it does not write into it.
    std::vector<uint8_t> row(rowBytes);
    bool written = true;
    for (uint32_t y = 0; y < image.m_nHeight && written; ++y) {
        std::memcpy(row.data(), static_cast<const uint8_t*>(data) + y * stride, rowBytes);
        written = TIFFWriteScanline(tif.get(), row.data(), y, 0) == 1;
    }
    // Closing flushes the directory: a full disk can still fail here.
    written = written && TIFFFlush(tif.get()) == 1;
    tif.reset();
    if (!written) {
        std::remove(path.c_str());
        error =
            "Cannot write " + path + (sink.m_sLastError.empty() ? "" : ": " + sink.m_sLastError);
        return KvCode::CANNOT_OPEN;
    }
    return KvCode::OK;
}

KvResult KvReadTiff(const std::string& path, KvTiffImage& image, std::vector<uint8_t>& data,
                    std::string& error, const KvTiffMessageHandler& messages) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        error = "Cannot find " + path;
        return KvCode::NOT_FOUND;
    }
    MessageSink sink{&messages, {}};
    TiffHandle tif = Open(path, "r", sink);
    if (!tif) {
        error = "Cannot read " + path + (sink.m_sLastError.empty() ? "" : ": " + sink.m_sLastError);
        return KvCode::WRONG_TYPE;
    }
    KvTiffImage read;
    uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &read.m_nWidth);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &read.m_nHeight);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &read.m_nSamplesPerPixel);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &read.m_nBitsPerSample);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_PLANARCONFIG, &planar);
    if (!TakenShape(read) || planar != PLANARCONFIG_CONTIG ||
        static_cast<size_t>(TIFFScanlineSize64(tif.get())) != read.RowBytes()) {
        error = path + " is not an 8- or 16-bit grey or RGB image";
        return KvCode::WRONG_TYPE;
    }
    std::vector<uint8_t> pixels(read.RowBytes() * read.m_nHeight);
    for (uint32_t y = 0; y < read.m_nHeight; ++y) {
        if (TIFFReadScanline(tif.get(), pixels.data() + y * read.RowBytes(), y, 0) != 1) {
            error = "Cannot read row " + std::to_string(y) + " of " + path +
                    (sink.m_sLastError.empty() ? "" : ": " + sink.m_sLastError);
            return KvCode::WRONG_TYPE;
        }
    }
    image = read;
    data = std::move(pixels);
    return KvCode::OK;
}

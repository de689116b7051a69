/*
 * Writes 8- or 16-bit grey or RGB images to TIFF files or to memory, and reads them back, through
 * a libtiff obtained at run time from LoadTiffLibrary. Each entry point checks the image shape and
 * opens a TIFF handle whose error and warning callbacks feed a per-call MessageSink. It then
 * either writes tags and one-row strips through WriteImage, or reads scanlines into a packed
 * buffer. The sink keeps the last error to append to the returned message and forwards every
 * message to the caller's handler. KvEncodeTiff replaces the disk file with MemoryFile, whose
 * callbacks grow the caller's vector as libtiff writes and seeks.
 */
#include "KvTiffFile.h"

#include "TiffLibrary.h"

#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Collects what libtiff says about one file: the last error for the caller's
// message, everything for the caller's handler.
struct MessageSink {
    // May point at an empty handler; Receive then only records errors.
    const KvTiffMessageHandler* m_pHandler;
    // Each new error overwrites it, so only the newest error reaches the caller's message.
    std::string m_sLastError;

    // libtiff hands over its own printf format with the arguments.
    __attribute__((format(printf, 4, 0))) static int Receive(TIFF*, void* user, const char* module,
                                                             const char* format, va_list args,
                                                             bool isError) {
        auto* sink = static_cast<MessageSink*>(user);
        char text[512];
        // vsnprintf cuts longer messages to 511 characters.
        std::vsnprintf(text, sizeof text, format, args);
        // When libtiff gives a non-empty module name, it is put in front of the text, followed by
        // a colon.
        std::string message = module && *module ? std::string(module) + ": " + text : text;
        if (isError) {
            sink->m_sLastError = message;
        }
        if (sink->m_pHandler && *sink->m_pHandler) {
            (*sink->m_pHandler)(isError, message);
        }
        return 1;  // handled: libtiff prints nothing of its own
    }
    __attribute__((format(printf, 4, 0))) static int Error(TIFF* tif, void* user,
                                                           const char* module, const char* format,
                                                           va_list args) {
        return Receive(tif, user, module, format, args, true);
    }
    __attribute__((format(printf, 4, 0))) static int Warning(TIFF* tif, void* user,
                                                             const char* module, const char* format,
                                                             va_list args) {
        return Receive(tif, user, module, format, args, false);
    }
};

struct TiffCloser {
    // Holds the close function of the loaded library, so the handle closes through the same
    // libtiff that opened it.
    decltype(&::TIFFClose) m_pClose;
    void operator()(TIFF* tif) const { m_pClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// Opens with libtiff's messages going to the sink: `open` gets the options.
template <typename OpenWith>
TiffHandle OpenReporting(const TiffLibrary& lib, MessageSink& sink, OpenWith open) {
    TIFFOpenOptions* options = lib.TIFFOpenOptionsAlloc();
    // The sink's address is the user pointer for both callbacks, so the sink has to outlive the
    // handle: libtiff can report while writing and while closing.
    lib.TIFFOpenOptionsSetErrorHandlerExtR(options, &MessageSink::Error, &sink);
    lib.TIFFOpenOptionsSetWarningHandlerExtR(options, &MessageSink::Warning, &sink);
    TiffHandle tif(open(options), TiffCloser{lib.TIFFClose});
    lib.TIFFOpenOptionsFree(options);
    return tif;
}

TiffHandle Open(const TiffLibrary& lib, const std::string& path, const char* mode,
                MessageSink& sink) {
    return OpenReporting(lib, sink, [&](TIFFOpenOptions* options) {
        return lib.TIFFOpenExt(path.c_str(), mode, options);
    });
}

// A file in memory for libtiff to write: it seeks back to fill in offsets,
// so the whole file is built here and goes to the disk in one piece.
struct MemoryFile {
    // The caller's vector, read and written in place; it must outlive the TIFF handle.
    std::vector<uint8_t>& m_Bytes;
    size_t m_nPosition = 0;

    static tmsize_t Read(thandle_t handle, void* data, tmsize_t size) {
        auto* file = static_cast<MemoryFile*>(handle);
        // Copies at most what lies between the position and the end; a position past the end reads
        // 0 bytes.
        const size_t count =
            std::min(static_cast<size_t>(size),
                     file->m_Bytes.size() - std::min(file->m_nPosition, file->m_Bytes.size()));
        std::memcpy(data, file->m_Bytes.data() + file->m_nPosition, count);
        file->m_nPosition += count;
        return static_cast<tmsize_t>(count);
    }
    static tmsize_t Write(thandle_t handle, void* data, tmsize_t size) {
        auto* file = static_cast<MemoryFile*>(handle);
        const size_t end = file->m_nPosition + static_cast<size_t>(size);
        try {
            if (end > file->m_Bytes.size()) {
                // A write past the end grows the vector; resize zero-fills any gap left by an
                // earlier seek beyond the end.
                file->m_Bytes.resize(end);
            }
        } catch (const std::bad_alloc&) {
            // Reported to libtiff as a failed write, so the exception never crosses libtiff's C
            // frames.
            return -1;
        }
        std::memcpy(file->m_Bytes.data() + file->m_nPosition, data, static_cast<size_t>(size));
        file->m_nPosition = end;
        return size;
    }
    static toff_t Seek(thandle_t handle, toff_t offset, int whence) {
        auto* file = static_cast<MemoryFile*>(handle);
        // SEEK_SET and any other whence count from 0. The position is not checked against the
        // size; the next write grows the vector up to it.
        const toff_t base = whence == SEEK_CUR   ? file->m_nPosition
                            : whence == SEEK_END ? file->m_Bytes.size()
                                                 : 0;
        file->m_nPosition = static_cast<size_t>(base + offset);
        return file->m_nPosition;
    }
    static int Close(thandle_t) { return 0; }
    static toff_t Size(thandle_t handle) {
        return static_cast<MemoryFile*>(handle)->m_Bytes.size();
    }
    // Returning 0 gives libtiff no mapping, so it reads through Read.
    static int Map(thandle_t, void**, toff_t*) { return 0; }
    static void Unmap(thandle_t, void*, toff_t) {}
};

bool TakenShape(const KvTiffImage& image) {
    // The only shapes written or accepted: at least one pixel, 1 or 3 samples, and 8 or 16 bits
    // per sample.
    return image.m_nWidth > 0 && image.m_nHeight > 0 &&
           (image.m_nSamplesPerPixel == 1 || image.m_nSamplesPerPixel == 3) &&
           (image.m_nBitsPerSample == 8 || image.m_nBitsPerSample == 16);
}

}  // namespace

namespace {

// Tags and rows of one image into an open file; false when a write failed.
bool WriteImage(const TiffLibrary& lib, TIFF* tif, const KvTiffImage& image, const void* data) {
    const size_t rowBytes = image.RowBytes();
    // A stride of 0 means the caller's rows lie back to back.
    const size_t stride = image.m_nStride ? image.m_nStride : rowBytes;
    lib.TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, image.m_nWidth);
    lib.TIFFSetField(tif, TIFFTAG_IMAGELENGTH, image.m_nHeight);
    lib.TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, image.m_nSamplesPerPixel);
    lib.TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, image.m_nBitsPerSample);
    lib.TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    lib.TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    lib.TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                     image.m_nSamplesPerPixel == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    lib.TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    // One uncompressed row per strip, so the rows can be written one by one in order.
    lib.TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1);
    // libtiff takes a non-const row; it does not write into it.
    std::vector<uint8_t> row(rowBytes);
    bool written = true;
    // Stops at the first row libtiff refuses; the later rows are not tried.
    for (uint32_t y = 0; y < image.m_nHeight && written; ++y) {
        // y * stride is computed in size_t because stride is a size_t.
        std::memcpy(row.data(), static_cast<const uint8_t*>(data) + y * stride, rowBytes);
        written = lib.TIFFWriteScanline(tif, row.data(), y, 0) == 1;
    }
    // Flushing writes the directory: a full disk can still fail here.
    return written && lib.TIFFFlush(tif) == 1;
}

std::string WithReason(std::string text, const MessageSink& sink) {
    // Adds libtiff's last error, if there is one, after a colon.
    return sink.m_sLastError.empty() ? text : text + ": " + sink.m_sLastError;
}

const char* const SHAPE_REFUSED =
    "A TIFF file takes 8- or 16-bit grey or RGB images of at least one pixel";

}  // namespace

KvResult KvWriteTiff(const std::string& path, const KvTiffImage& image, const void* data,
                     std::string& error, const KvTiffMessageHandler& messages) {
    // A null data pointer is refused with the same message as a bad shape.
    if (!TakenShape(image) || data == nullptr) {
        error = SHAPE_REFUSED;
        return KvCode::INVALID_ARGUMENT;
    }
    const TiffLibrary* lib = LoadTiffLibrary(error);
    if (!lib) {
        return KvCode::NOT_SUPPORTED;
    }
    MessageSink sink{&messages, {}};
    // Mode "w" creates the file, or truncates an existing one.
    TiffHandle tif = Open(*lib, path, "w", sink);
    if (!tif) {
        error = WithReason("Cannot create " + path, sink);
        return KvCode::CANNOT_CREATE;
    }
    const bool written = WriteImage(*lib, tif.get(), image, data);
    // Closed before the removal below, so the file is no longer open when it is deleted.
    tif.reset();
    if (!written) {
        // The partly written file is deleted, so a failed write leaves nothing at path.
        std::remove(path.c_str());
        error = WithReason("Cannot write " + path, sink);
        return KvCode::CANNOT_OPEN;
    }
    return KvCode::OK;
}

KvResult KvEncodeTiff(const KvTiffImage& image, const void* data, std::vector<uint8_t>& file,
                      std::string& error, const KvTiffMessageHandler& messages) {
    if (!TakenShape(image) || data == nullptr) {
        error = SHAPE_REFUSED;
        return KvCode::INVALID_ARGUMENT;
    }
    // Emptied first, so every failure below leaves file empty.
    file.clear();
    const TiffLibrary* lib = LoadTiffLibrary(error);
    if (!lib) {
        return KvCode::NOT_SUPPORTED;
    }
    MessageSink sink{&messages, {}};
    MemoryFile memory{file};
    bool written = false;
    try {
        // The rows, their offsets and the directory: room for all at once.
        file.reserve(image.RowBytes() * image.m_nHeight + size_t{16} * image.m_nHeight + 4096);
        TiffHandle tif = OpenReporting(*lib, sink, [&](TIFFOpenOptions* options) {
            // "frame" is only the name libtiff is given for this in-memory file.
            return lib->TIFFClientOpenExt("frame", "w", &memory, &MemoryFile::Read,
                                          &MemoryFile::Write, &MemoryFile::Seek, &MemoryFile::Close,
                                          &MemoryFile::Size, &MemoryFile::Map, &MemoryFile::Unmap,
                                          options);
        });
        // The handle is closed when the try block ends, while memory and sink are still alive.
        written = tif && WriteImage(*lib, tif.get(), image, data);
    } catch (const std::bad_alloc&) {
        // Catches a bad_alloc from the reserve or from opening; MemoryFile::Write reports its own
        // bad_alloc as a failed write instead.
        sink.m_sLastError = "not enough memory";
    }
    if (!written) {
        file.clear();
        error = WithReason("Cannot make the TIFF image", sink);
        // Every failure, including a handle that did not open, is reported as NO_MEMORY.
        return KvCode::NO_MEMORY;
    }
    return KvCode::OK;
}

KvResult KvReadTiff(const std::string& path, KvTiffImage& image, std::vector<uint8_t>& data,
                    std::string& error, const KvTiffMessageHandler& messages) {
    struct stat info {};
    // Tells a missing file (NOT_FOUND) apart from one libtiff cannot open (WRONG_TYPE).
    if (stat(path.c_str(), &info) != 0) {
        error = "Cannot find " + path;
        return KvCode::NOT_FOUND;
    }
    const TiffLibrary* lib = LoadTiffLibrary(error);
    if (!lib) {
        return KvCode::NOT_SUPPORTED;
    }
    MessageSink sink{&messages, {}};
    // Only the directory libtiff opens on is read; no further directory is visited.
    TiffHandle tif = Open(*lib, path, "r", sink);
    if (!tif) {
        error = "Cannot read " + path + (sink.m_sLastError.empty() ? "" : ": " + sink.m_sLastError);
        return KvCode::WRONG_TYPE;
    }
    KvTiffImage read;
    uint16_t planar = PLANARCONFIG_CONTIG;
    // Width and height have no default, so missing tags leave read's own values for TakenShape to
    // judge.
    lib->TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &read.m_nWidth);
    lib->TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &read.m_nHeight);
    lib->TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &read.m_nSamplesPerPixel);
    lib->TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &read.m_nBitsPerSample);
    // Planar files are refused, since each scanline is taken as interleaved samples.
    lib->TIFFGetFieldDefaulted(tif.get(), TIFFTAG_PLANARCONFIG, &planar);
    if (!TakenShape(read) || planar != PLANARCONFIG_CONTIG ||
        static_cast<size_t>(lib->TIFFScanlineSize64(tif.get())) != read.RowBytes()) {
        error = path + " is not an 8- or 16-bit grey or RGB image";
        return KvCode::WRONG_TYPE;
    }
    // Rows are packed back to back, with no stride.
    std::vector<uint8_t> pixels(read.RowBytes() * read.m_nHeight);
    for (uint32_t y = 0; y < read.m_nHeight; ++y) {
        if (lib->TIFFReadScanline(tif.get(), pixels.data() + y * read.RowBytes(), y, 0) != 1) {
            error = "Cannot read row " + std::to_string(y) + " of " + path +
                    (sink.m_sLastError.empty() ? "" : ": " + sink.m_sLastError);
            return KvCode::WRONG_TYPE;
        }
    }
    // image and data change only here, so every failure leaves the caller's values as they were.
    image = read;
    data = std::move(pixels);
    return KvCode::OK;
}

#pragma once
// TIFF files of whole frames: 8- or 16-bit grey and 8- or 16-bit RGB, one
// strip per row, uncompressed. Every part of the suite that writes a frame as
// TIFF (frame saving, the imaging hosts' test programs, time-lapse series)
// goes through here, so each file is written the same way and libtiff's own
// complaints reach the caller instead of standard error.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "KvResultCodes.h"

struct KvTiffImage {
    uint32_t m_nWidth = 0;
    uint32_t m_nHeight = 0;
    uint16_t m_nSamplesPerPixel = 1;  // 1 grey, 3 RGB (interleaved)
    uint16_t m_nBitsPerSample = 8;    // 8 or 16; 16-bit samples in host byte order
    size_t m_nStride = 0;             // bytes from one row to the next, 0 = packed rows

    size_t RowBytes() const {
        return size_t(m_nWidth) * m_nSamplesPerPixel * (m_nBitsPerSample / 8);
    }
};

// libtiff is loaded on the first file: on a machine without it each call
// below returns KvCode::NOT_SUPPORTED, with `error` saying that TIFF files
// cannot be read or written there and why.
//
// What libtiff says while a file is read or written: a warning does not stop
// the file, an error does (its text also comes back in `error`).
using KvTiffMessageHandler = std::function<void(bool isError, const std::string& text)>;

// Writes the frame; 0, or KvCode::INVALID_ARGUMENT for a shape the writer
// does not take, KvCode::CANNOT_CREATE when the file cannot be created, and
// KvCode::CANNOT_OPEN for a write that failed part way (the file is removed,
// so no cut image is left behind).
KvResult KvWriteTiff(const std::string& path, const KvTiffImage& image, const void* data,
                     std::string& error, const KvTiffMessageHandler& messages = {});

// Builds the same file in memory (`file` gets its bytes), for a caller that
// writes it out its own way: in one piece, past the page cache. 0, or
// KvCode::INVALID_ARGUMENT as above and KvCode::NO_MEMORY when it cannot be
// built.
KvResult KvEncodeTiff(const KvTiffImage& image, const void* data, std::vector<uint8_t>& file,
                      std::string& error, const KvTiffMessageHandler& messages = {});

// Reads a file of one of the shapes above (any strip layout or compression
// libtiff reads); rows come back packed. KvCode::NOT_FOUND for a missing file,
// a file libtiff refuses, or of another shape, KvCode::WRONG_TYPE.
KvResult KvReadTiff(const std::string& path, KvTiffImage& image, std::vector<uint8_t>& data,
                    std::string& error, const KvTiffMessageHandler& messages = {});

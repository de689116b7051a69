#pragma once
// libtiff, loaded the first time a TIFF file is read or written. It brings the
// JPEG, WebP, JBIG, LERC, zstd, LZMA and deflate libraries with it: linked,
// every program that loads this library (kvtool's short commands among them)
// would map all of them at start-up.

#include <tiffio.h>

#include <string>

// Every libtiff function the TIFF files call.
#define KV_TIFF_FUNCTIONS(X)                \
    X(TIFFOpenOptionsAlloc)                 \
    X(TIFFOpenOptionsFree)                  \
    X(TIFFOpenOptionsSetErrorHandlerExtR)   \
    X(TIFFOpenOptionsSetWarningHandlerExtR) \
    X(TIFFOpenExt)                          \
    X(TIFFClientOpenExt)                    \
    X(TIFFClose)                            \
    X(TIFFFlush)                            \
    X(TIFFSetField)                         \
    X(TIFFGetField)                         \
    X(TIFFGetFieldDefaulted)                \
    X(TIFFScanlineSize64)                   \
    X(TIFFWriteScanline)                    \
    X(TIFFReadScanline)

struct TiffLibrary {
#define KV_TIFF_MEMBER(name) decltype(&::name) name = nullptr;
    KV_TIFF_FUNCTIONS(KV_TIFF_MEMBER)
#undef KV_TIFF_MEMBER
};

// The library, loaded once; null with the reason ("TIFF files cannot be read
// or written on this machine: ...") when this machine has no usable libtiff.
const TiffLibrary* LoadTiffLibrary(std::string& problem);

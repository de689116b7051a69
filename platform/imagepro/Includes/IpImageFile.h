#pragma once
// The host's file library as drivers use it to write image files line by
// line: open a file with a format description, write its lines from top to
// bottom, close it. The file appears under its name only once the last line
// is written and it is closed; until then nothing of it is visible, so a
// series of files never holds a half-written one.

#include <cstdint>

// The format module that writes TIFF files.
inline constexpr const char* IP_TIFF_MODULE = "IFFTIF32.DLL";

struct IpFileFormat {
    char m_sModule[32] = {};  // the format module, IP_TIFF_MODULE
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    int32_t m_nSamplesPerPixel = 0;  // 1 grey, 3 colour (red, green, blue)
    int32_t m_nBitsPerSample = 0;    // 8 or 16 (16-bit words in the machine's order)
    int32_t m_nPages = 0;            // images in the file; 1
};

struct IpFile;

extern "C" {
// 0 and an open file; non-zero when the format is not one the library
// writes (unknown module, size, samples or bits, pages other than 1).
int32_t IpFileOpenWrite(const char* path, const IpFileFormat* format, IpFile** file);
// Writes the next line (width x samples x bits / 8 bytes); non-zero past the
// last line.
int32_t IpFileWriteLine(IpFile* file, const void* line);
// Writes the file out and frees the handle; non-zero when a line is missing
// or the file cannot be written (nothing is left behind then).
int32_t IpFileClose(IpFile* file);
}

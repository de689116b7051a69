#pragma once
// TIFF files of the host: what its file library writes for drivers, and how
// the host program keeps the images it receives.

#include <cstdint>
#include <string>

// Writes height rows of width pixels (samples of bits each, 16-bit words in
// the machine's order) as one TIFF image; the file appears under its name
// only once it is complete. False, with the reason in error when given, on failure.
bool IpWriteTiff(const std::string& path, uint32_t width, uint32_t height, uint32_t samples,
                 uint32_t bits, const void* data, std::string* error = nullptr);

// Writes a host image (IpImage.h) as a TIFF file: GRAY8 as 8-bit grey, RGB24
// as 8-bit colour, GRAY12 and GRAY16 as 16-bit grey. Sums (SUM32) are working
// images of drivers and are not kept.
bool IpSaveImageTiff(int32_t image, const std::string& path, std::string* error = nullptr);

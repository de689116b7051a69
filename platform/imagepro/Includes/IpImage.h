#pragma once
// The host's image objects, as its image library offers them to drivers:
// images are numbered handles; a driver creates or is given one, opens its
// data, writes lines through the addresses the library gives, closes the
// data and marks the image changed so that the host redraws it.
//
// Every image keeps its lines without padding, one sample type per image:
//   GRAY8  (1)  8 bits per pixel
//   RGB24  (3)  three bytes per pixel, red first
//   GRAY12 (4)  one 16-bit word per pixel (10- and 12-bit data, and 8-bit sums)
//   SUM32  (5)  one 32-bit word per pixel (sums of deeper data)
//   GRAY16 (6)  one 16-bit word per pixel
// Words are in the machine's byte order.

#include <cstddef>
#include <cstdint>

namespace IpImageType {
inline constexpr int32_t GRAY8 = 1;
inline constexpr int32_t RGB24 = 3;
inline constexpr int32_t GRAY12 = 4;
inline constexpr int32_t SUM32 = 5;
inline constexpr int32_t GRAY16 = 6;

// Bytes of one pixel of the type; 0 for a type the library does not know.
size_t BytesPerPixel(int32_t type);
// The type that holds pixels of a bit depth: 10 and 12 bits GRAY12, 16 bits
// GRAY16, 24 bits RGB24, others GRAY8.
int32_t ForBitDepth(int32_t bits);
}  // namespace IpImageType

// Codes of IpImgInfo.
namespace IpImageInfo {
inline constexpr int32_t SIZE = 17;     // answers width | height << 16
inline constexpr int32_t TYPE = 18;     // answers the image type
inline constexpr int32_t CHANGED = 24;  // value 1 marks the image changed
}  // namespace IpImageInfo

// How IpImgOpenData opens the data.
namespace IpImageAccessMode {
inline constexpr int32_t READ = 1;
inline constexpr int32_t READ_WRITE = 2;
}  // namespace IpImageAccessMode

// An open access to an image's data; 0 is none.
using IpImageAccess = intptr_t;

extern "C" {
// Creates an image of width x height pixels (1 to 32767 each) of the type;
// flags must be 0. The handle, or a negative value when it cannot be made
// (bad arguments, or the image memory the host allows is used up).
int32_t IpImgCreate(int32_t width, int32_t height, int32_t type, int32_t flags);
// Frees an image; 0, or -1 for a handle that is not an image.
int32_t IpImgFree(int32_t image);
// Opens the data; 0 when the handle is not an image or the mode unknown.
IpImageAccess IpImgOpenData(int32_t image, int32_t mode, int32_t flags);
// Closes an access; 0, or -1 when it is not open.
int32_t IpImgCloseData(IpImageAccess access);
// Reads or sets information: SIZE answers width | height << 16, TYPE the
// image type, CHANGED with value 1 marks the image changed and answers 0. -1 for a handle that is
// not an image or an unknown code.
int32_t IpImgInfo(int32_t image, int32_t code, int32_t value);
// The first byte of a line of an open image; null past the last line or for
// an access that is not open.
void* IpImgLineAddress(IpImageAccess access, int32_t line);
}

// ---- for the host program itself, not part of what drivers call ----------

struct IpImageDescription {
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    int32_t m_nType = 0;
    bool m_bChanged = false;
    const uint8_t* m_pData = nullptr;  // lines one after another, no padding
};

// False for a handle that is not an image.
bool IpImgDescribe(int32_t image, IpImageDescription& description);
// The bytes of image memory the host allows in all (0: no limit).
void IpImgSetMemoryLimit(size_t bytes);
// The number of images that exist.
size_t IpImgCount();

#pragma once
// How a frame becomes a TIFF image. Colour frames become 8-bit RGB, or
// 16-bit RGB when the samples have 10 or 12 bits, converted the way the
// display converts them (mosaics interpolated). Grey frames keep their
// samples: 8 bits as they are, deeper ones in 16-bit words, unpacked, with
// the zero padding the user chose: on the right ("normalized", the sample in
// the top bits of its word) or on the left (the sample in the low bits).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "KvFrameFormat.h"
#include "KvResultCodes.h"
#include "KvTiffFile.h"

//
// `samples` is set to the image's samples: the frame itself where it is
// written as it is (8-bit grey, and deeper grey that comes in 16-bit words
// with the padding chosen), so such a frame is not copied; otherwise `pixels`,
// which then holds them. Null on an error.
KvResult KvPrepareTiffFrame(const KvFrameFormat& format, const void* data, size_t size,
                            bool rightPad, KvTiffImage& image, std::vector<uint8_t>& pixels,
                            const uint8_t*& samples, std::string& error);

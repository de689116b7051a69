#pragma once
// OpenCV's colour conversion, in a module of its own (libKvImgOpenCv.so beside
// this library) loaded the first time a conversion can use it. OpenCV brings
// its linear-algebra, threading and X libraries with it: linked, every
// program that converts no pixels at all would load them at start-up.

#include <cstddef>
#include <cstdint>

struct KvCvtColorJob {
    const uint8_t* source;
    size_t sourceStride;
    int sourceType;  // CV_8UC1, CV_8UC3 ...
    uint8_t* destination;
    size_t destinationStride;
    int destinationChannels;
    int width;
    int height;
    int code;  // a cv::COLOR_ code
};

// The module's one entry: converts in place of the destination, false when
// OpenCV would have written elsewhere.
using KvCvtColorFunction = bool(const KvCvtColorJob* job);
inline constexpr const char* KV_CVT_COLOR_ENTRY = "KvImgCvtColor";
inline constexpr const char* KV_OPENCV_MODULE = "libKvImgOpenCv.so";

namespace KvImgDetail {

// The module's entry, or null when the module is not there (our own kernels
// then do every conversion).
KvCvtColorFunction* OpenCvColour();

}  // namespace KvImgDetail

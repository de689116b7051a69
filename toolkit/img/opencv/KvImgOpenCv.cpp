// libKvImgOpenCv.so: the one call into OpenCV, loaded by KvImgLib on first use.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "OpenCvColour.h"

extern "C" __attribute__((visibility("default"))) bool KvImgCvtColor(const KvCvtColorJob* job) {
    const cv::Mat in(job->height, job->width, job->sourceType, const_cast<uint8_t*>(job->source),
                     job->sourceStride);
    cv::Mat out(job->height, job->width, CV_8UC(job->destinationChannels), job->destination,
                job->destinationStride);
    const uint8_t* before = out.data;
    cv::cvtColor(in, out, job->code);
    // cvtColor writes in place when the destination has the right shape; a
    // reallocation would mean our frame was not written.
    return out.data == before;
}

#pragma once
// What both decoder cameras share with the capture module beside the chip:
// the pixel types they announce, the rest of their limits, the pixel type
// they start with, and the frame format each update hands to the module.

#include <cstdint>

#include "KvCameraInterface.h"

// The TVP5145 camera's twelve types, in its order.
void KvAddTvpPixelTypes(KvCameraLimits& limits);
// The SAA711x camera's types: grayscale 8 always; without the progressive
// converter grayscale 10 and YUV 8 too, and on family 8 the deep types.
void KvAddSaaPixelTypes(KvCameraLimits& limits, bool family8, bool progressive);
// The fields beside the pixel types: frames up to 768 x 576, free running,
// no console, no trigger, no recording.
void KvFillDecoderLimits(KvCameraLimits& limits);

// The pixel type the grabber's channel-0 settings call for: bits per channel
// (10 grayscale 10, 16 YUV 8, 20 YUV 10, else grayscale 8), interlaced and
// normalized flags.
uint64_t KvDefaultDecoderPixelType(KvGrabber* grabber);

// Hands the camera's pixel type to the module's channels as their output
// (when the connection may write) and takes the frame size channel 0
// delivers into the camera's width and height. The device's error is copied
// into the camera.
KvResult KvApplyCaptureFormat(KvCameraInterface& camera, uint32_t channels, bool mayWrite);

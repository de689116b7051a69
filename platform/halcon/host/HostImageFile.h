#pragma once
// The images of one grab as a file a person can open, and as one line of text.

#include <string>

#include "HFrameGrabber.h"

// One channel as a grey TIFF (8 or 16 bits; 32-bit samples as 32-bit
// integers), three byte channels of one size as an RGB TIFF. H_OK, or
// H_ERR_HOST_FILE with the reason in detail.
HError HostSaveImages(const Himage* images, int32_t count, const std::string& path,
                      std::string& detail);

// "3 images byte 640 x 480, volatile" (pointing into the interface's memory),
// "1 image uint2 640 x 480 (10 significant bits), copied" (the host's own).
std::string HostDescribeImages(const Himage* images, int32_t count);

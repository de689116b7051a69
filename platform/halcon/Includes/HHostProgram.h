#pragma once
// The host program's side of the services of HHostServices.h: the state of
// one running operator, what the interface reported through HProcessErr, the
// release of images, and the errors of the host's own operators.

#include <memory>
#include <string>
#include <vector>

#include "HFrameGrabber.h"

// Errors of the host itself (its script, its files, its handles).
inline constexpr HError H_ERR_HOST_OPERATOR = 9001;   // no such operator
inline constexpr HError H_ERR_HOST_ARGUMENTS = 9002;  // wrong number or kind of arguments
inline constexpr HError H_ERR_HOST_LIBRARY = 9003;    // the interface library cannot be used
inline constexpr HError H_ERR_HOST_REFUSED = 9004;    // the interface refused the open request
inline constexpr HError H_ERR_HOST_HANDLE = 9005;     // no such frame grabber is open
inline constexpr HError H_ERR_HOST_FILE = 9006;       // an image file cannot be written
inline constexpr HError H_ERR_HOST_SLOT = 9007;       // the interface named an unusable slot
inline constexpr HError H_ERR_HOST_MEMORY = 9008;     // out of memory

// One running operator. What HXAlloc handed out is freed with it.
struct HProcContext {
    std::vector<std::unique_ptr<unsigned char[]>> m_Allocations;
};

// A failure an interface reported through HProcessErr.
struct HReportedError {
    std::string m_sCall;  // empty when nothing was reported
    HError m_nError = H_OK;
    int32_t m_nLine = 0;
    std::string m_sSource;
};
// What was reported since the last call; reading forgets it.
HReportedError HTakeReportedError();

// Frees the pixels of an image the host allocated and empties the record.
void HReleaseImage(Himage& image);

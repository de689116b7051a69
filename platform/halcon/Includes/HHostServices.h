#pragma once
// What the host offers a frame-grabber interface while one of its operators
// runs: images, memory for value lists, the host's global variables, error
// reporting and call tracing. Every function returns H_OK or an error number,
// as the records of HFrameGrabber.h do.

#include <cstddef>
#include <cstdint>

#include "HFrameGrabber.h"

// A new image whose pixels the host allocates (and frees once the program is
// done with it). While global variable HGV_CLEAR_NEW_IMAGES is not 0 the
// pixels start at zero; otherwise they are left as they come.
HError HNewImage(HProc proc, Himage* image, int32_t kind, int32_t width, int32_t height);
// Bytes of one sample of an image kind; 0 for a kind the host does not know.
int32_t HImageSampleSize(int32_t kind);

// A new image over pixels the caller keeps (volatile: nothing is copied).
HError HNewImagePtr(HProc proc, Himage* image, int32_t kind, int32_t width, int32_t height,
                    void* data);

// Memory the host frees when the operator ends (value lists of info queries).
HError HXAlloc(HProc proc, size_t size, void** memory);

// The open_framegrabber defaults of a class record as a value list: the name
// first, then the fifteen values of the record in argument order.
HError HFgGetDefaults(HProc proc, const FGClass* fgClass, Hcpar** values, int32_t* count);

// The host's global variables. Reading fills *value; writing takes the real.
inline constexpr int32_t GV_READ_INFO = 1;
inline constexpr int32_t GV_WRITE_INFO = 2;
// Variable 64: whether new images start cleared (1, the host's default).
inline constexpr int32_t HGV_CLEAR_NEW_IMAGES = 64;
using Hkey = const void*;
HError HAccessGlVar(HProc proc, int32_t variable, int32_t mode, int32_t* value, double newValue,
                    const char* text, Hkey key, int32_t index);

// Tells the host which call failed and with what. The answer is H_OK when the
// host has taken note and the caller should return its error; any other
// answer is the error the caller returns instead.
HError HProcessErr(const char* call, HError error, int32_t line, const char* source);
// Announces a call before it is made, while call tracing is on.
void IOSpyProcCall(const char* call, int32_t line, const char* source);

// The host's run-time options an interface looks at.
struct HRunTimeOptions {
    bool m_bTraceCalls = false;  // interfaces announce their host calls (IOSpyProcCall)
};
extern HRunTimeOptions HROInfo;

// The text of an error number, for people.
const char* HErrorText(HError error);

#pragma once
// The host's records for frame-grabber interfaces: what an interface library
// and the host exchange when a program opens, grabs from and configures a
// frame grabber.
//
// The host loads an interface library by name ("hFG" + name + ".so") and calls
// its only export, FGInit, with the interface's class record. FGInit fills the
// record: availability, instance limits, the callbacks below and the defaults
// of open_framegrabber. From then on the host reaches the interface only
// through those callbacks, each with the state of the operator that runs it
// (HProc) and the frame grabber it concerns (FGInstance).
//
// Opening: the host fills an FGInstance with the open arguments and asks
// OpenRequest for it. The answer is the class record's instance slot the new
// frame grabber takes (null: refused); the host puts its instance into that
// slot, calls Open, and on failure empties the slot again. Close is followed
// by the host emptying the slot, so an interface finds the free slots as the
// null ones.
//
// Results: H_OK (1) is success; anything else is the number of the error
// (HErrorText in HHostServices.h gives its text).
//
// Threads: the host calls the callbacks of one interface from one thread at a
// time; the interface need not lock.

#include <cstdint>

// The state of one running operator, handed to every callback and back to
// every host service. Its inside belongs to the host.
struct HProcContext;
using HProc = HProcContext*;

using HError = int32_t;
inline constexpr HError H_OK = 1;

// Error numbers of frame-grabber interfaces.
inline constexpr HError H_ERR_FG_BITS = 5301;         // bits per channel not possible
inline constexpr HError H_ERR_FG_GRAB = 5306;         // grabbing an image failed
inline constexpr HError H_ERR_FG_RESOLUTION = 5307;   // resolution or binning not possible
inline constexpr HError H_ERR_FG_SIZE = 5308;         // image size or start not possible
inline constexpr HError H_ERR_FGNI = 5312;            // the frame grabber could not be opened
inline constexpr HError H_ERR_FG_COLOR_SPACE = 5315;  // colour space not possible
inline constexpr HError H_ERR_FG_PARAM = 5321;        // parameter unknown or value not possible
inline constexpr HError H_ERR_FG_VOLATILE = 5325;     // value of "volatile" not possible
inline constexpr HError H_ERR_FG_CONFIG = 5327;       // the interface's configuration is unusable

// A parameter value: one of an integer, a real or a text, as its type says.
inline constexpr int32_t HCPAR_INT = 1;
inline constexpr int32_t HCPAR_REAL = 2;
inline constexpr int32_t HCPAR_TEXT = 4;

struct Hcpar {
    int32_t m_nType = HCPAR_INT;
    int64_t m_nInt = 0;
    double m_dReal = 0.0;
    const char* m_pText = nullptr;  // owned by whoever made the value
};

// An image channel. Kinds: 1 byte, 2 signed 32-bit, 1024 unsigned 16-bit
// samples, rows without padding.
inline constexpr int32_t HIMAGE_BYTE = 1;
inline constexpr int32_t HIMAGE_INT4 = 2;
inline constexpr int32_t HIMAGE_UINT2 = 1024;

struct Himage {
    int32_t m_nKind = 0;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    void* m_pData = nullptr;
    // True when the host allocated the pixels (HNewImage); false when the
    // image only points at the interface's memory (HNewImagePtr), which stays
    // valid until the interface's next grab.
    bool m_bOwned = false;
    // Bits of a 16-bit sample that carry the value; 0 when all of them do.
    int32_t m_nSignificantBits = 0;
};

// Texts of the records: fixed fields, always zero-terminated.
inline constexpr int32_t FG_TEXT_SIZE = 128;
// Instance slots of a class record, and images one grab can hand over.
inline constexpr int32_t FG_MAX_INSTANCES = 64;
inline constexpr int32_t FG_MAX_IMAGES = 4;

struct FGClass;

// The arguments of open_framegrabber after the interface's name.
struct FGOpenArguments {
    int32_t m_nHorizontalResolution = 1;
    int32_t m_nVerticalResolution = 1;
    int32_t m_nImageWidth = 0;
    int32_t m_nImageHeight = 0;
    int32_t m_nStartRow = 0;
    int32_t m_nStartColumn = 0;
    int32_t m_nField = 0;
    int32_t m_nBitsPerChannel = 8;
    char m_sColorSpace[FG_TEXT_SIZE] = {};
    double m_dGeneric = 0.0;
    int32_t m_nExternalTrigger = 0;
    char m_sCameraType[FG_TEXT_SIZE] = {};
    char m_sDevice[FG_TEXT_SIZE] = {};
    int32_t m_nPort = 0;
    int32_t m_nLineIn = 0;
};

// One frame grabber: the arguments of open_framegrabber, what the interface
// tells the host back, and the interface's own pointer.
struct FGInstance {
    FGClass* m_pClass = nullptr;
    char m_sName[FG_TEXT_SIZE] = {};
    FGOpenArguments m_Open;
    // Set by the interface: the channels of the images a grab hands over.
    int32_t m_nNumChannels = 1;
    // Set while an asynchronous grab runs (grab_image_async).
    bool m_bAsyncGrab = false;
    // The interface's own record of this frame grabber.
    void* m_pPrivate = nullptr;
};

// The callbacks, in the record's order.
using FGOpenRequestFunction = FGInstance** (*)(HProc, FGInstance* request);
using FGOpenFunction = HError (*)(HProc, FGInstance*);
using FGCloseFunction = HError (*)(HProc, FGInstance*);
// images: FG_MAX_IMAGES records to fill; count: how many were filled.
using FGGrabFunction = HError (*)(HProc, FGInstance*, Himage* images, int32_t* count);
using FGGrabStartFunction = HError (*)(HProc, FGInstance*, double maxDelay);
using FGGrabAsyncFunction = HError (*)(HProc, FGInstance*, double maxDelay, Himage* images,
                                       int32_t* count);
// Grabbing into data of the program's own; no interface here offers it.
using FGGrabDataFunction = HError (*)(HProc, FGInstance*, void* data, int32_t* count);
// info: a text that outlives the call; values: allocated with HXAlloc (or
// null), texts in them outlive the call.
using FGInfoFunction = HError (*)(HProc, int32_t query, const char** info, Hcpar** values,
                                  int32_t* count);
using FGSetParamFunction = HError (*)(HProc, FGInstance*, const char* name, Hcpar* value,
                                      int32_t count);
// value: one record to fill; a text in it outlives the call.
using FGGetParamFunction = HError (*)(HProc, FGInstance*, const char* name, Hcpar* value,
                                      int32_t* count);
using FGLutFunction = HError (*)(HProc, FGInstance*, int32_t* red, int32_t* green, int32_t* blue,
                                 int32_t* count);

// The class record of one interface.
struct FGClass {
    char m_sName[FG_TEXT_SIZE] = {};  // the name the host loaded it by
    bool m_bAvailable = false;
    int32_t m_nNumInstances = 0;  // kept by the host
    int32_t m_nMaxInstances = 0;
    int32_t m_nRevision = 0;
    FGInstance* m_pInstances[FG_MAX_INSTANCES] = {};

    FGOpenRequestFunction m_pOpenRequest = nullptr;
    FGOpenFunction m_pOpen = nullptr;
    FGCloseFunction m_pClose = nullptr;
    FGGrabFunction m_pGrab = nullptr;
    FGGrabStartFunction m_pGrabStart = nullptr;
    FGGrabAsyncFunction m_pGrabAsync = nullptr;
    FGGrabDataFunction m_pGrabData = nullptr;
    FGInfoFunction m_pInfo = nullptr;
    FGSetParamFunction m_pSetParam = nullptr;
    FGGetParamFunction m_pGetParam = nullptr;
    FGLutFunction m_pSetLut = nullptr;
    FGLutFunction m_pGetLut = nullptr;

    // What open_framegrabber takes for an argument given as "default".
    FGOpenArguments m_Defaults;
};

// The export of every interface library.
inline constexpr const char* FG_INIT_SYMBOL = "FGInit";
using FGInitFunction = HError (*)(HProc, FGClass*);

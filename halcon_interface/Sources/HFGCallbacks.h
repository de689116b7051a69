/*
 * Declares the interface's host-facing functions: FGInit, given C linkage so its symbol name is
 * not mangled, and the open, close, grab, info and parameter callbacks, each returning an HError.
 */
#pragma once
// The callbacks FGInit stores in the class record, in the record's order.

#include "HFrameGrabber.h"

extern "C" HError FGInit(HProc proc, FGClass* fgClass);

FGInstance** FGOpenRequest(HProc proc, FGInstance* request);
HError FGOpen(HProc proc, FGInstance* request);
HError FGClose(HProc proc, FGInstance* request);
HError GrabImg(HProc proc, FGInstance* request, Himage* images, int32_t* count);
HError FGGrabStart(HProc proc, FGInstance* request, double maxDelay);
HError FGGrab(HProc proc, FGInstance* request, double maxDelay, Himage* images, int32_t* count);
HError FGInfo(HProc proc, int32_t query, const char** info, Hcpar** values, int32_t* count);
HError FGSetParam(HProc proc, FGInstance* request, const char* name, Hcpar* value, int32_t count);
HError FGGetParam(HProc proc, FGInstance* request, const char* name, Hcpar* value, int32_t* count);

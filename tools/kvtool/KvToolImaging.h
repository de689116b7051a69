#pragma once
// The commands that reach a camera's GenICam features, its frames and the
// camera modules (gev, grab, camera, xml-check, cameras) live in a module of
// their own, libKvToolImaging.so beside kvtool's libraries, loaded when one of
// them runs.
// They bring the node map, the GigE Vision library, the camera modules and
// the saving machinery; linked, every short command would load them all at
// start-up.

#include "KvToolArgs.h"

// The module's one entry: runs the command args names, 2 for one it lacks.
using KvToolImagingEntry = int(const KvToolArgs& args);
inline constexpr const char* KV_TOOL_IMAGING_ENTRY = "KvToolRunImaging";
inline constexpr const char* KV_TOOL_IMAGING_MODULE = "libKvToolImaging.so";

#pragma once
// The log origin of every record of the camera module.

#include "VkrLogRecord.h"

inline const VLOrigin KOVRA_LOG{"KovraCIL", "asd", "VarkelKovra"};

#pragma once
// Copying the text settings of a configuration's current device entry into
// fixed character buffers, and finding an entry by a character string, the
// way code that keeps device names in such buffers reads a configuration.
//
// Each copy answers 0; the configuration's recorded error when the setting
// cannot be read; 4 ("Buffer size is too small", recorded in the
// configuration) when the buffer cannot hold the text and its terminating
// zero, nothing being copied then.

#include <cstddef>

#include "KvResultCodes.h"

class KvConfig;

KvResult CopyConfigIPAddress(KvConfig& config, char* buffer, size_t length);
KvResult CopyConfigMACAddress(KvConfig& config, char* buffer, size_t length);
KvResult CopyConfigDeviceName(KvConfig& config, char* buffer, size_t length);
KvResult CopyConfigCameraType(KvConfig& config, char* buffer, size_t length);

// 0 when an entry has the name (it is then the current one), else the
// configuration's answer.
KvResult FindDeviceByName(KvConfig& config, const char* name);

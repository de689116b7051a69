#pragma once
// Where the triggering panels' timing goes: a camera of the family (its own
// operations, and its GPIO program through the configurator's writer), or,
// with no such camera object, the I/O blocks of the connection's device
// directly with the same values.

#include <cstdint>
#include <memory>

#include "KovraIoBlocks.h"
#include "KvErrorInterface.h"

class CameraLinkGigE;
class KvDevice;
class VarkelKovra;

class KovraTimingTarget {
public:
    virtual ~KovraTimingTarget() = default;

    // The GPIO program the generator runs under (0 when only the device is
    // known: it has no program of the camera's).
    virtual KvResult GetGpioProgram(int64_t& program) = 0;
    virtual KvResult SetGpioProgram(int64_t program) = 0;
    virtual KvResult GetPulse(KovraPulseTrain& train) = 0;
    virtual KvResult SetPulse(const KovraPulseTrain& train) = 0;
    virtual KvResult Start() = 0;
    virtual KvResult Stop() = 0;
    virtual KvResult IsRunning(bool& running) = 0;
    virtual KvResult GetProgDelay(int64_t& microseconds) = 0;
    virtual KvResult SetProgDelay(int64_t microseconds) = 0;
    virtual KvResult GetEncoderTicks(unsigned long& ticks) = 0;
    virtual KvResult SetEncoderTicks(unsigned long ticks) = 0;
    // The text of the last failure.
    virtual KvString ErrorText() const = 0;
};

std::unique_ptr<KovraTimingTarget> KovraCameraTiming(VarkelKovra& camera, CameraLinkGigE& writer);
std::unique_ptr<KovraTimingTarget> KovraDeviceTiming(KvDevice& device);

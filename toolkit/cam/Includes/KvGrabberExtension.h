#pragma once
// One settings block of a decoder capture module as a grabber extension: a
// parameter repository whose values reach the module with Apply (the
// module's controller then programs the channel's decoder) and come back with
// Refresh. Its type is the block's (a settings group plus the channel,
// KvCaptureRegisters.h); its parameters are those the module says the block
// offers, named and ranged as the group's table gives them.

#include <cstdint>

#include "KvDeviceExtension.h"

class KvGrabberExtension : public KvDeviceExtension {
public:
    // offered: bit n set when the block offers parameter n.
    KvGrabberExtension(KvDevice& device, uint32_t type, uint32_t offered);

    // A parameter by its number: 26 ("not available") when the block does
    // not offer it, else the repository's own answer (with bCheckOnly the
    // value is only checked).
    KvResult SetValue(uint32_t index, int64_t value, bool bCheckOnly = false);
    KvResult GetValue(uint32_t index, int64_t& value);
    bool Offers(uint32_t index) const;

private:
    KvResult NotOffered(uint32_t index);
};

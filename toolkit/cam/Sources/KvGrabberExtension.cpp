/*
 * Exposes one decoder settings block of the capture module as a set of parameters. The constructor
 * adds only the settings the module offers, and SetValue and GetValue refuse any index that was
 * never added before handing it to the base's parameter calls.
 */
#include "KvGrabberExtension.h"

#include <string>

#include "KvCaptureRegisters.h"

namespace C = KvCaptureReg;

KvGrabberExtension::KvGrabberExtension(KvDevice& device, uint32_t type, uint32_t offered)
    : KvDeviceExtension(device, type, type, C::SettingsBlock(type),
                        static_cast<uint32_t>(C::SettingsOf(type & C::GROUP_MASK).size())) {
    const auto settings = C::SettingsOf(type & C::GROUP_MASK);
    SetRepositoryName(KvString("Decoder Settings " + std::to_string(type)));
    for (uint32_t n = 0; n < settings.size(); ++n) {
        // Bit n of offered marks setting n as present. For example, offered 0b101 adds settings 0
        // and 2 only, so index 1 gets no type and Offers(1) is false.
        if (!(offered & (1u << n))) {
            continue;
        }
        const C::Setting& s = settings[n];
        // A 0..1 range is shown as a switch. Any other range stays an integer bounded by its min
        // and max.
        const bool flag = s.m_nMin == 0 && s.m_nMax == 1;
        AddParameter(KvString(s.m_sName), flag ? KvParameterType::BOOL : KvParameterType::INT64, n);
        if (!flag) {
            SetParameterRange(n, s.m_nMin, s.m_nMax);
        }
        SetParameterDefault(n, s.m_nDefault);
    }
    // Runs after every parameter and default is in place, so nothing set during construction stays
    // marked as changed.
    ClearAllChanged();
}

bool KvGrabberExtension::Offers(uint32_t index) const {
    // An index whose offered bit was clear was never added, so it reads as UNKNOWN.
    return GetParameterType(index) != KvParameterType::UNKNOWN;
}

KvResult KvGrabberExtension::NotOffered(uint32_t index) {
    return KV_ERROR("The capture module offers no parameter " + std::to_string(index) +
                        " in its settings block " + std::to_string(GetType()),
                    KvCode::NOT_SUPPORTED);
}

KvResult KvGrabberExtension::SetValue(uint32_t index, int64_t value, bool bCheckOnly) {
    if (!Offers(index)) {
        return NotOffered(index);
    }
    return SetParameter(index, value, bCheckOnly);
}

KvResult KvGrabberExtension::GetValue(uint32_t index, int64_t& value) {
    if (!Offers(index)) {
        return NotOffered(index);
    }
    return GetParameter(index, value);
}

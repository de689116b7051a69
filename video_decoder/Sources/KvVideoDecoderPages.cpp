// The TVP5145 camera's pages as the sheet applies them: list positions into
// settings (the operating mode and the colour killer skip the value 1).
#include "KvVideoDecoder.h"

namespace {
// Maps a list position onto a setting value that has no 1. For example, 0 stays 0, 1 becomes 2 and
// 2 becomes 3; negative positions give 0.
uint8_t SkippingOne(int position) {
    return static_cast<uint8_t>(position > 0 ? position + 1 : 0);
}
}  // namespace

// Reports OK and changes nothing when the device cannot be controlled. Otherwise source, mode and
// operating mode are set in turn, and the first failure is returned with the earlier steps left
// applied.
KvResult KvVideoDecoder::ApplyInputPage(const KvVideoDecoderInputPageValues& values) {
    if (!MayControl()) {
        return KvCode::OK;
    }
    // A position outside the list yields source 0. This includes a negative index, which the cast
    // to size_t turns into a huge value.
    const uint8_t source = m_InputList.GetInputNumber(static_cast<size_t>(values.m_nInputIndex));
    if (const KvResult r = SetVideoSource(source, false); r != KvCode::OK) {
        return r;
    }
    if (const KvResult r = SetVideoMode(static_cast<uint8_t>(values.m_nVideoMode));
        r != KvCode::OK) {
        return r;
    }
    return SetOperatingMode(SkippingOne(values.m_nOperatingMode));
}

// Each setter runs only while every earlier one succeeded. The first failing result is returned,
// and the settings before it stay written.
KvResult KvVideoDecoder::ApplyImagePage(const KvVideoDecoderImagePageValues& values) {
    if (!MayControl()) {
        return KvCode::OK;
    }
    // Both casts keep only the low eight bits. For example, 300 becomes 44, and 200 becomes -56 as
    // a signed byte.
    const auto byte = [](int value) { return static_cast<uint8_t>(value); };
    const auto signedByte = [](int value) { return static_cast<int8_t>(value); };
    KvResult r = SetAutoCropping(values.m_bAutoCropping);
    if (r == KvCode::OK) {
        r = SetColorKiller(SkippingOne(values.m_nColorKiller));
    }
    if (r == KvCode::OK) {
        r = SetColorKillerThreshold(signedByte(values.m_nColorKillerThreshold));
    }
    if (r == KvCode::OK) {
        r = SetLuminanceFilter(byte(values.m_nLuminanceFilter));
    }
    if (r == KvCode::OK) {
        r = SetTrapFilterSelect(byte(values.m_nTrapFilterSelect));
    }
    if (r == KvCode::OK) {
        // Peaking gain has no setter here and goes through the camera's generic parameter path.
        r = KvCameraInterface::SetParameter(PEAKING_GAIN, int64_t{values.m_nPeakingGain});
    }
    if (r == KvCode::OK) {
        r = SetBrightness(byte(values.m_nBrightness));
    }
    if (r == KvCode::OK) {
        r = SetColorSaturation(byte(values.m_nColorSaturation));
    }
    if (r == KvCode::OK) {
        r = SetHue(signedByte(values.m_nHue));
    }
    if (r == KvCode::OK) {
        r = SetContrast(byte(values.m_nContrast));
    }
    return r;
}

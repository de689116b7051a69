/*
 * Holds the pixel types a camera offers, each a name, type code and tap count, in the order added;
 * names must be unique and non-empty, the code non-zero and taps 1 to 8.
 */
#include "KvCameraLimits.h"

KvResult KvCameraLimits::AddPixelTypeInfo(const KvString& name, uint64_t pixelType, uint8_t taps) {
    if (name.IsEmpty() || pixelType == 0 || taps < 1 || taps > 8) {
        return KvCode::INVALID_ARGUMENT;
    }
    for (const KvPixelTypeInfo& info : m_PixelTypes) {
        if (info.m_sName == name) {
            return KvCode::INVALID_ARGUMENT;
        }
    }
    m_PixelTypes.push_back({name, pixelType, taps});
    return KvCode::OK;
}

const KvPixelTypeInfo* KvCameraLimits::GetPixelTypeInfo(size_t index) const {
    return index < m_PixelTypes.size() ? &m_PixelTypes[index] : nullptr;
}

// The first entry matching both type and taps wins; null when none does.
const KvPixelTypeInfo* KvCameraLimits::FindPixelType(uint64_t pixelType, uint8_t taps) const {
    for (const KvPixelTypeInfo& info : m_PixelTypes) {
        if (info.m_nPixelType == pixelType && info.m_nTaps == taps) {
            return &info;
        }
    }
    return nullptr;
}

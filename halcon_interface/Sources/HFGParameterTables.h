#pragma once
// The interface's two parameter tables: the defaults of open_framegrabber,
// and the additional parameters an info query lists. Both are fixed.

#include <cstdint>
#include <map>

#include "KvString.h"

// Camera parameters of gain channel n and offset channel n: these plus n.
inline constexpr uint32_t HFG_GAIN_CHANNELS = 64;
inline constexpr uint32_t HFG_OFFSET_CHANNELS = 96;

struct HFGParameterEntry {
    float m_fReal = 0.0f;
    KvString m_sText;
    int32_t m_nInteger = 0;
    int32_t m_nType = 0;  // the host's value type: 1 integer, 2 real, 4 text
};

using HFGParameterTable = std::map<KvString, HFGParameterEntry>;

// 15 entries; "name" is the interface's own name.
const HFGParameterTable& HFGOpenParameters();
// 53 entries, listed by the info query in key order.
const HFGParameterTable& HFGAdditionalParameters();

// The entry of a name in either table, the open parameters first; null when
// neither has it.
const HFGParameterEntry* HFGFindParameter(const KvString& name);

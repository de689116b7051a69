#pragma once
// One parameter set on its way through the rules of HFGSetParam.cpp, and a
// rule itself.

#include "HFGInstance.h"

struct HFGInstance::SetCall {
    FGInstance& m_Request;
    const KvString& m_sName;
    Hcpar& m_Value;
    int64_t m_nInteger;  // the value when it is an integer, else 0
    KvString m_sText;    // the value when it is a text, else empty
    uint32_t m_nId;      // the rule's parameter identifier or field
    int32_t m_nBits;     // the narrow type the rule writes (see Fits); 0: 64-bit
};

struct HFGInstance::SetRule {
    const char* m_pName;
    Setter m_pSet;
    uint32_t m_nId;
    HError m_nHostError;
    // The set reaches the camera or the grabber: its success decides whether
    // the camera needs a setup.
    bool m_bReconfigures;
    int32_t m_nBits;
};

#pragma once
// The ten models of the Kovra family. Each is a thin VarkelKovra whose
// constructor supplies the sensor (limits record and pixel formats) and the
// model's ranges; a creator per model registers it with the camera registry
// when the module is loaded, in the order of KovraModelTable().

#include <cstdint>
#include <span>

#include "VarkelKovra.h"

// What sets one model apart.
struct KovraModelSpec {
    const char* m_pName;         // registry name, "VKR-T1"
    const char* m_pDesignation;  // "T1"
    uint32_t m_nWidth;
    uint32_t m_nHeight;
    uint8_t m_nMaxTaps;     // 1 or 2
    int64_t m_nShutterMin;  // "Shutter Time" and "Strobe Position"
    int64_t m_nShutterMax;
    int64_t m_nLongIntegrationMin;
    double m_dGainMin;
    double m_dGainMax;
    bool m_bOwnPreExposure;  // S1 and R4: 10..655350 [10] and 1..65535 [1]
    bool m_bNoMinHeight;     // Q1 and Q2: the limits' fifth field is 0
};

// The ten models in registration order.
std::span<const KovraModelSpec> KovraModelTable();
// The model of a registry name; null when there is none.
const KovraModelSpec* FindKovraModelSpec(const char* name);
// A new limits record for the model (the camera deletes it).
KvCameraLimits* KovraMakeLimits(const KovraModelSpec& model);

// The common part of every model constructor.
class VarkelKovraModel : public VarkelKovra {
protected:
    explicit VarkelKovraModel(KvGrabber* grabber, const KovraModelSpec& model);
};

#define KOVRA_MODEL_CLASS(NAME)            \
    class NAME : public VarkelKovraModel { \
    public:                                \
        explicit NAME(KvGrabber* grabber); \
        ~NAME() override;                  \
    };

KOVRA_MODEL_CLASS(VarkelKovraT1)
KOVRA_MODEL_CLASS(VarkelKovraS1)
KOVRA_MODEL_CLASS(VarkelKovraT2)
KOVRA_MODEL_CLASS(VarkelKovraR1)
KOVRA_MODEL_CLASS(VarkelKovraR4)
KOVRA_MODEL_CLASS(VarkelKovraR2)
KOVRA_MODEL_CLASS(VarkelKovraR3)
KOVRA_MODEL_CLASS(VarkelKovraS2)
KOVRA_MODEL_CLASS(VarkelKovraQ1)
KOVRA_MODEL_CLASS(VarkelKovraQ2)

#undef KOVRA_MODEL_CLASS

// The vendor identifier of the module's cameras.
extern "C" int KvGetVendorID();

/*
 * Lists each supported camera model as a row of sensor size, tap count, shutter, integration and
 * gain limits. It turns a row into the grabber's limits and into the parameter ranges of a
 * VarkelKovraModel. Each concrete model class is a constructor that passes its fixed row to
 * VarkelKovraModel. That constructor narrows the family ranges to the model and then synchronizes
 * with the camera. FindKovraModelSpec looks a row up by its m_pName string.
 */
#include "VarkelKovraModels.h"

#include <cstring>

namespace {

// Row positions matter: KOVRA_MODEL_DEFINITION below picks rows by index, so inserting or
// reordering rows would give the model classes other sensors.
constexpr KovraModelSpec MODELS[] = {
    {"VKR-T1", "T1", 4000, 2672, 2, 140, 500000, 420, 6.0, 36.0, false, false},
    {"VKR-S1", "S1", 1384, 1032, 1, 100, 500000, 70, 6.0, 30.0, true, false},
    {"VKR-T2", "T2", 4872, 3248, 2, 620, 655350, 680, 6.0, 36.0, false, false},
    {"VKR-R1", "R1", 1000, 1000, 2, 100, 500000, 30, 0.0, 36.0, false, false},
    {"VKR-R4", "R4", 1624, 1220, 1, 100, 500000, 70, 6.0, 30.0, true, false},
    {"VKR-R2", "R2", 1600, 1200, 2, 50, 500000, 70, 6.0, 30.0, false, false},
    {"VKR-R3", "R3", 1920, 1080, 2, 50, 500000, 70, 6.0, 30.0, false, false},
    {"VKR-S2", "S2", 2048, 2048, 2, 70, 500000, 120, 6.0, 30.0, false, false},
    {"VKR-Q1", "Q1", 640, 480, 1, 50, 500000, 10, 6.0, 30.0, false, true},
    {"VKR-Q2", "Q2", 640, 480, 2, 50, 500000, 10, 6.0, 30.0, false, true},
};

}  // namespace

std::span<const KovraModelSpec> KovraModelTable() {
    return MODELS;
}

// A linear search that returns the first row whose m_pName equals name exactly. A null name or no
// match gives nullptr.
const KovraModelSpec* FindKovraModelSpec(const char* name) {
    for (const KovraModelSpec& model : MODELS) {
        if (name && std::strcmp(model.m_pName, name) == 0) {
            return &model;
        }
    }
    return nullptr;
}

KvCameraLimits* KovraMakeLimits(const KovraModelSpec& model) {
    // Allocated on the heap and handed straight to the VarkelKovra base constructor by the model
    // constructor below.
    auto* limits = new KvCameraLimits;
    limits->m_nCameraKind = 0;
    limits->m_nMinWidth = 1;
    limits->m_nWidthIncrement = 1;
    limits->m_nSensorWidth = model.m_nWidth;
    // Models flagged m_bNoMinHeight accept a height of 0.
    limits->m_nMinHeight = model.m_bNoMinHeight ? 0 : 1;
    limits->m_nSensorHeight = model.m_nHeight;
    limits->m_nMinOffsetX = 0;
    // The offsets reach the last column, for example 3999 on a 4000-pixel-wide sensor.
    limits->m_nMaxOffsetX = model.m_nWidth - 1;
    limits->m_nMinOffsetY = 0;
    limits->m_nMaxOffsetY = model.m_nHeight - 1;
    limits->m_nMinHorizontalBinning = 1;
    limits->m_nMaxHorizontalBinning = 2;
    limits->m_nMinVerticalBinning = 1;
    limits->m_nMaxVerticalBinning = 2;
    limits->m_nMinHorizontalDecimation = limits->m_nMaxHorizontalDecimation = 1;
    limits->m_nMinVerticalDecimation = limits->m_nMaxVerticalDecimation = 1;
    limits->m_nMinTaps = 1;
    limits->m_nMaxTaps = model.m_nMaxTaps;
    limits->m_nGainChannels = limits->m_nOffsetChannels = limits->m_nDigitalShifts = 0;
    limits->m_nMinExposure = limits->m_nMaxExposure = 0;
    limits->m_nMinTriggerDelay = limits->m_nMaxTriggerDelay = 0;
    limits->m_nStrobeOutputs = limits->m_nTriggerInputs = 0;
    limits->m_nFreeRunning = limits->m_nExternalTrigger = limits->m_nSoftwareTrigger = 1;
    limits->m_nContinuousGrab = limits->m_nSingleGrab = limits->m_nRecording = 1;
    limits->m_nSerialConsole = 1;
    limits->m_dMinFramePeriod = 0.1;
    limits->m_dFramePeriod = 0.2;
    limits->m_nMinBuffers = 4;
    limits->m_nUserDataSize = 0;
    limits->m_nImageIds = limits->m_nTimeStamps = limits->m_nImageStatus = 1;
    limits->ClearPixelTypes();
    // Only formats whose tap count fits are kept. A one-tap model gets the 10 one-tap formats, and
    // a two-tap model gets all 20.
    for (const KovraPixelFormat& format : KovraPixelFormats(model.m_nMaxTaps)) {
        limits->AddPixelTypeInfo(format.m_pName, format.m_nPixelType, format.m_nTaps);
    }
    return limits;
}

VarkelKovraModel::VarkelKovraModel(KvGrabber* grabber, const KovraModelSpec& model)
    : VarkelKovra(grabber, KovraMakeLimits(model)) {
    using R = KovraRow;
    const int64_t w = model.m_nWidth;
    const int64_t h = model.m_nHeight;
    // Fits the window rows to the sensor. For width 4000, left runs 1..3999 with default 1, and
    // right runs 2..4000 with default 4000.
    SetModelRange(R::HORIZONTAL_LEFT, int64_t{1}, w - 1, int64_t{1});
    SetModelRange(R::HORIZONTAL_RIGHT, int64_t{2}, w, w);
    SetModelRange(R::VERTICAL_TOP, int64_t{1}, h, int64_t{1});
    SetModelRange(R::VERTICAL_BOTTOM, int64_t{1}, h, h);
    // Models without this flag keep the family table's pre-exposure ranges.
    if (model.m_bOwnPreExposure) {
        SetModelRange(R::PRE_EXPOSURE_STANDARD, int64_t{10}, int64_t{655350}, int64_t{10});
        SetModelRange(R::PRE_EXPOSURE_DOUBLE, int64_t{1}, int64_t{65535}, int64_t{1});
    }
    SetModelRange(R::SHUTTER_TIME, model.m_nShutterMin, model.m_nShutterMax, model.m_nShutterMin);
    SetModelRange(R::LONG_INTEGRATION_TIME, model.m_nLongIntegrationMin, int64_t{10000},
                  model.m_nLongIntegrationMin);
    // The strobe position shares the shutter's minimum, maximum and default.
    SetModelRange(R::STROBE_POSITION, model.m_nShutterMin, model.m_nShutterMax,
                  model.m_nShutterMin);
    SetModelRange(R::CHANNEL1_GAIN, model.m_dGainMin, model.m_dGainMax, model.m_dGainMin);
    SetModelRange(R::CHANNEL2_GAIN, model.m_dGainMin, model.m_dGainMax, model.m_dGainMin);
    // Ranges are narrowed before synchronizing, and error info is cleared after it, so a new
    // object starts with no recorded error.
    SynchronizeWithCamera();
    ClearErrorInfo();
}

#define KOVRA_MODEL_DEFINITION(NAME, INDEX)                                      \
    NAME::NAME(KvGrabber* grabber) : VarkelKovraModel(grabber, MODELS[INDEX]) {} \
    NAME::~NAME() = default;

KOVRA_MODEL_DEFINITION(VarkelKovraT1, 0)
KOVRA_MODEL_DEFINITION(VarkelKovraS1, 1)
KOVRA_MODEL_DEFINITION(VarkelKovraT2, 2)
KOVRA_MODEL_DEFINITION(VarkelKovraR1, 3)
KOVRA_MODEL_DEFINITION(VarkelKovraR4, 4)
KOVRA_MODEL_DEFINITION(VarkelKovraR2, 5)
KOVRA_MODEL_DEFINITION(VarkelKovraR3, 6)
KOVRA_MODEL_DEFINITION(VarkelKovraS2, 7)
KOVRA_MODEL_DEFINITION(VarkelKovraQ1, 8)
KOVRA_MODEL_DEFINITION(VarkelKovraQ2, 9)

extern "C" __attribute__((visibility("default"))) int KvGetVendorID() {
    return 30;
}

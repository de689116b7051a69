#pragma once
// What the configurator knows of the camera model it works on: the title of
// its configuration utility, the model index the panels test for their
// model-specific rules, the number of taps, and the limits of every setting
// (minimum, maximum, default), which are the model's ranges as its camera
// object carries them.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "KovraParameters.h"

class VarkelKovra;

struct KovraLimit {
    int64_t m_nMin = 0;
    int64_t m_nMax = 0;
    int64_t m_nDefault = 0;
};
struct KovraRealLimit {
    double m_dMin = 0.0;
    double m_dMax = 0.0;
    double m_dDefault = 0.0;
};

// The model indices of the panels' rules.
namespace KovraModelIndex {
inline constexpr int NONE = 0;
inline constexpr int R1 = 1;
inline constexpr int R2 = 2;
inline constexpr int R3 = 3;
inline constexpr int S2 = 4;
inline constexpr int T1 = 5;
inline constexpr int Q1 = 7;
inline constexpr int Q2 = 8;
// The two one-tap models with the other sensor family take the indices of
// the one-tap rules that Q1 shares (its second tap is never read) and of the
// models without the flat-field-plus-table choice.
inline constexpr int S1 = 15;
inline constexpr int R4 = 16;
inline constexpr int T2 = 17;
}  // namespace KovraModelIndex

struct KovraModelRecord {
    std::string m_sTitle;  // empty for a name the configurator does not know
    int m_nIndex = KovraModelIndex::NONE;
    uint8_t m_nTaps = 2;  // the most taps the model reads out with

    KovraLimit Limit(KovraRow row) const;
    KovraRealLimit RealLimit(KovraRow row) const;
    bool IsOneTap() const { return m_nTaps == 1; }

    std::array<KovraDescriptor, KOVRA_ROW_COUNT> m_Limits{};
};

// The title and the model index for the model name the camera answers
// ("VKR-Q2-GE-1M"), by the designation it contains.
void KovraIdentifyModel(std::string_view cameraName, std::string& title, int& index);
// The record of the camera object: its name, taps and model ranges.
KovraModelRecord KovraMakeModelRecord(const VarkelKovra& camera);

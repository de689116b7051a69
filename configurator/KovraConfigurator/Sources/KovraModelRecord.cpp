/*
 * Identifies a camera model from its name and captures its parameter limits in a KovraModelRecord.
 * KovraIdentifyModel picks a window title and a model index by searching the name for
 * two-character designations. KovraMakeModelRecord fills the title, the index, the maximum taps
 * from the camera's limits and one descriptor per row. Limit and RealLimit read a row's descriptor
 * back as an integer or real range with its default.
 */
#include "KovraModelRecord.h"

#include "KvCameraInterface.h"
#include "VarkelKovra.h"

namespace {

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

}  // namespace

KovraLimit KovraModelRecord::Limit(KovraRow row) const {
    const KovraDescriptor& d = m_Limits[Index(row)];
    return {d.m_nMin, d.m_nMax, d.m_nDefault};
}

KovraRealLimit KovraModelRecord::RealLimit(KovraRow row) const {
    const KovraDescriptor& d = m_Limits[Index(row)];
    return {d.m_dMin, d.m_dMax, d.m_dDefault};
}

void KovraIdentifyModel(std::string_view name, std::string& title, int& index) {
    // The titles are tested in this order, a later match replacing an earlier one.
    title.clear();
    // Each test can overwrite the title, so a name holding both "R1" and "T1" gets the T1 title.
    if (Contains(name, "R1")) {
        title = "QNB-A Camera Configuration Utility";
    }
    if (Contains(name, "R2")) {
        // A name holding "R3" ends with the same title either way, since the "R3" test comes
        // after.
        title = Contains(name, "R3") ? "QNB-C Camera Configuration Utility"
                                     : "QNB-B Camera Configuration Utility";
    }
    if (Contains(name, "R3")) {
        title = "QNB-C Camera Configuration Utility";
    }
    if (Contains(name, "S2")) {
        title = "QNB-D Camera Configuration Utility";
    }
    if (Contains(name, "T1")) {
        title = "VKR-T1 Camera Configuration Utility";
    }
    if (Contains(name, "T2")) {
        title = "VKR-T2 Camera Configuration Utility";
    }
    // "Q1" and "Q2" share one title but get separate indices below.
    if (Contains(name, "Q1") || Contains(name, "Q2")) {
        title = "VKR-Q2 Camera Configuration Utility";
    }
    if (Contains(name, "S1")) {
        title = "VKR-S1 Camera Configuration Utility";
    }
    if (Contains(name, "R4")) {
        title = "VKR-R4 Camera Configuration Utility";
    }

    // The index: the first designation found in this order.
    static constexpr struct {
        const char* m_pDesignation;
        int m_nIndex;
    } INDICES[] = {{"Q2", KovraModelIndex::Q2}, {"Q1", KovraModelIndex::Q1},
                   {"R1", KovraModelIndex::R1}, {"R3", KovraModelIndex::R3},
                   {"R2", KovraModelIndex::R2}, {"S2", KovraModelIndex::S2},
                   {"T1", KovraModelIndex::T1}, {"T2", KovraModelIndex::T2},
                   {"S1", KovraModelIndex::S1}, {"R4", KovraModelIndex::R4}};
    // The index order differs from the title order: "Q2" before "Q1" and "R3" before "R2", so a
    // name with both gets the first one listed. No match gives NONE.
    index = KovraModelIndex::NONE;
    for (const auto& entry : INDICES) {
        if (Contains(name, entry.m_pDesignation)) {
            index = entry.m_nIndex;
            break;
        }
    }
}

KovraModelRecord KovraMakeModelRecord(const VarkelKovra& camera) {
    KovraModelRecord record;
    KovraIdentifyModel(camera.CameraName().str(), record.m_sTitle, record.m_nIndex);
    if (const KvCameraLimits* limits = camera.GetLimits()) {
        // Without limits the record's default taps value stays.
        record.m_nTaps = limits->m_nMaxTaps;
    }
    // Every row from 0 to KOVRA_ROW_COUNT - 1 is copied, so m_Limits is indexed by the row's
    // numeric value.
    for (size_t row = 0; row < KOVRA_ROW_COUNT; ++row) {
        record.m_Limits[row] = camera.GetDescriptor(static_cast<KovraRow>(row));
    }
    return record;
}

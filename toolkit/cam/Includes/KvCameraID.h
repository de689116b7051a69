#pragma once
// Camera identifiers of the camera registry: the two identification bytes a
// network video-interface device reports for the capture module its camera is
// attached to (first the module family, then the module index), as one
// number: family << 8 | index.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

using KvCameraID = uint16_t;

// The identifier of a device whose capture module is unknown (identification
// bytes 0, 0); no camera registers for it.
inline constexpr KvCameraID KV_CAMERA_ID_UNKNOWN = 0;

constexpr KvCameraID KvMakeCameraID(uint8_t family, uint8_t index) {
    return static_cast<KvCameraID>((family << 8) | index);
}

// The identifiers a camera kind supports.
class CameraIDList {
public:
    CameraIDList() = default;
    CameraIDList(std::initializer_list<KvCameraID> ids)
        : m_Ids(ids),
          m_bAscending(std::adjacent_find(m_Ids.begin(), m_Ids.end(),
                                          std::greater_equal<KvCameraID>()) == m_Ids.end()) {}

    // Adds an identifier once; a repeated one is ignored.
    void Add(KvCameraID id);
    bool Contains(KvCameraID id) const;
    size_t GetCount() const { return m_Ids.size(); }
    KvCameraID Get(size_t index) const { return index < m_Ids.size() ? m_Ids[index] : 0; }
    void Clear() {
        m_Ids.clear();
        m_bAscending = true;
    }

private:
    std::vector<KvCameraID> m_Ids;
    // Every camera module registers a whole family of 256 identifiers at
    // load time, in ascending order: while the list is ascending a search is
    // a bisection and an identifier above the last one is new.
    bool m_bAscending = true;
};

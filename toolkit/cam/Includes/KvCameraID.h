#pragma once
// Camera identifiers of the camera registry: the two identification bytes a
// network video-interface device reports for the capture module its camera is
// attached to (first the module family, then the module index), as one
// number: family << 8 | index.

#include <cstddef>
#include <cstdint>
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
    CameraIDList(std::initializer_list<KvCameraID> ids) : m_Ids(ids) {}

    // Adds an identifier once; a repeated one is ignored.
    void Add(KvCameraID id);
    bool Contains(KvCameraID id) const;
    size_t GetCount() const { return m_Ids.size(); }
    KvCameraID Get(size_t index) const { return index < m_Ids.size() ? m_Ids[index] : 0; }
    void Clear() { m_Ids.clear(); }

private:
    std::vector<KvCameraID> m_Ids;
};

/*
 * Keeps camera identifiers free of duplicates and tracks whether they are still strictly
 * ascending, so lookups can binary search instead of scanning.
 */
#include "KvCameraID.h"

#include <algorithm>

void CameraIDList::Add(KvCameraID id) {
    if (m_bAscending && (m_Ids.empty() || id > m_Ids.back())) {
        m_Ids.push_back(id);
    } else if (!Contains(id)) {
        m_Ids.push_back(id);
        m_bAscending = false;
    }
}

bool CameraIDList::Contains(KvCameraID id) const {
    if (m_bAscending) {
        return std::binary_search(m_Ids.begin(), m_Ids.end(), id);
    }
    return std::find(m_Ids.begin(), m_Ids.end(), id) != m_Ids.end();
}

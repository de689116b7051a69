#include "KvCameraID.h"

#include <algorithm>

void CameraIDList::Add(KvCameraID id) {
    if (!Contains(id)) {
        m_Ids.push_back(id);
    }
}

bool CameraIDList::Contains(KvCameraID id) const {
    return std::find(m_Ids.begin(), m_Ids.end(), id) != m_Ids.end();
}

// One feature of the camera read or written by name, with the result code and
// error record of the device object instead of the node map's exceptions.
#include "KvGigEVisionDeviceImpl.h"

using namespace GenApi;

namespace {

// Categories are values to the node map, but they have none to show.
bool HasValue(INode* node) {
    return CValuePtr(node).IsValid() && !CCategoryPtr(node).IsValid();
}

}  // namespace

KvResult KvGigEVisionDeviceImpl::FindFeature(const KvString& name, KvResult unavailable,
                                             INode*& node) {
    if (!m_Device.IsConnected()) {
        return Fail(KV_NOT_CONNECTED_TEXT, KvCode::WRONG_STATE, __LINE__);
    }
    if (!m_bGenICamAvailable || !m_pNodeMap || !m_pNodeMap->_IsLoaded()) {
        return GenICamUnavailable(unavailable, __LINE__);
    }
    node = m_pNodeMap->_GetNode(name.str());
    if (!node) {
        return Fail("Device does not have \"" + name.str() + "\" node!", KvCode::MISSING_FEATURE,
                    __LINE__);
    }
    return KvCode::OK;
}

KvResult KvGigEVisionDevice::GetFeature(const KvString& name, KvString& value) {
    KvGigEVisionDeviceImpl& d = *m_pImpl;
    INode* node = nullptr;
    if (const KvResult r = d.FindFeature(name, KvCode::GENICAM_UNAVAILABLE, node);
        r != KvCode::OK) {
        return r;
    }
    if (!HasValue(node)) {
        return d.Fail("\"" + name.str() + "\" has no value", KvCode::INVALID_ARGUMENT, __LINE__);
    }
    return d.Guarded([&] {
        value = KvString(CValuePtr(node)->ToString());
        return KvCode::OK;
    });
}

KvResult KvGigEVisionDevice::SetFeature(const KvString& name, const KvString& value) {
    KvGigEVisionDeviceImpl& d = *m_pImpl;
    INode* node = nullptr;
    if (const KvResult r = d.FindFeature(name, KvCode::WRONG_STATE, node); r != KvCode::OK) {
        return r;
    }
    if (!HasValue(node)) {
        return d.Fail("\"" + name.str() + "\" has no value", KvCode::INVALID_ARGUMENT, __LINE__);
    }
    return d.Guarded([&] {
        if (CCommandPtr command = node; command.IsValid()) {
            command->Execute(true);
        } else {
            CValuePtr(node)->FromString(value.str(), true);
        }
        return KvCode::OK;
    });
}

// Saving and loading a device with its feature values, and its configuration
// sheet.
#include "GenICamRepository.h"
#include "KvDialogHook.h"
#include "KvGigEVisionDeviceImpl.h"

namespace P = KvGigEVisionParam;

namespace {

constexpr const char* SECTION = "repository";

// Makes the toolkit device's own section (written by its SaveToXML) the
// current element, so that this object's sections nest inside it.
KvResult LocateDeviceInXML(const KvDevice& device, KvXMLDocument& doc, KvErrorInterface& error) {
    const KvString name = device.GetRepositoryName();
    if (doc.GoToElement(SECTION) == 0) {
        do {
            KvString candidate;
            if (doc.GetAttribute("name", candidate) == 0 && candidate == name) {
                return KvCode::OK;
            }
        } while (doc.GoToNext(SECTION) == 0);
        doc.GoToParent();
    }
    return error.SetErrorInfo(
        "No settings for the device \"" + name.str() + "\" in the XML document",
        KvCode::MISSING_XML, KV_GEV_SOURCE, __LINE__);
}

}  // namespace

KvResult KvGigEVisionDevice::SaveToXML(KvXMLDocument& doc) const {
    KvGigEVisionDeviceImpl& d = *m_pImpl;
    auto& self = const_cast<KvGigEVisionDevice&>(*this);
    if (d.m_Device.SaveToXML(doc) != KvCode::OK) {
        return self.SetErrorInfo(d.m_Device);
    }
    if (const KvResult r = LocateDeviceInXML(d.m_Device, doc, self); r != KvCode::OK) {
        return r;
    }
    if (const KvResult r = KvPersistentRepository::SaveToXML(doc); r != KvCode::OK) {
        doc.GotoParentElement();
        return r;
    }
    if (d.m_Device.IsConnected() && d.m_pNodeMap && d.m_pNodeMap->_IsLoaded()) {
        // Filling reads every feature from the camera.
        const KvResult r = d.Guarded([&] {
            GenICamRepository features;
            features.FillFromNodeMap(*d.m_pNodeMap);
            const KvResult saved = features.SaveToXML(doc);
            if (saved != KvCode::OK) {
                self.SetErrorInfo(features);
            }
            return saved;
        });
        if (r != KvCode::OK) {
            doc.GotoParentElement();
            return r;
        }
    }
    doc.GotoParentElement();
    return KvCode::OK;
}

KvResult KvGigEVisionDevice::LoadFromXML(KvXMLDocument& doc) {
    KvGigEVisionDeviceImpl& d = *m_pImpl;
    if (d.m_Device.LoadFromXML(doc) != KvCode::OK) {
        return SetErrorInfo(d.m_Device);
    }
    if (const KvResult r = LocateDeviceInXML(d.m_Device, doc, *this); r != KvCode::OK) {
        return r;
    }
    // The source is fixed only while connected: before a connection it stays
    // writable, so that Connect and the selection dialog can still set it.
    uint32_t attributes = 0;
    GetAttributes(P::XML_SOURCE, attributes);
    d.SetReadOnly(P::XML_SOURCE, false);
    const KvResult loaded = KvPersistentRepository::LoadFromXML(doc);
    d.SetReadOnly(P::XML_SOURCE, (attributes & KV_ATTRIBUTE_READ_ONLY) != 0);
    if (loaded != KvCode::OK) {
        doc.GotoParentElement();
        return loaded;
    }
    if (d.m_Device.IsConnected() && d.m_pNodeMap && d.m_pNodeMap->_IsLoaded()) {
        const KvResult r = d.Guarded([&] {
            GenICamRepository features;
            features.FillFromNodeMap(*d.m_pNodeMap);
            // A configuration saved while disconnected has no feature values.
            const KvResult stored = features.LoadFromXML(doc);
            if (stored == KvCode::OK) {
                return features.ApplyToNodeMap(*d.m_pNodeMap);
            }
            if (stored != KvCode::MISSING_XML) {
                SetErrorInfo(features);
                return stored;
            }
            return KvCode::OK;
        });
        if (r != KvCode::OK) {
            doc.GotoParentElement();
            return r;
        }
    }
    doc.GotoParentElement();
    return KvCode::OK;
}

KvResult KvGigEVisionDevice::ShowDialog(void* parent) {
    KvGigEVisionDeviceImpl& d = *m_pImpl;
    if (!d.m_Device.IsConnected()) {
        return d.Fail("Device is not connected!", KvCode::WRONG_STATE, __LINE__);
    }
    if (!d.m_bGenICamAvailable) {
        return d.GenICamUnavailable(KvCode::WRONG_STATE, __LINE__);
    }
    int64_t control = 1;
    d.m_Device.GetParameter(KvDeviceParam::CONTROL, control);
    KvString title = "Configuration";
    if (control == 0) {
        title += " - Multicast Slave";
    }
    // The sheet (explorer, colour adjustment, the device's own pages behind
    // the unlock code) belongs to the program's user interface.
    const KvResult answer = KvShowDialog({KV_DIALOG_GIGE_SHEET, title, this, parent});
    if (answer == KvCode::NOT_SUPPORTED) {
        return d.Fail(KV_NO_INTERFACE_TEXT, KvCode::NOT_SUPPORTED, __LINE__);
    }
    return answer == KvCode::OK ? KvCode::OK : KvCode::ABORTED;
}

/*
 * Ties the toolkit device to a GigE Vision device object through an implementation record, which
 * owns the transport device, the port and node map, the bound nodes and the acquisition-mode
 * table. The constructor adds the software parameters, and setting the XML source parameter parses
 * it into the derived location parameters. Connect opens the transport, loads the GenICam file
 * named by those parameters (or by the device's own URLs when the source is empty) and binds the
 * nodes; only then are node-map calls usable. Disconnect stops the workers first, then closes the
 * transport and drops the GenICam objects, so a later Connect builds a fresh map.
 */
#include "KvGigEVisionDevice.h"

#include "KvConfig.h"
#include "KvDialogHook.h"
#include "KvGigEVisionDeviceImpl.h"
#include "KvGvcp.h"

using namespace GenApi;
namespace P = KvGigEVisionParam;

namespace {

// Toolkit device parameter: set true by every GigE Vision device object.
constexpr uint32_t DEVICE_GENICAM_FLAG = 4096;

// Ranges and defaults as the numbers are written (empty: no range).
struct SoftwareParameter {
    uint32_t m_nId;
    const char* m_pName;
    uint32_t m_nType;
    // Min, max and default are parsed when the parameters are added. Doubles use stod and the
    // others use stoll with base 0, so hexadecimal such as 0x7FFFFFFFFFFFFFFF is accepted; text
    // parameters use only the default.
    const char* m_pMin;
    const char* m_pMax;
    const char* m_pDefault;
    uint32_t m_nAttributes;
};

// In the order they are added; the attribute words are exact.
constexpr SoftwareParameter SOFTWARE_PARAMETERS[] = {
    {P::CONVERSION_FLAGS, "Conversion Flags", KvParameterType::INT64, "0", "0x7FFFFFFFFFFFFFFF",
     "0", 0x2B},
    {P::RED_GAIN, "RGB Filter Red Gain", KvParameterType::DOUBLE, "0.0001", "1000", "1", 0x0A},
    {P::GREEN_GAIN, "RGB Filter Green Gain", KvParameterType::DOUBLE, "0.0001", "1000", "1", 0x0A},
    {P::BLUE_GAIN, "RGB Filter Blue Gain", KvParameterType::DOUBLE, "0.0001", "1000", "1", 0x0A},
    {P::RED_OFFSET, "RGB Filter Red Offset", KvParameterType::INT64, "0", "65535", "0", 0x0A},
    {P::GREEN_OFFSET, "RGB Filter Green Offset", KvParameterType::INT64, "0", "65535", "0", 0x0A},
    {P::BLUE_OFFSET, "RGB Filter Blue Offset", KvParameterType::INT64, "0", "65535", "0", 0x0A},
    {P::BAD_IMAGE_PASSTHROUGH, "Bad Image Passthrough", KvParameterType::BOOL, "0", "1", "0", 0x08},
    {P::IGNORE_MISSING_PACKETS, "Ignore Missing Packets", KvParameterType::BOOL, "0", "1", "0",
     0x08},
    {P::MAX_PENDING_REQUESTS, "Maximum Pending Requests", KvParameterType::INT64, "0", "4096", "32",
     0x28},
    {P::XML_SOURCE, "GenICam XML Source", KvParameterType::TEXT, "", "", "", 0x08},
    {P::XML_LOCATION, "GenICam XML Location", KvParameterType::TEXT, "", "", "", 0x33},
    {P::XML_FILENAME, "GenICam XML Filename", KvParameterType::TEXT, "", "", "", 0x33},
    {P::XML_EXTENSION, "GenICam XML Extension", KvParameterType::TEXT, "", "", "", 0x33},
    {P::XML_VENDOR, "GenICam XML Repository Vendor", KvParameterType::TEXT, "", "", "", 0x33},
    {P::XML_MODEL, "GenICam XML Repository Model", KvParameterType::TEXT, "", "", "", 0x33},
    {P::XML_ADDRESS, "GenICam XML File Address", KvParameterType::INT64, "0", "4294967295", "0",
     0x33},
    {P::XML_LENGTH, "GenICam XML File Length", KvParameterType::INT64, "0", "4294967295", "0",
     0x33},
};

}  // namespace

// ---- implementation record -------------------------------------------------

KvGigEVisionDeviceImpl::KvGigEVisionDeviceImpl(KvGigEVisionDevice& owner) : m_Owner(owner) {
    m_bGenICamAvailable = KvGigEVisionDevice::IsAvailable();
    m_Device.AddParameter("GenICam Device", KvParameterType::BOOL, DEVICE_GENICAM_FLAG);
    m_Device.SetParameter(DEVICE_GENICAM_FLAG, true);
    if (m_bGenICamAvailable) {
        // Port and node map exist only when GenICam is available. Otherwise they stay null, which
        // LoadGenICamXML, GetNodeMap and GetNodeType check.
        m_pPort = std::make_unique<KvGigEVisionPort>(m_Device);
        m_pNodeMap = std::make_unique<CNodeMapRef>("Device");
    }
    // The record itself is the callback context, and the destructor unregisters it.
    m_Device.RegisterCallback(KvDevice::CALLBACK_EVENT, &OnDeviceEvent, this);
}

KvGigEVisionDeviceImpl::~KvGigEVisionDeviceImpl() {
    // The device's threads must not reach a record that is going away.
    m_Device.RegisterCallback(KvDevice::CALLBACK_EVENT, nullptr, nullptr);
}

// Records the message against the owner with this source and line, and returns what SetErrorInfo
// returns.
KvResult KvGigEVisionDeviceImpl::Fail(std::string_view message, KvResult code, int line) {
    return m_Owner.SetErrorInfo(message, code, KV_GEV_SOURCE, line);
}

// Must run inside a catch handler, since the bare throw rethrows the exception being handled. A
// GenICam exception is recorded as REFUSED with its own file and line, using the caller's text if
// given or else its own description. A KvErrorInfo is handed to the owner. If that yields OK, or
// for any other exception, an unexpected-exception failure is recorded instead.
KvResult KvGigEVisionDeviceImpl::RecordException(const char* message) {
    try {
        throw;
    } catch (const GenICam::GenericException& e) {
        return m_Owner.SetErrorInfo(message ? message : e.GetDescription(), KvCode::REFUSED,
                                    e.GetSourceFileName(), static_cast<int>(e.GetSourceLine()));
    } catch (const KvErrorInfo& error) {
        if (const KvResult code = m_Owner.SetErrorInfo(error); code != KvCode::OK) {
            return code;
        }
    } catch (...) {
    }
    return Fail("Unexpected exception", KvCode::EXCEPTION, __LINE__);
}

// A failed read leaves the value at its default: an empty text here and zero in GetInt.
KvString KvGigEVisionDeviceImpl::GetText(uint32_t id) const {
    KvString value;
    m_Owner.GetParameter(id, value);
    return value;
}

int64_t KvGigEVisionDeviceImpl::GetInt(uint32_t id) const {
    int64_t value = 0;
    m_Owner.GetParameter(id, value);
    return value;
}

// Read, change, write: only the read-only bit changes and the other attribute bits are kept.
void KvGigEVisionDeviceImpl::SetReadOnly(uint32_t id, bool readOnly) {
    uint32_t attributes = 0;
    m_Owner.GetAttributes(id, attributes);
    attributes =
        readOnly ? (attributes | KV_ATTRIBUTE_READ_ONLY) : (attributes & ~KV_ATTRIBUTE_READ_ONLY);
    m_Owner.SetAttributes(id, attributes);
}

// The toolkit raises event 0 when the camera may have lost its image format
// (it was reconfigured behind our back); writing the values back makes the
// camera and the node map agree again.
void KvGigEVisionDeviceImpl::OnDeviceEvent(void* context, uint32_t event, uint32_t) {
    // Ignores every event but 0, a null context, and a map that is not loaded. It acts only when
    // the device's CONTROL parameter can be read and is nonzero, and writes each value back as its
    // current value.
    auto* self = static_cast<KvGigEVisionDeviceImpl*>(context);
    if (event != 0 || !self || !self->m_bGenICamAvailable || !self->m_pNodeMap ||
        !self->m_pNodeMap->_IsLoaded()) {
        return;
    }
    int64_t control = 0;
    if (self->m_Device.GetParameter(KvDeviceParam::CONTROL, control) != 0 || control == 0) {
        return;
    }
    try {
        self->m_ptrWidth->SetValue(self->m_ptrWidth->GetValue(false), true);
        self->m_ptrHeight->SetValue(self->m_ptrHeight->GetValue(false), true);
        self->m_ptrPixelFormat->SetIntValue(self->m_ptrPixelFormat->GetIntValue(), true);
    } catch (...) {
        // Nobody to tell on the device's thread; the next access reports it.
    }
}

// Looks up the nodes by name and fails on the first missing one of the six required, in list
// order. AcquisitionFrameCount and TLParamsLocked may be absent and are checked where they are
// used.
KvResult KvGigEVisionDeviceImpl::BindNodes() {
    const CNodeMapRef& map = *m_pNodeMap;
    m_ptrWidth = map._GetNode("Width");
    m_ptrHeight = map._GetNode("Height");
    m_ptrPixelFormat = map._GetNode("PixelFormat");
    m_ptrAcquisitionStart = map._GetNode("AcquisitionStart");
    m_ptrAcquisitionStop = map._GetNode("AcquisitionStop");
    m_ptrAcquisitionFrameCount = map._GetNode("AcquisitionFrameCount");
    m_ptrAcquisitionMode = map._GetNode("AcquisitionMode");
    m_ptrTLParamsLocked = map._GetNode("TLParamsLocked");
    const std::pair<const char*, bool> required[] = {
        {"Width", m_ptrWidth.IsValid()},
        {"Height", m_ptrHeight.IsValid()},
        {"PixelFormat", m_ptrPixelFormat.IsValid()},
        {"AcquisitionStart", m_ptrAcquisitionStart.IsValid()},
        {"AcquisitionStop", m_ptrAcquisitionStop.IsValid()},
        {"AcquisitionMode", m_ptrAcquisitionMode.IsValid()},
    };
    for (const auto& [name, bound] : required) {
        if (!bound) {
            return Fail(std::string("Device does not have \"") + name + "\" node!",
                        KvCode::MISSING_FEATURE, __LINE__);
        }
    }
    NodeList_t entries;
    m_ptrAcquisitionMode->GetEntries(entries);
    // Entries are keyed by name without the EnumEntry_AcquisitionMode_ prefix, so
    // EnumEntry_AcquisitionMode_SingleFrame maps SingleFrame to its value. Nodes that are not enum
    // entries are skipped. The table is not cleared here; Connect clears it before loading.
    for (INode* node : entries) {
        CEnumEntryPtr entry = node;
        if (!entry.IsValid()) {
            continue;
        }
        std::string name = node->GetName();
        const std::string prefix = "EnumEntry_AcquisitionMode_";
        if (const size_t at = name.find(prefix); at != std::string::npos) {
            name.erase(at, prefix.size());
        }
        m_AcquisitionModes[KvString(name)] = entry->GetValue();
    }
    return KvCode::OK;
}

// The node pointers are released before the map that holds their nodes, and the port after the
// map. Both map and port become null, so Connect makes new ones.
void KvGigEVisionDeviceImpl::ReleaseGenICam() {
    m_ptrWidth.Release();
    m_ptrHeight.Release();
    m_ptrPixelFormat.Release();
    m_ptrAcquisitionStart.Release();
    m_ptrAcquisitionStop.Release();
    m_ptrAcquisitionMode.Release();
    m_ptrAcquisitionFrameCount.Release();
    m_ptrTLParamsLocked.Release();
    m_pNodeMap.reset();
    m_pPort.reset();
}

// ---- device object ---------------------------------------------------------

KvGigEVisionDevice::KvGigEVisionDevice()
    : m_pImpl(std::make_unique<KvGigEVisionDeviceImpl>(*this)) {
    SetRepositoryName("GEV - Software Specific Parameters");
    SetRepositoryIdentifier(16000);
    SetRepositoryGroup("Gigabit Ethernet Vision");
    AddSoftwareParameters();
}

KvGigEVisionDevice::~KvGigEVisionDevice() {
    // The workers grab through this object: they end before it goes.
    m_pImpl->StopAllGrabbing();
}

// Read-only checking is off while the table is applied, and each parameter gets its range and
// default before its attribute word.
void KvGigEVisionDevice::AddSoftwareParameters() {
    EnableReadOnlyChecking(false);
    for (const SoftwareParameter& p : SOFTWARE_PARAMETERS) {
        AddParameter(p.m_pName, p.m_nType, p.m_nId);
        if (p.m_nType == KvParameterType::DOUBLE) {
            SetParameterRange(p.m_nId, std::stod(p.m_pMin), std::stod(p.m_pMax));
            SetParameterDefault(p.m_nId, std::stod(p.m_pDefault));
        } else if (p.m_nType != KvParameterType::TEXT) {
            SetParameterRange(p.m_nId, int64_t{std::stoll(p.m_pMin, nullptr, 0)},
                              int64_t{std::stoll(p.m_pMax, nullptr, 0)});
            SetParameterDefault(p.m_nId, int64_t{std::stoll(p.m_pDefault, nullptr, 0)});
        } else {
            SetParameterDefault(p.m_nId, KvString(p.m_pDefault));
        }
        SetAttributes(p.m_nId, p.m_nAttributes);
    }
    EnableReadOnlyChecking(true);
}

// Only a real set, not a check, parses the source, and the parse runs before the base class stores
// the value.
KvResult KvGigEVisionDevice::OnParameterSet(uint32_t index, uint32_t id, const KvString& name,
                                            bool bCheckOnly, const KvString& textValue,
                                            int64_t intValue, double realValue) {
    if (id == P::XML_SOURCE && !bCheckOnly) {
        m_pImpl->ParseXMLSource(textValue);
    }
    return KvPersistentRepository::OnParameterSet(index, id, name, bCheckOnly, textValue, intValue,
                                                  realValue);
}

// Order: transport connect; the missing-packet parameter set from the device's capability; a new
// node map and port if a previous disconnect dropped them; the XML source loaded; nodes bound; the
// source locked read-only. Failures from loading onward disconnect the transport again.
KvResult KvGigEVisionDevice::Connect(const KvConfig& config, unsigned long flags) {
    KvGigEVisionDeviceImpl& d = *m_pImpl;
    if (d.m_Device.Connect(config, static_cast<uint32_t>(flags)) != KvCode::OK) {
        return SetErrorInfo(d.m_Device);
    }
    uint32_t capability = 0;
    // An unreadable capability register counts as no packet resend.
    if (d.m_Device.ReadRegister(Gvcp::Reg::GVCP_CAPABILITY, &capability) != KvCode::OK) {
        capability = 0;
    }
    if (capability & Gvcp::GVCP_CAP_PACKET_RESEND) {
        SetParameterRange(P::IGNORE_MISSING_PACKETS, int64_t{0}, int64_t{1});
        d.SetReadOnly(P::IGNORE_MISSING_PACKETS, false);
    } else {
        // Without packet resend the range is pinned to 1, and the parameter is made writable just
        // long enough to set it true, then locked read-only. With resend, the range and
        // writability are restored, undoing an earlier pin.
        SetParameterRange(P::IGNORE_MISSING_PACKETS, int64_t{1}, int64_t{1});
        d.SetReadOnly(P::IGNORE_MISSING_PACKETS, false);
        SetParameter(P::IGNORE_MISSING_PACKETS, true);
        d.SetReadOnly(P::IGNORE_MISSING_PACKETS, true);
    }
    if (!d.m_bGenICamAvailable) {
        return d.GenICamUnavailable(KvCode::WRONG_STATE, __LINE__);
    }
    if (!d.m_pNodeMap) {
        // Connecting again after a disconnection: a fresh map and port.
        d.m_pPort = std::make_unique<KvGigEVisionPort>(d.m_Device);
        d.m_pNodeMap = std::make_unique<CNodeMapRef>("Device");
    }
    const KvString source = d.GetText(P::XML_SOURCE);
    d.m_AcquisitionModes.clear();
    // An empty source uses the device's first URL, then its second. Each SetParameter parses the
    // new source through OnParameterSet, and the second URL is tried only if the first load fails.
    if (source.IsEmpty()) {
        KvString first, second;
        KvReadGenICamUrls(d.m_Device, first, second);
        SetParameter(P::XML_SOURCE, first);
        if (d.LoadGenICamXML() != KvCode::OK) {
            SetParameter(P::XML_SOURCE, second);
            if (d.LoadGenICamXML() != KvCode::OK) {
                d.m_Device.Disconnect();
                return d.Fail("Unable to retrieve XML file", KvCode::ABORTED, __LINE__);
            }
        }
    } else {
        // interactive shows the XML selection dialog first. NOT_SUPPORTED and any other non-OK
        // answer each disconnect with their own message.
        if (source == "interactive") {
            const KvResult answer =
                KvShowDialog({KV_DIALOG_GENICAM_XML, "GenICam XML selection", this, nullptr});
            if (answer == KvCode::NOT_SUPPORTED) {
                d.m_Device.Disconnect();
                return d.Fail(KV_NO_INTERFACE_TEXT, KvCode::NOT_SUPPORTED, __LINE__);
            }
            if (answer != KvCode::OK) {
                d.m_Device.Disconnect();
                return d.Fail("Aborted by user!", KvCode::ABORTED, __LINE__);
            }
        }
        if (const KvResult r = d.LoadGenICamXML(); r != KvCode::OK) {
            d.m_Device.Disconnect();
            return r;
        }
    }
    // A camera that refuses a register the modes depend on fails here, like
    // one that lacks a node.
    if (const KvResult r = d.Guarded([&] { return d.BindNodes(); }); r != KvCode::OK) {
        d.m_AcquisitionModes.clear();
        d.ReleaseGenICam();
        d.m_Device.Disconnect();
        return r;
    }
    // The source stays read-only while connected; Disconnect unlocks it.
    d.SetReadOnly(P::XML_SOURCE, true);
    return KvCode::OK;
}

// When not connected this does nothing and succeeds. If the transport refuses to disconnect, the
// GenICam objects and the source lock stay as they were.
KvResult KvGigEVisionDevice::Disconnect() {
    KvGigEVisionDeviceImpl& d = *m_pImpl;
    if (!d.m_Device.IsConnected()) {
        return KvCode::OK;
    }
    // The workers use the node map and the channels that go away now.
    d.StopAllGrabbing();
    if (const KvResult r = d.m_Device.Disconnect(); r != KvCode::OK) {
        return r;
    }
    d.ReleaseGenICam();
    d.SetReadOnly(P::XML_SOURCE, false);
    return KvCode::OK;
}

KvDevice& KvGigEVisionDevice::GetDevice() const {
    return m_pImpl->m_Device;
}

KvResult KvGigEVisionDevice::UpdateToCamera(bool) const {
    return KvCode::OK;
}

KvResult KvGigEVisionDevice::ResetCamera() {
    return m_pImpl->Fail("Camera reset is not supported at the moment", KvCode::NOT_SUPPORTED,
                         __LINE__);
}

// Only the low 32 bits are handed out: 0x100000102 gives 0x102.
unsigned long KvGigEVisionDevice::GetPixelConversionFlags() const {
    int64_t flags = 0;
    GetParameter(P::CONVERSION_FLAGS, flags);
    return static_cast<unsigned long>(flags & 0xFFFFFFFF);
}

KvRGBFilter& KvGigEVisionDevice::GetRGBFilter() const {
    return m_pImpl->m_RGBFilter;
}

// The pointer stays valid until ReleaseGenICam, which Disconnect or a failed Connect runs.
KvResult KvGigEVisionDevice::GetNodeMap(CNodeMapRef** map) {
    if (!m_pImpl->m_bGenICamAvailable || !m_pImpl->m_pNodeMap) {
        return m_pImpl->GenICamUnavailable(KvCode::WRONG_STATE, __LINE__);
    }
    *map = m_pImpl->m_pNodeMap.get();
    return KvCode::OK;
}

KvResult KvGigEVisionDevice::GetNodeMap(const CNodeMapRef** map) const {
    if (!m_pImpl->m_bGenICamAvailable || !m_pImpl->m_pNodeMap) {
        return m_pImpl->GenICamUnavailable(KvCode::WRONG_STATE, __LINE__);
    }
    *map = m_pImpl->m_pNodeMap.get();
    return KvCode::OK;
}

// A null node makes every smart pointer below invalid, so an unknown or unloaded name falls
// through to the last value. Types are tried in the order integer, float, boolean, string,
// enumeration, and the first match wins.
uint32_t KvGigEVisionDevice::GetNodeType(const KvString& name) {
    if (!m_pImpl->m_bGenICamAvailable || !m_pImpl->m_pNodeMap) {
        return m_pImpl->GenICamUnavailable(KvCode::GENICAM_UNAVAILABLE, __LINE__);
    }
    // A name the map does not have is "any other node": asking must not throw.
    INode* node =
        m_pImpl->m_pNodeMap->_IsLoaded() ? m_pImpl->m_pNodeMap->_GetNode(name.str()) : nullptr;
    if (CIntegerPtr(node).IsValid()) {
        return KvParameterType::INT64;
    }
    if (CFloatPtr(node).IsValid()) {
        return KvParameterType::DOUBLE;
    }
    if (CBooleanPtr(node).IsValid()) {
        return KvParameterType::BOOL;
    }
    if (CStringPtr(node).IsValid()) {
        return KvParameterType::TEXT;
    }
    if (CEnumerationPtr(node).IsValid()) {
        return KvParameterType::ENUM;
    }
    return 14;
}

// The mode name must match a key built by BindNodes exactly, with the prefix removed and the case
// as in the XML.
KvResult KvGigEVisionDevice::GetAcquisitionModeValue(const KvString& mode, int64_t& value) {
    const auto it = m_pImpl->m_AcquisitionModes.find(mode);
    if (it == m_pImpl->m_AcquisitionModes.end()) {
        return m_pImpl->Fail(
            "The acquisition mode \"" + mode.str() + "\" is not supported by the device!",
            KvCode::INVALID_ARGUMENT, __LINE__);
    }
    value = it->second;
    return KvCode::OK;
}

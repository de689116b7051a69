/*
 * Finds GigE Vision devices through GvcpDiscovery, first by unicast to the given addresses and
 * then by broadcast on the given interfaces. Each answer becomes a KvDeviceRecord whose IP is
 * wrapped in brackets. The records are either handed back to the caller or added to a KvConfig one
 * entry per device through FillEntry. SelectDevice instead lets a dialog pick a single record.
 */
#include "KvDeviceFinder.h"

#include "GvcpDiscovery.h"
#include "KvConfig.h"
#include "KvDialogHook.h"

namespace {

KvString WithoutBrackets(const KvString& text) {
    const std::string& s = text.str();
    if (s.size() >= 2 && s.front() == '[' && s.back() == ']') {
        return KvString(s.substr(1, s.size() - 2));
    }
    return text;
}

KvDeviceRecord ToRecord(const GvcpDiscoveredDevice& device) {
    KvDeviceRecord record;
    record.m_sName = device.m_sName;
    // The brackets added here are the ones WithoutBrackets strips when a record's IP is passed
    // back as a unicast address.
    record.m_sIp = KvString("[" + device.m_sIp.str() + "]");
    record.m_sMac = device.m_sMac;
    record.m_sAdapterID = device.m_sAdapterID;
    record.m_nCommunicationMode = KvCommunicationMode::GIGE_VISION_SOCKETS;
    record.m_sDetail1 = KvString(device.m_sManufacturer.str() + " " + device.m_sModel.str());
    record.m_sDetail2 = device.m_sSerialNumber;
    record.m_nId[0] = device.m_nCameraId[0];
    record.m_nId[1] = device.m_nCameraId[1];
    return record;
}

}  // namespace

// Both discovery passes fill the same vector, and nothing removes a device that answers both.
// Results are appended to found and never replace its contents. A broadcast with no interfaces
// fails after the unicast pass has already run.
KvResult KvDeviceFinder::Find(const KvFindOptions& options, std::vector<KvDeviceRecord>& found) {
    GvcpDiscovery discovery;
    discovery.SetAnswerTimeout(options.m_nAnswerTimeoutMs);
    std::vector<GvcpDiscoveredDevice> devices;
    if (!options.m_Addresses.empty()) {
        std::vector<KvString> addresses;
        for (const KvString& a : options.m_Addresses) {
            addresses.push_back(WithoutBrackets(a));
        }
        if (discovery.DiscoverUnicast(addresses, devices) != KvCode::OK) {
            return SetErrorInfo(discovery);
        }
    }
    if (options.m_bBroadcast) {
        if (options.m_Interfaces.empty()) {
            return KV_ERROR("A broadcast needs at least one interface", KvCode::INVALID_ARGUMENT);
        }
        if (discovery.DiscoverBroadcast(options.m_Interfaces, devices) != KvCode::OK) {
            return SetErrorInfo(discovery);
        }
    }
    for (const GvcpDiscoveredDevice& device : devices) {
        found.push_back(ToRecord(device));
    }
    ClearErrorInfo();
    return KvCode::OK;
}

// Each record adds a config entry and then fills it. The first failure stops the loop, and the
// entries added before it remain.
KvResult KvDeviceFinder::Find(const KvFindOptions& options, KvConfig& config) {
    std::vector<KvDeviceRecord> found;
    if (const KvResult r = Find(options, found); r != KvCode::OK) {
        return r;
    }
    for (const KvDeviceRecord& record : found) {
        if (config.AddDevice() != KvCode::OK || FillEntry(record, config) != KvCode::OK) {
            return SetErrorInfo(config);
        }
    }
    return KvCode::OK;
}

// The chosen record is copied into entry only on OK. A failure that left no error on this finder
// gets a generic message.
KvResult KvDeviceFinder::SelectDevice(KvDeviceRecord& entry, void* parent, const char* title) {
    ClearErrorInfo();
    KvDeviceRecord chosen;
    const KvResult result =
        KvShowDialog({KV_DIALOG_SELECT_DEVICE, title ? title : "", this, parent, &chosen});
    if (result == KvCode::OK) {
        entry = chosen;
    } else if (result == KvCode::NOT_SUPPORTED) {
        KV_ERROR(KV_NO_INTERFACE_TEXT, result);
    } else if (result == KvCode::ABORTED) {
        KV_ERROR("The device selection was cancelled", result);
    } else if (GetErrorInfo() == KvCode::OK) {
        // A dialog that failed without saying why on this finder.
        KV_ERROR("The device selection failed", result);
    }
    return result;
}

// Sets the fields in a fixed order and stops at the first failing call, returning its code.
KvResult KvDeviceFinder::FillEntry(const KvDeviceRecord& record, KvConfig& config) {
    namespace P = KvConfigParam;
    KvResult r = config.SetParameter(P::DEVICE_NAME, record.m_sName);
    if (r == KvCode::OK)
        r = config.SetParameter(P::IP_ADDRESS, record.m_sIp);
    if (r == KvCode::OK)
        r = config.SetParameter(P::MAC_ADDRESS, record.m_sMac);
    if (r == KvCode::OK)
        r = config.SetParameter(P::ADAPTER_ID, record.m_sAdapterID);
    if (r == KvCode::OK)
        r = config.SetParameter(P::COMMUNICATION_MODE, record.m_nCommunicationMode);
    if (r == KvCode::OK)
        r = config.SetParameter(P::MULTI_TARGET_MODE, record.m_nMultiTargetMode);
    if (r == KvCode::OK)
        r = config.SetParameter(P::MASTER, record.m_nMaster);
    if (r == KvCode::OK)
        r = config.SetParameter(P::MULTICAST_ADDRESS, record.m_sMulticastAddress);
    if (r == KvCode::OK)
        r = config.SetParameter(P::DEVICE_DETAIL_1, record.m_sDetail1);
    if (r == KvCode::OK)
        r = config.SetParameter(P::DEVICE_DETAIL_2, record.m_sDetail2);
    return r;
}

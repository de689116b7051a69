// The driver control call that reads the host's network adapter: the adapter
// is the one the device's control channel is reached from.
#include <cstring>
#include <string>

#include "GvcpClient.h"
#include "KvDevice.h"
#include "KvNetworkAdapter.h"

KvResult KvDevice::ReadAdapterRegister(const void* input, uint32_t inputSize, void* output,
                                       uint32_t outputSize, uint32_t* returned) {
    if (!input || inputSize < 8 || !output || outputSize < 4) {
        return KV_ERROR("The adapter read takes an access kind and an address, and gives 4 bytes",
                        KvCode::INVALID_ARGUMENT);
    }
    if (!m_pClient || !m_bConnected) {
        return KV_ERROR("Not connected", KvCode::NOT_CONNECTED);
    }
    uint32_t request[2];
    std::memcpy(request, input, sizeof request);
    KvNetworkAdapter adapter;
    // A control socket bound to every address says nothing of the adapter:
    // the one whose network holds the device's address is the one that
    // reaches it.
    const uint32_t local = m_pClient->Local().m_nIp;
    if (!KvFindNetworkAdapter(local != 0 ? local : m_pClient->Device().m_nIp, adapter)) {
        return KV_ERROR("No network adapter reaches the device's address", KvCode::NOT_SUPPORTED);
    }
    uint32_t value = 0;
    if (const KvResult r = KvReadAdapterRegister(adapter, request[0], request[1], value);
        r != KvCode::OK) {
        return KV_ERROR("Adapter register " + std::to_string(request[1]) + " of access kind " +
                            std::to_string(request[0]) + " is not available on " + adapter.m_sName,
                        r);
    }
    std::memcpy(output, &value, sizeof value);
    if (returned) {
        *returned = sizeof value;
    }
    return KvCode::OK;
}

/*
 * Mirrors a block of slots in device memory as a parameter repository, one parameter per slot
 * index, each slot a 64-bit value in two big-endian words. Apply writes the whole block and
 * Refresh reads it all back, while read-only parameters are live values that OnParameterGet
 * fetches from the device each time they are read. All device access goes through the owning
 * KvDevice's client after its connection check, and Fail records each error both here and on the
 * device.
 */
#include "KvDeviceExtension.h"

#include <vector>

#include "GvcpClient.h"
#include "KvByteOrder.h"
#include "KvDevice.h"
#include "KvDeviceRegisters.h"

namespace {
// Bytes per parameter: the high word goes at the slot's start and the low word 4 bytes later.
constexpr uint32_t SLOT = KvIoReg::SLOT;
}

KvDeviceExtension::KvDeviceExtension(KvDevice& device, uint32_t id, uint32_t type, uint32_t address,
                                     uint32_t slots)
    : m_Device(device), m_nId(id), m_nType(type), m_nAddress(address), m_nSlots(slots) {
    SetRepositoryIdentifier(id);
}

// The error is copied to the device as well, so a caller that looks only at the device still sees
// why the extension failed.
KvResult KvDeviceExtension::Fail(const KvErrorInterface& source) {
    const KvResult code = SetErrorInfo(source);
    m_Device.SetErrorInfo(*this);
    return code;
}

// Unlike KvDevice::Store, this turns off the read-only check instead of the attribute, so the
// attribute that marks a live slot stays in place.
void KvDeviceExtension::Store(uint32_t id, const KvString& text) {
    const bool checking = IsReadOnlyCheckingEnabled();
    EnableReadOnlyChecking(false);
    SetParameter(id, text);
    EnableReadOnlyChecking(checking);
}

// Read-only parameters within the slot count are live: the device owns them, so Apply skips them
// and every get refetches them.
bool KvDeviceExtension::IsLive(uint32_t id) const {
    uint32_t attributes = 0;
    return id < m_nSlots && GetAttributes(id, attributes) == KvCode::OK &&
           (attributes & KV_ATTRIBUTE_READ_ONLY);
}

KvResult KvDeviceExtension::Apply() {
    if (m_Device.CheckConnected() != KvCode::OK) {
        return Fail(m_Device);
    }
    // The block is written whole in one memory write; live and undeclared slots go out as zeros.
    std::vector<uint8_t> bytes(m_nSlots * SLOT, 0);
    for (uint32_t id = 0; id < m_nSlots; ++id) {
        int64_t value = 0;
        if (IsLive(id) || GetParameterType(id) == KvParameterType::UNKNOWN) {
            continue;  // the device keeps its own value
        }
        if (GetParameter(id, value) != KvCode::OK) {
            return Fail(*this);
        }
        // The cast through uint64_t keeps the sign in the high word: -2 is written as FFFFFFFF
        // FFFFFFFE.
        KvBigEndian::Put32(&bytes[id * SLOT], static_cast<uint32_t>(uint64_t(value) >> 32));
        KvBigEndian::Put32(&bytes[id * SLOT + 4], static_cast<uint32_t>(value));
    }
    if (m_Device.m_pClient->WriteMemory(m_nAddress, bytes) != KvCode::OK) {
        return Fail(*m_Device.m_pClient);
    }
    // Changed marks are cleared only after the device took the whole block.
    ClearAllChanged();
    return KvCode::OK;
}

KvResult KvDeviceExtension::ReadSlots(uint32_t first, uint32_t count) {
    if (m_Device.CheckConnected() != KvCode::OK) {
        return Fail(m_Device);
    }
    // Only the asked-for range is read: first 2 and count 1 read one slot at m_nAddress + 2 *
    // SLOT.
    std::vector<uint8_t> bytes(count * SLOT);
    if (m_Device.m_pClient->ReadMemory(m_nAddress + first * SLOT, bytes) != KvCode::OK) {
        return Fail(*m_Device.m_pClient);
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t id = first + i;
        if (GetParameterType(id) == KvParameterType::UNKNOWN) {
            continue;
        }
        const uint64_t value = (uint64_t{KvBigEndian::Get32(&bytes[i * SLOT])} << 32) |
                               KvBigEndian::Get32(&bytes[i * SLOT + 4]);
        // The check is lifted so live slots can be updated too, then restored to whatever it was
        // before.
        const bool checking = IsReadOnlyCheckingEnabled();
        EnableReadOnlyChecking(false);
        const KvResult stored = SetParameter(id, static_cast<int64_t>(value));
        EnableReadOnlyChecking(checking);
        if (stored != KvCode::OK) {
            KV_ERROR("The device reported a value extension " + std::to_string(m_nId) +
                         " cannot take in parameter " + std::to_string(id),
                     KvCode::PROTOCOL);
            return Fail(*this);
        }
    }
    return KvCode::OK;
}

KvResult KvDeviceExtension::Refresh() {
    const KvResult r = ReadSlots(0, m_nSlots);
    // Changed marks are cleared only when every slot was read.
    if (r == KvCode::OK) {
        ClearAllChanged();
    }
    return r;
}

// Values the device changes by itself (current bits, inputs, current count) are
// read from it whenever they are asked for.
KvResult KvDeviceExtension::OnParameterGet(uint32_t, uint32_t id, const KvString&) {
    // The per-thread flag keeps a get made while ReadSlots is already running from starting
    // another device read; other threads are not affected.
    if (!IsLive(id) || t_bInsideRead) {
        return KvCode::OK;
    }
    t_bInsideRead = true;
    const KvResult r = ReadSlots(id, 1);
    t_bInsideRead = false;
    return r;
}

thread_local bool KvDeviceExtension::t_bInsideRead = false;

// Gives the device's extension for id, with result OK, the device's recorded error, or
// NOT_SUPPORTED when the device gave neither an extension nor an error.
KvDeviceExtension* KvGetExtension(KvDevice& device, uint32_t id, KvResult& result) {
    KvDeviceExtension* extension = device.GetExtension(id);
    result = extension ? KvCode::OK : device.GetErrorInfo();
    if (!extension && result == KvCode::OK) {
        result = KvCode::NOT_SUPPORTED;
    }
    return extension;
}

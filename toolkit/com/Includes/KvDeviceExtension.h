#pragma once
// One sub-unit of a network device as a parameter repository: the ZE Redeze's
// pulse generators, counter, delayer, GPIO look-up table and control bits, and
// the GigE Vision device information of any device. Parameters are set locally
// and reach the device only with Apply; Refresh reads the device's present
// values back. Both record their failure in the extension and, through the
// device, in the device's error record too.
//
// Identifiers and types (KvDevice::GetExtension, GetExtensionCountByType):
//   0..3   type 0     pulse generators: 0 width, 1 delay (uint32, base blocks),
//                     2 granularity (uint32), 3 periodic (bool), 4 level
//                     triggered (uint8)
//   32     type 32    counter 0: 0..3 settings (uint8), 4 count (uint32),
//                     5 current count (uint32, read-only)
//   48     type 48    delayer 0: 0 delay in ticks (int64), 1 and 2 settings (uint8)
//   4096   type 4096  GPIO look-up table: 0..7 input selectors I0..I7
//                     (enumerations whose entries are the device's signal
//                     names), 8 program text
//   4098   type 4098  GPIO function selections (a device of protocol 1.4 or
//                     later): 0..3 the function of outputs 0..3 (uint8, 0..1),
//                     4..7 and 9..12 further selections (uint8)
//   4101   type 4101  control bits: 0 set mask, 1 clear mask (uint16),
//                     2 broadcast (bool), 4 current bits, 5 I/O block inputs
//                     (uint16, read-only). Apply sends the masks.
//   8192   type 8192  GigE Vision device information: 8 first URL, 9 second
//                     URL (text, read-only, filled at connect)
// The register layout behind them is in toolkit/protocol/README.md.

#include <cstdint>

#include "KvParameterRepository.h"

class GvcpClient;
class KvDevice;

class KvDeviceExtension : public KvParameterRepository {
public:
    KvDeviceExtension(KvDevice& device, uint32_t id, uint32_t type, uint32_t address,
                      uint32_t slots);

    uint32_t GetId() const { return m_nId; }
    uint32_t GetType() const { return m_nType; }

    // Writes every writable parameter to the device in one access.
    virtual KvResult Apply();
    // Reads every parameter from the device.
    virtual KvResult Refresh();

protected:
    KvResult OnParameterGet(uint32_t index, uint32_t id, const KvString& name) override;
    // Stores a value the device reported, read-only or not.
    void Store(uint32_t id, const KvString& text);
    // Copies the failure into this extension and the device; returns its code.
    KvResult Fail(const KvErrorInterface& source);
    // Reads parameters first .. first + count - 1 from their slots.
    KvResult ReadSlots(uint32_t first, uint32_t count);
    // A read-only slot: a value the device changes by itself.
    bool IsLive(uint32_t id) const;
    GvcpClient& Client();

    KvDevice& m_Device;

private:
    uint32_t m_nId;
    uint32_t m_nType;
    uint32_t m_nAddress;  // device address of the parameter slots
    uint32_t m_nSlots;    // parameters 0 .. m_nSlots - 1 live in the slots
    static thread_local bool t_bInsideRead;
};

// The device's extension with that identifier, or null with result the error
// the device recorded (26 when it recorded none).
KvDeviceExtension* KvGetExtension(KvDevice& device, uint32_t id, KvResult& result);

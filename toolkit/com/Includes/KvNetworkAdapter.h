#pragma once
// The host's network adapter as the device's driver control call shows it
// (KvDevice::IOCTL_READ_ADAPTER): the adapter that reaches a device, found by
// the local address the device is reached from, and its registers where
// Linux keeps what they hold. Linux gives no access to the chip itself: the
// receive address registers come from the interface's hardware address
// (SIOCGIFHWADDR), the statistics from the kernel's counters of the link
// (getifaddrs); every other register reads as "not supported".

#include <cstdint>
#include <string>

#include "KvErrorInterface.h"

// Access kinds of the read: the PHY register number (MDI), memory, the
// chip's registers by offset (PCI memory), physical memory.
namespace KvAdapterAccess {
inline constexpr uint32_t MDI = 1;
inline constexpr uint32_t MEMORY = 2;
inline constexpr uint32_t PCI_MEMORY = 3;
inline constexpr uint32_t PHYSICAL = 4;
}  // namespace KvAdapterAccess

struct KvNetworkAdapter {
    std::string m_sName;  // "eth0", "lo"
    uint32_t m_nIp = 0;   // host order
    uint32_t m_nMask = 0;
    uint8_t m_Mac[6] = {};
    uint32_t m_nMtu = 0;
    bool m_bUp = false;
    bool m_bRunning = false;
};

// The adapter whose IPv4 network holds the address (host order); false when
// none does.
bool KvFindNetworkAdapter(uint32_t localIp, KvNetworkAdapter& adapter);

// One register of the adapter: 0 and the value, 26 when Linux does not show
// it, 18 for an unknown access kind.
KvResult KvReadAdapterRegister(const KvNetworkAdapter& adapter, uint32_t kind, uint32_t address,
                               uint32_t& value);

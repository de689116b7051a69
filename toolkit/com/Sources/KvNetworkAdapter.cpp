/*
 * Finds the local interface whose subnet holds a given address and answers adapter-chip register
 * reads from what the system reports about that interface. KvFindNetworkAdapter fills a
 * KvNetworkAdapter with the interface's name, address, mask, up and running state, hardware
 * address and MTU. KvReadAdapterRegister then maps a register offset onto that data: the
 * receive-address pair comes from the stored hardware address, and statistics registers come from
 * the kernel's link counters, read fresh on each call. Only PCI memory reads are answered.
 */
#include "KvNetworkAdapter.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_link.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace {

using Counter = uint32_t rtnl_link_stats::*;

// The chip's statistics registers that a counter of the link stands for, by
// the meaning each register has; the byte counts are 64-bit register pairs.
struct StatisticsRow {
    uint32_t m_nOffset;
    Counter m_Counter;
    bool m_bHigh = false;  // the upper half of a 64-bit count
};
// Several offsets can share one counter, and a 64-bit byte count appears as a low row and a high
// row.
const StatisticsRow STATISTICS[] = {
    {0x4000, &rtnl_link_stats::rx_crc_errors},      // CRCERRS
    {0x4004, &rtnl_link_stats::rx_frame_errors},    // ALGNERRC
    {0x400C, &rtnl_link_stats::rx_errors},          // RXERRC
    {0x4010, &rtnl_link_stats::rx_missed_errors},   // MPC
    {0x4018, &rtnl_link_stats::tx_aborted_errors},  // ECOL
    {0x4020, &rtnl_link_stats::tx_window_errors},   // LATECOL
    {0x4028, &rtnl_link_stats::collisions},         // COLC
    {0x4034, &rtnl_link_stats::tx_carrier_errors},  // TNCRS
    {0x4040, &rtnl_link_stats::rx_length_errors},   // RLEC
    {0x4074, &rtnl_link_stats::rx_packets},         // GPRC
    {0x407C, &rtnl_link_stats::multicast},          // MPRC
    {0x4080, &rtnl_link_stats::tx_packets},         // GPTC
    {0x4088, &rtnl_link_stats::rx_bytes},           // GORCL
    {0x408C, &rtnl_link_stats::rx_bytes, true},     // GORCH
    {0x4090, &rtnl_link_stats::tx_bytes},           // GOTCL
    {0x4094, &rtnl_link_stats::tx_bytes, true},     // GOTCH
    {0x40A0, &rtnl_link_stats::rx_dropped},         // RNBC
    {0x40AC, &rtnl_link_stats::rx_over_errors},     // ROC
    {0x40C0, &rtnl_link_stats::rx_bytes},           // TORL
    {0x40C4, &rtnl_link_stats::rx_bytes, true},     // TORH
    {0x40C8, &rtnl_link_stats::tx_bytes},           // TOTL
    {0x40CC, &rtnl_link_stats::tx_bytes, true},     // TOTH
    {0x40D0, &rtnl_link_stats::rx_packets},         // TPR
    {0x40D4, &rtnl_link_stats::tx_packets},         // TPT
};
// The receive-address pair: RAL0 holds the first four hardware-address bytes, and RAH0 holds the
// last two plus the valid bit.
constexpr uint32_t RAL0 = 0x5400;
constexpr uint32_t RAH0 = 0x5404;
constexpr uint32_t RAH_ADDRESS_VALID = 0x80000000;

// Copies the link counters for name from its AF_PACKET entry in getifaddrs, whose ifa_data holds
// them. Returns false when the list cannot be read or no such entry has data.
bool ReadLinkStatistics(const std::string& name, rtnl_link_stats& statistics) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return false;
    }
    bool found = false;
    for (const ifaddrs* a = list; a && !found; a = a->ifa_next) {
        if (a->ifa_addr && a->ifa_addr->sa_family == AF_PACKET && a->ifa_data &&
            name == a->ifa_name) {
            std::memcpy(&statistics, a->ifa_data, sizeof statistics);
            found = true;
        }
    }
    freeifaddrs(list);
    return found;
}

// Returns whether the hardware address was read. A failed MTU query leaves mtu unchanged and does
// not fail the call.
bool ReadHardwareAddress(const std::string& name, uint8_t (&mac)[6], uint32_t& mtu) {
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        return false;
    }
    ifreq request{};
    // At most IFNAMSIZ-1 bytes are copied into the zeroed request, so the name stays terminated.
    std::strncpy(request.ifr_name, name.c_str(), IFNAMSIZ - 1);
    const bool ok = ioctl(s, SIOCGIFHWADDR, &request) == 0;
    if (ok) {
        std::memcpy(mac, request.ifr_hwaddr.sa_data, 6);
    }
    if (ioctl(s, SIOCGIFMTU, &request) == 0) {
        mtu = static_cast<uint32_t>(request.ifr_mtu);
    }
    close(s);
    return ok;
}

}  // namespace

bool KvFindNetworkAdapter(uint32_t localIp, KvNetworkAdapter& adapter) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return false;
    }
    bool found = false;
    for (const ifaddrs* a = list; a && !found; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || !a->ifa_netmask) {
            continue;
        }
        const uint32_t ip =
            ntohl(reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr);
        const uint32_t mask =
            ntohl(reinterpret_cast<const sockaddr_in*>(a->ifa_netmask)->sin_addr.s_addr);
        if ((ip & mask) == (localIp & mask)) {
            adapter.m_sName = a->ifa_name;
            adapter.m_nIp = ip;
            adapter.m_nMask = mask;
            adapter.m_bUp = (a->ifa_flags & IFF_UP) != 0;
            adapter.m_bRunning = (a->ifa_flags & IFF_RUNNING) != 0;
            found = true;
        }
    }
    freeifaddrs(list);
    return found && ReadHardwareAddress(adapter.m_sName, adapter.m_Mac, adapter.m_nMtu);
}

KvResult KvReadAdapterRegister(const KvNetworkAdapter& adapter, uint32_t kind, uint32_t address,
                               uint32_t& value) {
    // The range check depends on the kinds lying in order from MDI to PHYSICAL.
    if (kind < KvAdapterAccess::MDI || kind > KvAdapterAccess::PHYSICAL) {
        return KvCode::INVALID_ARGUMENT;
    }
    if (kind != KvAdapterAccess::PCI_MEMORY) {
        return KvCode::NOT_SUPPORTED;  // no PHY or memory access from user space
    }
    if (address == RAL0) {
        const uint8_t* m = adapter.m_Mac;
        // Least significant byte first: 00:11:22:33:44:55 reads as 0x33221100.
        value = m[0] | m[1] << 8 | m[2] << 16 | static_cast<uint32_t>(m[3]) << 24;
        return KvCode::OK;
    }
    if (address == RAH0) {
        // The same address gives 0x80005544, with the valid bit set.
        value = adapter.m_Mac[4] | adapter.m_Mac[5] << 8 | RAH_ADDRESS_VALID;
        return KvCode::OK;
    }
    for (const StatisticsRow& row : STATISTICS) {
        if (row.m_nOffset != address) {
            continue;
        }
        rtnl_link_stats statistics{};
        if (!ReadLinkStatistics(adapter.m_sName, statistics)) {
            return KvCode::NOT_SUPPORTED;
        }
        // The kernel's counters are 32-bit here: the upper halves are 0.
        value = row.m_bHigh ? 0 : statistics.*row.m_Counter;
        return KvCode::OK;
    }
    return KvCode::NOT_SUPPORTED;
}

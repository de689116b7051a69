/*
 * Finds GigE Vision devices with GVCP discovery commands, sent either to given unicast addresses
 * or to the broadcast address of named host interfaces, and assigns a device an address by its MAC
 * with force IP. DiscoverUnicast and DiscoverBroadcast check their input and turn it into targets
 * for Discover. Discover opens one UDP socket, sends the same request to every target, and
 * collects acknowledges until m_nAnswerTimeoutMs has passed. Only after that window does
 * FillAdapterAndCamera complete each new entry with the host adapter that reaches it and, for
 * devices carrying the extension marker, a camera id read through GvcpClient. Interface data is
 * read afresh from getifaddrs each time, and source addresses come from a connected UDP socket.
 */
#include "GvcpDiscovery.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "GvcpClient.h"
#include "GvcpStatus.h"
#include "GvcpUdpSocket.h"
#include "KvDeviceRegisters.h"

using namespace Gvcp;
using Clock = std::chrono::steady_clock;

namespace {

// One IPv4 address of a host interface, with every address in host byte order. An interface
// holding several IPv4 addresses yields several entries with the same name.
struct LocalInterface {
    std::string m_sName;
    uint32_t m_nIp = 0;
    uint32_t m_nMask = 0;
    uint32_t m_nBroadcast = 0;
    bool m_bCanBroadcast = false;
    bool m_bUsable = false;  // up and not loopback
};

// Lists every IPv4 entry that getifaddrs reports, skipping entries without an address or of
// another family. The result is empty when getifaddrs fails.
std::vector<LocalInterface> LocalInterfaces() {
    std::vector<LocalInterface> result;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return result;
    }
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) {
            continue;
        }
        LocalInterface local;
        local.m_sName = entry->ifa_name;
        // Host byte order here matches what RouteSource returns, so ForceIp can compare the two
        // directly.
        local.m_nIp = ntohl(reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
        if (entry->ifa_netmask) {
            local.m_nMask =
                ntohl(reinterpret_cast<sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr);
        }
        // Without both the flag and an address, m_nBroadcast stays 0, which ForceIp reads as no
        // broadcast target.
        local.m_bCanBroadcast = (entry->ifa_flags & IFF_BROADCAST) && entry->ifa_broadaddr;
        local.m_bUsable = (entry->ifa_flags & IFF_UP) && !(entry->ifa_flags & IFF_LOOPBACK);
        if (local.m_bCanBroadcast) {
            local.m_nBroadcast =
                ntohl(reinterpret_cast<sockaddr_in*>(entry->ifa_broadaddr)->sin_addr.s_addr);
        }
        result.push_back(local);
    }
    // The name was already copied into a std::string, so no pointer into the freed list survives.
    freeifaddrs(list);
    return result;
}

// Returns the formatted hardware address of the named interface. It returns an empty string when
// the name does not fit, the socket cannot be made or the ioctl fails.
std::string InterfaceMac(const std::string& name) {
    // Asked of the socket layer, which answers for this process's network
    // namespace; /sys may still describe another one.
    ifreq request{};
    // ifr_name must also hold the terminating zero, so a name as long as the field or longer
    // cannot be asked.
    if (name.size() >= sizeof request.ifr_name) {
        return {};
    }
    // Copies size + 1 bytes so that the terminator goes along.
    std::memcpy(request.ifr_name, name.c_str(), name.size() + 1);
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        return {};
    }
    const bool known = ioctl(s, SIOCGIFHWADDR, &request) == 0;
    close(s);
    if (!known) {
        return {};
    }
    MacAddress mac{};
    std::memcpy(mac.data(), request.ifr_hwaddr.sa_data, mac.size());
    return FormatMac(mac);
}

// The local address the system would send from to reach ip.
uint32_t RouteSource(uint32_t ip) {
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        return 0;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(PORT);
    to.sin_addr.s_addr = htonl(ip);
    sockaddr_in local{};
    socklen_t length = sizeof local;
    uint32_t result = 0;
    // connect on a UDP socket sends nothing; it only makes the kernel choose the route and source
    // address, which getsockname then reports. With no route the result stays 0.
    if (connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&local), &length) == 0) {
        result = ntohl(local.sin_addr.s_addr);
    }
    close(s);
    return result;
}

}  // namespace

// Names of interfaces that are up, not loopback and have a broadcast address, in getifaddrs order.
// A name with several IPv4 addresses is listed once.
std::vector<KvString> GvcpDiscovery::BroadcastInterfaces() {
    std::vector<KvString> names;
    for (const LocalInterface& local : LocalInterfaces()) {
        if (local.m_bCanBroadcast && local.m_bUsable &&
            std::ranges::find(names, KvString(local.m_sName)) == names.end()) {
            names.emplace_back(local.m_sName);
        }
    }
    return names;
}

KvResult GvcpDiscovery::DiscoverUnicast(std::span<const KvString> addresses,
                                        std::vector<GvcpDiscoveredDevice>& found) {
    std::vector<Target> targets;
    for (const KvString& address : addresses) {
        const auto ip = ParseIp(address.view());
        if (!ip || *ip == 0 || *ip == 0xFFFFFFFF) {
            return KV_ERROR("Not a unicast IPv4 address: " + address.str(),
                            KvCode::INVALID_ARGUMENT);
        }
        targets.push_back({*ip, false});
    }
    // Starting at 0 lets an empty m_sLocalIp bind to any local address. A set but unparsable value
    // fails instead.
    std::optional<uint32_t> local = 0u;
    if (!m_sLocalIp.IsEmpty()) {
        local = ParseIp(m_sLocalIp.view());
    }
    if (!local) {
        return KV_ERROR("Invalid local IP address: " + m_sLocalIp.str(), KvCode::INVALID_ARGUMENT);
    }
    return Discover(targets, *local, false, found);
}

// Runs one Discover per named interface, bound to that interface's address and sending to its
// broadcast address. It passes the name so adapters are matched by name. The first failure ends
// the call, and devices already found for earlier interfaces stay in found.
KvResult GvcpDiscovery::DiscoverBroadcast(std::span<const KvString> interfaces,
                                          std::vector<GvcpDiscoveredDevice>& found) {
    const std::vector<LocalInterface> locals = LocalInterfaces();
    for (const KvString& name : interfaces) {
        // Takes the first IPv4 entry with this name; further addresses of the same interface are
        // not used.
        auto local = std::find_if(locals.begin(), locals.end(), [&](const LocalInterface& l) {
            return l.m_sName == name.view();
        });
        if (local == locals.end()) {
            return KV_ERROR("No IPv4 interface named " + name.str(), KvCode::NOT_FOUND);
        }
        if (!local->m_bCanBroadcast) {
            return KV_ERROR("Interface " + name.str() + " cannot broadcast", KvCode::NOT_SUPPORTED);
        }
        const Target target{local->m_nBroadcast, true};
        if (const KvResult result =
                Discover(std::span(&target, 1), local->m_nIp, true, found, local->m_sName)) {
            return result;
        }
    }
    return KvCode::OK;
}

KvResult GvcpDiscovery::Discover(std::span<const Target> targets, uint32_t localIp, bool broadcast,
                                 std::vector<GvcpDiscoveredDevice>& found,
                                 const std::string& adapter) {
    GvcpUdpSocket socket;
    // Port 0 lets the system pick a free source port. The broadcast flag enables sending to a
    // broadcast address.
    if (const int error = socket.Open({localIp, 0}, broadcast); error != 0) {
        return SetErrorInfo(
            "Cannot open the discovery socket: " + std::string(std::strerror(error)),
            KvCode::NETWORK, __FILE__, __LINE__, static_cast<uint32_t>(error));
    }
    // The fixed request id 1 is what the answers are matched on, together with the acknowledge
    // type.
    const uint16_t id = 1;
    const Bytes request = EncodeDiscoveryCommand(id, false);
    // Every request goes out before any listening starts. A send failure aborts with the system
    // error code.
    for (const Target& target : targets) {
        if (const int error = socket.SendTo(request, {target.m_nIp, PORT}); error != 0) {
            return SetErrorInfo("Cannot send a discovery request to " + FormatIp(target.m_nIp) +
                                    ": " + std::strerror(error),
                                KvCode::NETWORK, __FILE__, __LINE__, static_cast<uint32_t>(error));
        }
    }
    // Marks where this call's devices begin, so that only they get adapter data. Entries from
    // earlier calls, such as earlier interfaces in DiscoverBroadcast, are left alone.
    const size_t before = found.size();
    // One deadline covers the whole collection, so every device answering within
    // m_nAnswerTimeoutMs is gathered. The loop ends when ReceiveFrom returns no value.
    const auto deadline = Clock::now() + std::chrono::milliseconds(m_nAnswerTimeoutMs);
    // One byte beyond MAX_PACKET, so a reply that fills the buffer reports more than MAX_PACKET
    // bytes and the check below skips it.
    uint8_t buffer[MAX_PACKET + 1];
    GvcpEndpoint from;
    while (auto size = socket.ReceiveFrom(buffer, from, deadline)) {
        // Replies that do not come from the GVCP port are ignored.
        if (*size > MAX_PACKET || from.m_nPort != PORT) {
            continue;
        }
        // A unicast answer must come from an address that was asked.
        if (!broadcast && std::none_of(targets.begin(), targets.end(),
                                       [&](const Target& t) { return t.m_nIp == from.m_nIp; })) {
            continue;
        }
        // Only a successful discovery acknowledge carrying this request's id counts. Anything else
        // is skipped without error.
        const auto ack = ParseAck(ByteView(buffer, *size));
        if (!ack || ack->m_Header.m_nAck != Ack::DISCOVERY || ack->m_Header.m_nAckId != id ||
            ack->m_Header.m_nStatus != Status::SUCCESS) {
            continue;
        }
        const auto info = ParseDiscoveryAckPayload(ack->m_Payload);
        if (!info) {
            continue;
        }
        GvcpDiscoveredDevice device;
        device.m_Info = *info;
        device.m_sManufacturer = info->m_sManufacturer;
        device.m_sModel = info->m_sModel;
        device.m_sDeviceVersion = info->m_sDeviceVersion;
        device.m_sSerialNumber = info->m_sSerialNumber;
        device.m_sUserName = info->m_sUserName;
        // The user-defined name is used when set, else the model, e.g. an empty user name gives
        // the model string.
        device.m_sName = info->m_sUserName.empty() ? info->m_sModel : info->m_sUserName;
        // The address that answered is the one to talk to, even if the device
        // reports another (a device whose IP was just forced reports the new one).
        device.m_sIp = FormatIp(from.m_nIp);
        device.m_sMask = FormatIp(info->m_nMask);
        device.m_sGateway = FormatIp(info->m_nGateway);
        device.m_sMac = FormatMac(info->m_Mac);
        // Same MAC and same IP counts as one device, checked also against entries from before this
        // call. The same MAC answering from two addresses gives two entries.
        const bool duplicate =
            std::any_of(found.begin(), found.end(), [&](const GvcpDiscoveredDevice& d) {
                return d.m_sMac == device.m_sMac && d.m_sIp == device.m_sIp;
            });
        if (!duplicate) {
            found.push_back(std::move(device));
        }
    }
    // Done after the deadline so that route lookups and register reads take no time from the
    // answer window.
    for (size_t i = before; i < found.size(); ++i) {
        FillAdapterAndCamera(found[i], adapter);
    }
    return KvCode::OK;
}

// Sends force IP for mac in up to retries + 1 rounds, each waiting m_nAnswerTimeoutMs. For
// example, retries 2 gives at most three rounds. It succeeds on the first matching acknowledge
// from the new address, stops at the first refusal, and otherwise times out.
KvResult GvcpDiscovery::ForceIp(const MacAddress& mac, uint32_t ip, uint32_t mask, uint32_t gateway,
                                uint32_t retries, uint32_t currentIp) {
    if (ip == 0 || ip == 0xFFFFFFFF) {
        return KV_ERROR("Not a unicast IPv4 address: " + FormatIp(ip), KvCode::INVALID_ARGUMENT);
    }
    // The source is the local address that routes to the new ip, or 0 with no route. The loop
    // below looks up its interface to take the broadcast address and, if needed, the mask.
    const uint32_t source = RouteSource(ip);
    uint32_t broadcast = 0;
    for (const LocalInterface& local : LocalInterfaces()) {
        if (local.m_nIp == source && source != 0) {
            broadcast = local.m_bCanBroadcast ? local.m_nBroadcast : 0;
            // A mask of 0 from the caller means take the adapter's own mask.
            if (mask == 0) {
                mask = local.m_nMask;
            }
            break;
        }
    }
    // Used when neither the caller nor a matching interface gave a mask.
    if (mask == 0) {
        mask = 0xFFFFFF00u;  // the usual camera network
    }
    std::vector<uint32_t> targets = {ip};
    if (currentIp != 0 && currentIp != ip) {
        targets.push_back(currentIp);
    }
    if (broadcast != 0) {
        targets.push_back(broadcast);
    }
    GvcpUdpSocket socket;
    // A source of 0 binds to any local address. Broadcasting is enabled only when a broadcast
    // target exists.
    if (const int error = socket.Open({source, 0}, broadcast != 0); error != 0) {
        return SetErrorInfo(
            "Cannot open the socket for force IP: " + std::string(std::strerror(error)),
            KvCode::NETWORK, __FILE__, __LINE__, static_cast<uint32_t>(error));
    }
    const uint16_t id = 1;
    const Bytes request = EncodeForceIpCommand(id, {mac, ip, mask, gateway});
    uint8_t buffer[MAX_PACKET + 1];
    for (uint32_t attempt = 0; attempt <= retries; ++attempt) {
        for (uint32_t target : targets) {
            socket.SendTo(request, {target, PORT});  // a target that cannot be reached is no error
        }
        const auto deadline = Clock::now() + std::chrono::milliseconds(m_nAnswerTimeoutMs);
        GvcpEndpoint from;
        while (auto size = socket.ReceiveFrom(buffer, from, deadline)) {
            // Only an answer from the new address on the GVCP port counts, which shows the device
            // already uses it.
            if (*size > MAX_PACKET || !(from == GvcpEndpoint{ip, PORT})) {
                continue;
            }
            const auto ack = ParseAck(ByteView(buffer, *size));
            if (!ack || ack->m_Header.m_nAck != Ack::FORCEIP || ack->m_Header.m_nAckId != id) {
                continue;
            }
            // A refusal ends the call at once, without further rounds, with the code and text from
            // GvcpMapStatus.
            if (ack->m_Header.m_nStatus != Status::SUCCESS) {
                const GvcpRefusal refusal = GvcpMapStatus(ack->m_Header.m_nStatus);
                return KV_ERROR(
                    "The device refused the address " + FormatIp(ip) + ": " + refusal.m_szText,
                    refusal.m_nCode);
            }
            return KvCode::OK;
        }
    }
    // Reached only when no round got a matching acknowledge.
    return KV_ERROR("No device with MAC " + FormatMac(mac) + " took the address " + FormatIp(ip),
                    KvCode::TIMEOUT);
}

// m_sIp must hold a parseable address; entries built by Discover have one from FormatIp. The
// adapter IP starts as the route source and stays so when no interface matches.
void GvcpDiscovery::FillAdapterAndCamera(GvcpDiscoveredDevice& device, const std::string& adapter) {
    const uint32_t ip = *ParseIp(device.m_sIp.view());
    const uint32_t source = RouteSource(ip);
    device.m_sAdapterIp = FormatIp(source);
    for (const LocalInterface& local : LocalInterfaces()) {
        // Without an adapter name, the interface whose address is the route source is taken; with
        // one, the first entry of that name is taken.
        if (adapter.empty() ? local.m_nIp == source : local.m_sName == adapter) {
            device.m_sAdapterIp = FormatIp(local.m_nIp);
            device.m_sAdapterName = local.m_sName;
            device.m_sAdapterID = InterfaceMac(local.m_sName);
            break;
        }
    }
    // Only our own device has the identification register; ask once, briefly,
    // and take no answer or a refusal as "not identified".
    if (!device.m_Info.m_sManufacturerInfo.starts_with(KvDeviceReg::EXTENSION_MARKER)) {
        return;
    }
    GvcpClient client;
    // At most 200 ms and no retries keep the read short for each marked device.
    client.SetAnswerTimeout(std::min<uint32_t>(m_nAnswerTimeoutMs, 200));
    client.SetRetryCount(0);
    uint32_t id = 0;
    if (client.Open(device.m_sIp) == KvCode::OK &&
        client.ReadRegister(KvDeviceReg::CAMERA_ID, id) == KvCode::OK && (id >> 24) == 0) {
        device.m_nCameraId[0] = static_cast<uint8_t>(id >> 8);
        device.m_nCameraId[1] = static_cast<uint8_t>(id);
    }
}

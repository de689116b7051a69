#pragma once
// A small network that can broadcast, for tests of discovery and force IP: a
// pair of virtual Ethernet interfaces (PREFIX0 the host's side, PREFIX1 the
// device's side) carrying addresses of one /28 of 10.200.0.0/24, created inside
// the test's private network namespace and deleted again at the end.
//
// It is built only where nothing can leave the machine: the namespace flag of
// scripts/netns must be set, the process must not be in the machine's network
// namespace (pid 1's, where that can be seen), and its namespace may hold
// nothing but loopback and other subnets of this kind. Otherwise Ready() is false and
// Why() says why; tests then skip.

#include <net/if.h>
#include <sys/stat.h>

#include <string>

#include "SimChildProcess.h"

class SimPrivateSubnet {
public:
    static constexpr const char* INTERFACE_PREFIX = "kvb";

    // prefix: up to 10 characters starting with INTERFACE_PREFIX, one per test;
    // base: the /28's first address 10.200.0.base (a multiple of 16), one per test.
    SimPrivateSubnet(const std::string& prefix, int base) : m_sPrefix(prefix), m_nBase(base) {
        if (!IsolatedNamespace(m_sWhy)) {
            return;
        }
        int status = 0;
        SimRunProgram({"ip", "link", "del", Host()}, status);  // left over by a crashed run
        const std::string mask = "/28";
        const std::vector<std::vector<std::string>> steps = {
            {"ip", "link", "add", Host(), "type", "veth", "peer", "name", Device()},
            {"ip", "addr", "add", Address(1) + mask, "brd", "+", "dev", Host()},
            {"ip", "addr", "add", Address(2) + mask, "brd", "+", "dev", Device()},
            {"ip", "link", "set", Host(), "up"},
            {"ip", "link", "set", Device(), "up"}};
        for (const auto& step : steps) {
            SimRunProgram(step, status);
            if (status != 0) {
                m_sWhy = "cannot set up the test subnet: ip " + step[1] + " " + step[2] +
                         " ended with status " + std::to_string(status);
                return;
            }
            m_bCreated = true;
        }
        m_bReady = true;
    }
    ~SimPrivateSubnet() {
        if (m_bCreated) {
            int status = 0;
            SimRunProgram({"ip", "link", "del", Host()}, status);  // takes its peer along
        }
    }
    SimPrivateSubnet(const SimPrivateSubnet&) = delete;
    SimPrivateSubnet& operator=(const SimPrivateSubnet&) = delete;

    bool Ready() const { return m_bReady; }
    const std::string& Why() const { return m_sWhy; }
    std::string Host() const { return m_sPrefix + "0"; }
    std::string Device() const { return m_sPrefix + "1"; }
    // 10.200.0.(base + n); 1 is the host's address, 2 the device side's first.
    std::string Address(int n) const { return "10.200.0." + std::to_string(m_nBase + n); }
    // One more address on the device's side (one a device will be given).
    bool AddDeviceAddress(int n) {
        int status = 0;
        SimRunProgram({"ip", "addr", "add", Address(n) + "/28", "brd", "+", "dev", Device()},
                      status);
        return status == 0;
    }

private:
    static bool IsolatedNamespace(std::string& why) {
        if (!SimInPrivateNamespace()) {
            why = "not inside the private test namespace (run it through scripts/netns)";
            return false;
        }
        // Where the machine's namespace can be seen, it must not be this one.
        struct stat own = {};
        struct stat machine = {};
        if (stat("/proc/self/ns/net", &own) == 0 && stat("/proc/1/ns/net", &machine) == 0 &&
            own.st_ino == machine.st_ino) {
            why = "this is the machine's own network namespace";
            return false;
        }
        // The interfaces of this namespace (sysfs may still show another one's).
        struct if_nameindex* names = if_nameindex();
        if (!names) {
            why = "cannot list the network interfaces";
            return false;
        }
        for (const struct if_nameindex* entry = names; entry->if_index != 0; ++entry) {
            const std::string name = entry->if_name;
            if (name != "lo" && !name.starts_with(INTERFACE_PREFIX)) {
                why = "the namespace holds the interface " + name;
                if_freenameindex(names);
                return false;
            }
        }
        if_freenameindex(names);
        return true;
    }

    std::string m_sPrefix;
    int m_nBase = 0;
    bool m_bCreated = false;
    bool m_bReady = false;
    std::string m_sWhy;
};

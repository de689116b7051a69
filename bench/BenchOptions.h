#pragma once
// What the two stream receivers of the benchmarks share: their command line,
// the connection they open, and how they count the frames the camera sent
// that never arrived.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "KvConfig.h"

struct BenchOptions {
    std::string m_sAddress;
    double m_dSeconds = 3;
    double m_dFps = 100;
    int64_t m_nPacketSize = 1500;
    int64_t m_nWidth = 1024;
    int64_t m_nHeight = 768;
    // Receives waiting at once, or images queued: deep enough to ride out the
    // scheduling stalls of a loaded machine.
    uint32_t m_nDepth = 32;
};

// "--address A" and the rest as pairs; depthKey names the depth option
// ("--queue", "--buffers"). False, after the usage on standard error, on an
// unknown key or without an address.
inline bool ParseBenchOptions(int argc, char** argv, const char* depthKey, BenchOptions& o) {
    const auto usage = [&] {
        std::fprintf(stderr,
                     "usage: %s --address A [--seconds S] [--fps F] [--packet-size P] "
                     "[--width W] [--height H] [%s N]\n",
                     argv[0], depthKey);
        return false;
    };
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const char* value = argv[i + 1];
        if (key == "--address") {
            o.m_sAddress = value;
        } else if (key == "--seconds") {
            o.m_dSeconds = std::atof(value);
        } else if (key == "--fps") {
            o.m_dFps = std::atof(value);
        } else if (key == "--packet-size") {
            o.m_nPacketSize = std::atoll(value);
        } else if (key == "--width") {
            o.m_nWidth = std::atoll(value);
        } else if (key == "--height") {
            o.m_nHeight = std::atoll(value);
        } else if (key == depthKey) {
            o.m_nDepth = static_cast<uint32_t>(std::max(1, std::atoi(value)));
        } else {
            return usage();
        }
    }
    if (o.m_sAddress.empty() || o.m_dSeconds <= 0) {
        return usage();
    }
    return true;
}

// One device at the address, with the packet size asked for.
inline void ConfigureBenchDevice(KvConfig& config, const BenchOptions& o) {
    config.AddDevice();
    config.SetParameter(KvConfigParam::IP_ADDRESS, KvString("[" + o.m_sAddress + "]"));
    config.SetParameter(KvConfigParam::PACKET_SIZE, o.m_nPacketSize);
    config.SetParameter(KvConfigParam::PACKET_TIMEOUT, int64_t{100});
}

// The frames missing between two that arrived: the block ids are 16 bits
// wide and skip 0.
inline uint64_t MissingBetween(uint32_t lastId, uint32_t id) {
    if (lastId == 0) {
        return 0;
    }
    const uint32_t step = (id + 0xFFFF - lastId) % 0xFFFF;
    return step > 1 ? step - 1 : 0;
}

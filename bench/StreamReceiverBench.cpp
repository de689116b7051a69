// Our stream receiver as a process, for the stream benchmark: sets kvsim's
// plain camera to a format and frame rate, receives for a time with several
// receives waiting, and prints what came as key=value pairs. Against our own
// simulator only: it writes the camera's feature registers directly.
#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "KvChannel.h"
#include "KvConfig.h"
#include "KvDevice.h"
#include "KvDeviceRegisters.h"
#include "SimCameraFeatures.h"

using Clock = std::chrono::steady_clock;

namespace {

struct Options {
    std::string m_sAddress;
    double m_dSeconds = 3;
    float m_fFps = 100;
    uint32_t m_nPacketSize = 1500;
    uint32_t m_nWidth = 1024;
    uint32_t m_nHeight = 768;
    uint32_t m_nBuffers = 32;  // receives waiting at once
};

bool Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const char* value = argv[i + 1];
        if (key == "--address") {
            o.m_sAddress = value;
        } else if (key == "--seconds") {
            o.m_dSeconds = std::atof(value);
        } else if (key == "--fps") {
            o.m_fFps = static_cast<float>(std::atof(value));
        } else if (key == "--packet-size") {
            o.m_nPacketSize = static_cast<uint32_t>(std::atoi(value));
        } else if (key == "--width") {
            o.m_nWidth = static_cast<uint32_t>(std::atoi(value));
        } else if (key == "--height") {
            o.m_nHeight = static_cast<uint32_t>(std::atoi(value));
        } else if (key == "--buffers") {
            o.m_nBuffers = static_cast<uint32_t>(std::max(1, std::atoi(value)));
        } else {
            return false;
        }
    }
    return !o.m_sAddress.empty() && o.m_dSeconds > 0;
}

uint32_t Feature(uint32_t offset) {
    return KvDeviceReg::FEATURES_BASE + offset;
}

struct Slot {
    std::vector<uint8_t> m_Data;
    KvResultEvent m_Event{true, false};
    DriverSharedMemory m_Info;
};

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!Parse(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: kv_bench_stream_receiver --address A [--seconds S] [--fps F] "
                     "[--packet-size P] [--width W] [--height H] [--buffers N]\n");
        return 2;
    }
    KvConfig config;
    config.AddDevice();
    config.SetParameter(KvConfigParam::IP_ADDRESS, KvString("[" + o.m_sAddress + "]"));
    config.SetParameter(KvConfigParam::PACKET_SIZE, int64_t{o.m_nPacketSize});
    config.SetParameter(KvConfigParam::PACKET_TIMEOUT, int64_t{100});
    KvDevice device;
    if (device.Connect(config) != KvCode::OK) {
        std::fprintf(stderr, "%s\n", device.GetInfoString().str().c_str());
        return 1;
    }
    using F = SimCameraFeatures;
    device.WriteRegister(Feature(F::ACQUISITION_STOP), 1);
    if (device.WriteRegister(Feature(F::WIDTH), o.m_nWidth) != KvCode::OK ||
        device.WriteRegister(Feature(F::HEIGHT), o.m_nHeight) != KvCode::OK ||
        device.WriteRegister(Feature(F::FRAME_RATE), std::bit_cast<uint32_t>(o.m_fFps)) !=
            KvCode::OK ||
        device.WriteRegister(Feature(F::ACQUISITION_MODE), 0) != KvCode::OK) {
        std::fprintf(stderr, "%s\n", device.GetInfoString().str().c_str());
        return 1;
    }
    uint32_t payload = 0;
    device.ReadRegister(Feature(F::PAYLOAD_SIZE), &payload);
    const KvChannel channel(0);
    // Continuous mode: images that find no receive waiting are counted.
    uint8_t continuous[16] = {};
    continuous[4] = 1;
    device.DeviceIoControl(KvDevice::IOCTL_CONTINUOUS_MODE, continuous, sizeof continuous, nullptr,
                           0);
    std::vector<Slot> slots(o.m_nBuffers);
    for (Slot& slot : slots) {
        slot.m_Data.resize(payload);
        if (device.ReceiveData(channel, slot.m_Data.data(), payload, &slot.m_Event, &slot.m_Info,
                               nullptr, 0) != KvCode::OK) {
            std::fprintf(stderr, "%s\n", device.GetInfoString().str().c_str());
            return 1;
        }
    }
    device.WriteRegister(Feature(F::ACQUISITION_START), 1);

    uint64_t good = 0, bad = 0, missing = 0, bytes = 0;
    uint32_t lastId = 0;
    Clock::time_point first{}, last{};
    const auto limit = std::chrono::duration<double>(o.m_dSeconds);
    for (size_t i = 0;; ++i) {
        Slot& slot = slots[i % slots.size()];
        const KvResult result = slot.m_Event.WaitForResult(2000);
        if (result == KvCode::TIMEOUT) {
            break;
        }
        last = Clock::now();
        if (i == 0) {
            first = last;
        }
        if (result == KvCode::OK) {
            ++good;
            bytes += slot.m_Info.m_nImageSize;
        } else {
            ++bad;
        }
        const uint32_t id = slot.m_Info.m_nImageID;
        if (lastId) {
            // 16-bit ids that skip 0.
            const uint32_t step = (id + 0xFFFF - lastId) % 0xFFFF;
            missing += step > 1 ? step - 1 : 0;
        }
        lastId = id;
        if (last - first >= limit) {
            break;
        }
        slot.m_Event.Reset();
        slot.m_Info = {};
        device.ReceiveData(channel, slot.m_Data.data(), payload, &slot.m_Event, &slot.m_Info,
                           nullptr, 0);
    }
    device.WriteRegister(Feature(F::ACQUISITION_STOP), 1);
    KvStreamStatistics statistics;
    device.GetStreamStatistics(channel, statistics);
    device.AbortReceiveData(channel);
    device.Disconnect();
    std::printf(
        "frames=%llu bad=%llu missing=%llu bytes=%llu seconds=%.3f lost_packets=%llu "
        "resend_requests=%llu socket_overflows=%llu moved_packets=%llu no_buffer=%llu "
        "foreign_packets=%llu\n",
        static_cast<unsigned long long>(good), static_cast<unsigned long long>(bad),
        static_cast<unsigned long long>(missing), static_cast<unsigned long long>(bytes),
        std::chrono::duration<double>(last - first).count(),
        static_cast<unsigned long long>(statistics.m_nLostPackets),
        static_cast<unsigned long long>(statistics.m_nResendRequests),
        static_cast<unsigned long long>(statistics.m_nSocketOverflows),
        static_cast<unsigned long long>(statistics.m_nMisplacedPackets),
        static_cast<unsigned long long>(statistics.m_nDroppedImages),
        static_cast<unsigned long long>(statistics.m_nForeignPackets));
    return 0;
}

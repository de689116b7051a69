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

#include "BenchOptions.h"
#include "KvChannel.h"
#include "KvConfig.h"
#include "KvDevice.h"
#include "KvDeviceRegisters.h"
#include "SimCameraFeatures.h"

using Clock = std::chrono::steady_clock;

namespace {

// Turns an offset of the simulated camera's feature table into a device register address.
uint32_t Feature(uint32_t offset) {
    return KvDeviceReg::FEATURES_BASE + offset;
}

// One outstanding receive: its own payload buffer, completion event and image information, reused
// after each completion.
struct Slot {
    std::vector<uint8_t> m_Data;
    KvResultEvent m_Event{true, false};
    DriverSharedMemory m_Info;
};

}  // namespace

int main(int argc, char** argv) {
    BenchOptions o;
    if (!ParseBenchOptions(argc, argv, "--buffers", o)) {
        return 2;
    }
    KvConfig config;
    ConfigureBenchDevice(config, o);
    KvDevice device;
    if (device.Connect(config) != KvCode::OK) {
        std::fprintf(stderr, "%s\n", device.GetInfoString().str().c_str());
        return 1;
    }
    using F = SimCameraFeatures;
    // The camera is stopped before the geometry and rate are written and started only after every
    // receive is queued, so the first frame finds buffers waiting.
    device.WriteRegister(Feature(F::ACQUISITION_STOP), 1);
    const auto fps = static_cast<float>(o.m_dFps);
    if (device.WriteRegister(Feature(F::WIDTH), static_cast<uint32_t>(o.m_nWidth)) != KvCode::OK ||
        device.WriteRegister(Feature(F::HEIGHT), static_cast<uint32_t>(o.m_nHeight)) !=
            KvCode::OK ||
        device.WriteRegister(Feature(F::FRAME_RATE), std::bit_cast<uint32_t>(fps)) != KvCode::OK ||
        device.WriteRegister(Feature(F::ACQUISITION_MODE), 0) != KvCode::OK) {
        std::fprintf(stderr, "%s\n", device.GetInfoString().str().c_str());
        return 1;
    }
    uint32_t payload = 0;
    // Read after the geometry is written, so each buffer is sized for the new format.
    device.ReadRegister(Feature(F::PAYLOAD_SIZE), &payload);
    const KvChannel channel(0);
    // Continuous mode: images that find no receive waiting are counted.
    uint8_t continuous[16] = {};
    continuous[4] = 1;
    device.DeviceIoControl(KvDevice::IOCTL_CONTINUOUS_MODE, continuous, sizeof continuous, nullptr,
                           0);
    std::vector<Slot> slots(o.m_nDepth);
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
    // Slots complete in the order they were queued, so they are waited on round robin: with four
    // slots, i = 5 waits on slot 1. Two seconds with no completion ends the run.
    for (size_t i = 0;; ++i) {
        Slot& slot = slots[i % slots.size()];
        const KvResult result = slot.m_Event.WaitForResult(2000);
        if (result == KvCode::TIMEOUT) {
            break;
        }
        last = Clock::now();
        if (i == 0) {
            // Timing starts at the first completion, not at acquisition start; if nothing ever
            // arrives, first and last both stay at the clock's epoch and seconds prints 0.000.
            first = last;
        }
        if (result == KvCode::OK) {
            ++good;
            // Only good frames add to the byte count; a frame with any other result is counted as
            // bad.
            bytes += slot.m_Info.m_nImageSize;
        } else {
            ++bad;
        }
        const uint32_t id = slot.m_Info.m_nImageID;
        missing += MissingBetween(lastId, id);
        lastId = id;
        // Checked before the slot is queued again, so the finished slot is not handed back to the
        // device; the receives still waiting are cancelled after the stop.
        if (last - first >= limit) {
            break;
        }
        // The event and the image information are cleared before the slot is queued again, so the
        // next wait cannot see the previous frame's ID or size.
        slot.m_Event.Reset();
        slot.m_Info = {};
        device.ReceiveData(channel, slot.m_Data.data(), payload, &slot.m_Event, &slot.m_Info,
                           nullptr, 0);
    }
    device.WriteRegister(Feature(F::ACQUISITION_STOP), 1);
    KvStreamStatistics statistics;
    // Statistics are read before pending receives are aborted and the device disconnects.
    device.GetStreamStatistics(channel, statistics);
    device.AbortReceiveData(channel);
    device.Disconnect();
    // Some keys differ from the field names: moved_packets is m_nMisplacedPackets and no_buffer is
    // m_nDroppedImages.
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

#pragma once
// A simulated camera that streams its test pattern, for tests of what the
// device's stream channel takes, and one single-frame grab through KvDevice.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "GvcpTestDevice.h"
#include "KvChannel.h"
#include "KvDevice.h"
#include "KvDeviceRegisters.h"
#include "SimGvspSender.h"
#include "SimTestPattern.h"

// A streaming camera whose sender is up before its control channel answers:
// whoever reaches it (a restarted one too) finds its stream's port reported.
struct StreamingCamera {
    explicit StreamingCamera(const std::string& address, SimGigEOptions options = {})
        : m_Device(GvcpTestDevice::WithIp(options, address)),
          m_Source(m_Device),
          m_Sender(m_Device, m_Source),
          m_FrontEnd(m_Device) {
        std::string error;
        EXPECT_TRUE(m_Sender.Start(address, error)) << error;
        EXPECT_TRUE(m_FrontEnd.Start(address, Gvcp::PORT, error)) << error;
    }
    SimGigEDevice m_Device;
    SimPatternSource m_Source;
    SimGvspSender m_Sender;
    SimUdpFrontEnd m_FrontEnd;
};

// One single-frame acquisition of a 320 x 240 image; beforeStart runs once
// the receive waits. The receive's result.
inline KvResult GrabOne(KvDevice& device, std::vector<uint8_t>& image, DriverSharedMemory& info,
                        const std::function<void()>& beforeStart = {}) {
    const uint32_t features = KvDeviceReg::FEATURES_BASE;
    image.assign(320 * 240, 0);
    for (const auto& [offset, value] :
         {std::pair{SimCameraFeatures::WIDTH, 320u}, std::pair{SimCameraFeatures::HEIGHT, 240u},
          std::pair{SimCameraFeatures::ACQUISITION_MODE, SimAcquisitionMode::SINGLE_FRAME}}) {
        if (const KvResult r = device.WriteRegister(features + offset, value); r != KvCode::OK) {
            return r;
        }
    }
    KvResultEvent done(true, false);
    if (const KvResult r =
            device.ReceiveData(KvChannel(0), image.data(), image.size(), &done, &info, nullptr, 0);
        r != KvCode::OK) {
        return r;
    }
    if (beforeStart) {
        beforeStart();
    }
    // Each grab is a new run: a restarted camera numbers its blocks from 1 again.
    device.WriteRegister(features + SimCameraFeatures::ACQUISITION_START, 1,
                         KvDevice::ACCESS_CONTINUOUS_START);
    const KvResult result = done.WaitForResult(5000);
    if (result == KvCode::TIMEOUT) {
        device.AbortReceiveData(KvChannel(0));
    }
    return result;
}

/*
 * Provides two KovraTimingTarget backends behind factory functions, so callers drive the pulse
 * generator, trigger delay and encoder ticks without knowing which backend they hold. One backend
 * goes through the camera object and writes the GPIO program through the writer. The other calls
 * free functions on a KvDevice and collects errors in its own KvErrorInterface. That device
 * backend keeps the GPIO program only in memory and passes it to the start and running calls.
 */
#include "KovraTimingTarget.h"

#include "CameraLinkGigE.h"
#include "KvDevice.h"
#include "VarkelKovra.h"

namespace {

// Every call goes to the camera except the GPIO program write, which goes through the writer.
class CameraTiming : public KovraTimingTarget {
public:
    CameraTiming(VarkelKovra& camera, CameraLinkGigE& writer)
        : m_Camera(camera), m_Writer(writer) {}

    KvResult GetGpioProgram(int64_t& program) override {
        return m_Camera.GetParameter(KvString(KovraName(KovraRow::GPIO_PROGRAM)), program);
    }
    KvResult SetGpioProgram(int64_t program) override {
        return m_Writer.SetInt(KvString(KovraName(KovraRow::GPIO_PROGRAM)), program);
    }
    KvResult GetPulse(KovraPulseTrain& t) override {
        // The train's fields map in order onto the camera's width, delay, granularity and count
        // arguments.
        return m_Camera.GetCCPulseGeneratorData(t.m_nWidthNs, t.m_nDelayNs, t.m_nGranularity,
                                                t.m_nCount);
    }
    KvResult SetPulse(const KovraPulseTrain& t) override {
        return m_Camera.SetCCPulseGeneratorData(t.m_nWidthNs, t.m_nDelayNs, t.m_nGranularity,
                                                t.m_nCount);
    }
    KvResult Start() override { return m_Camera.StartCCPulseGenerator(); }
    KvResult Stop() override { return m_Camera.StopCCPulseGenerator(); }
    KvResult IsRunning(bool& running) override {
        return m_Camera.IsCCPulseGeneratorStarted(running);
    }
    KvResult GetProgDelay(int64_t& us) override { return m_Camera.GetExtTriggerProgDelay(us); }
    KvResult SetProgDelay(int64_t us) override { return m_Camera.SetExtTriggerProgDelay(us); }
    KvResult GetEncoderTicks(unsigned long& ticks) override {
        return m_Camera.GetExtTriggerEncoderTicks(ticks);
    }
    KvResult SetEncoderTicks(unsigned long ticks) override {
        return m_Camera.SetExtTriggerEncoderTicks(ticks);
    }
    // Errors are read from the camera's info string.
    KvString ErrorText() const override { return m_Camera.GetInfoString(); }

private:
    // Both are held by reference, so the camera and writer must outlive this object.
    VarkelKovra& m_Camera;
    CameraLinkGigE& m_Writer;
};

class DeviceTiming : public KovraTimingTarget {
public:
    explicit DeviceTiming(KvDevice& device) : m_Device(device) {}

    KvResult GetGpioProgram(int64_t& program) override {
        // Returns the value last stored by SetGpioProgram, or 0 initially; the device is never
        // read.
        program = m_nProgram;
        return KvCode::OK;
    }
    KvResult SetGpioProgram(int64_t program) override {
        // Only stored here; the value reaches the device through Start and IsRunning.
        m_nProgram = program;
        return KvCode::OK;
    }
    KvResult GetPulse(KovraPulseTrain& t) override {
        // Each call records its errors in m_Error, which ErrorText reads.
        return KovraReadCCPulseGenerator(m_Device, t, m_Error);
    }
    KvResult SetPulse(const KovraPulseTrain& t) override {
        return KovraWriteCCPulseGenerator(m_Device, t, m_Error);
    }
    KvResult Start() override { return KovraStartCCPulseGenerator(m_Device, m_nProgram, m_Error); }
    KvResult Stop() override { return KovraStopCCPulseGenerator(m_Device, m_Error); }
    KvResult IsRunning(bool& running) override {
        return KovraIsCCPulseGeneratorRunning(m_Device, m_nProgram, running, m_Error);
    }
    KvResult GetProgDelay(int64_t& us) override {
        return KovraReadProgDelay(m_Device, us, m_Error);
    }
    KvResult SetProgDelay(int64_t us) override {
        return KovraWriteProgDelay(m_Device, us, m_Error);
    }
    KvResult GetEncoderTicks(unsigned long& ticks) override {
        return KovraReadEncoderTicks(m_Device, ticks, m_Error);
    }
    KvResult SetEncoderTicks(unsigned long ticks) override {
        return KovraWriteEncoderTicks(m_Device, ticks, m_Error);
    }
    KvString ErrorText() const override { return m_Error.GetInfoString(); }

private:
    // Held by reference, so the device must outlive this object.
    KvDevice& m_Device;
    KvErrorInterface m_Error;
    int64_t m_nProgram = 0;
};

}  // namespace

// The caller owns the returned target.
std::unique_ptr<KovraTimingTarget> KovraCameraTiming(VarkelKovra& camera, CameraLinkGigE& writer) {
    return std::make_unique<CameraTiming>(camera, writer);
}

std::unique_ptr<KovraTimingTarget> KovraDeviceTiming(KvDevice& device) {
    return std::make_unique<DeviceTiming>(device);
}

#pragma once
// The ZE Redeze personality of the simulator: a GigE Vision device (the plain
// SimGigEDevice, unchanged) with our device-specific blocks added to its
// address space: the serial ports, with a simulated Kovra camera on the console
// line, and the I/O blocks, whose PLC interrupts go to the host's message
// channel from a socket of their own.
//
// The camera's clock follows real time: every access to a serial port first
// lets the camera run up to the present, so bytes leave it at its own pace.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "KvSimKovraCamera.h"
#include "SimCaptureModule.h"
#include "SimGigEDevice.h"
#include "SimKovraFrames.h"
#include "SimSerialPorts.h"

class SimIoBlocks;
class SimVideoSamplesBlock;
class SimCaptureBus;

// The Kovra camera on a serial line: its UART runs at 8N1 and the options' baud rate.
struct SimKovraPeer : SimSerialPeer {
    SimKovraPeer(const KovraModelInfo& model, const KovraCameraOptions& options);
    std::optional<uint32_t> BaudRate() const override;
    uint32_t Format() const override;
    void Receive(uint8_t byte) override;
    void AdvanceTo(int64_t nowNs, std::deque<uint8_t>& sent) override;

    std::mutex m_mLock;
    std::unique_ptr<KvSimKovraCamera> m_pCamera;
    int64_t m_nNowNs = 0;
    uint32_t m_nBaud = 9600;
};

struct SimRedezeOptions {
    SimGigEOptions m_Device;  // identity and XML; the camera id is filled in
    std::string m_sModel = "VKR-Q1";
    KovraCameraOptions m_Camera;
    // The camera console's UART (9600 unless asked otherwise, as the cameras ship).
    uint32_t m_nConsoleBaud = 9600;
    // Whether the camera id of m_Device was given by the user; otherwise it is
    // the Kovra family byte and the model's index.
    bool m_bKeepCameraId = false;
    // A decoder capture module instead of the Kovra camera's Camera Link
    // module: its chips on the I2C port, nothing on the console, one stream
    // channel per decoder, and the module's type and features as the camera id.
    std::optional<SimCaptureModuleOptions> m_Decoder;
};

class SimRedezeDevice {
public:
    using Clock = SimGigEDevice::Clock;
    static constexpr const char* MODEL_NAME = "ZE Redeze";

    // Throws std::invalid_argument for an unknown model name.
    explicit SimRedezeDevice(const SimRedezeOptions& options,
                             Clock::time_point start = Clock::now());
    ~SimRedezeDevice();
    SimRedezeDevice(const SimRedezeDevice&) = delete;
    SimRedezeDevice& operator=(const SimRedezeDevice&) = delete;

    // Opens the socket the interrupts leave from, on the device's own address.
    bool StartInterrupts(const std::string& address, std::string& error);

    SimGigEDevice& Device() { return *m_pDevice; }
    // Runs fn with the camera while nothing else touches it (for tests and tools
    // that change its temperature, for example).
    template <typename Fn>
    auto WithCamera(Fn&& fn) {
        std::lock_guard lock(m_pPeer->m_mLock);
        return fn(*m_pPeer->m_pCamera);
    }
    const SimIoBlocks& IoBlocks() const { return *m_pIo; }
    // The levels of the I/O connector's inputs A0..A3 (bits 0..3); the look-up
    // table routes them, and its output Q0 is the camera's trigger line.
    void SetInputs(uint32_t levels);
    // The decoder capture module; null when the Kovra camera is fitted.
    SimCaptureModule* CaptureModule() { return m_pCapture.get(); }
    SimSerialPorts& SerialPorts() { return *m_pSerial; }
    // What the video side streams: the camera's model, colour, working
    // settings, the frames its trigger inputs started and the sample layout
    // the host chose.
    SimKovraView VideoView();

private:
    void SendInterrupt(uint32_t status);

    std::unique_ptr<SimKovraPeer> m_pPeer;
    std::unique_ptr<SimCaptureModule> m_pCapture;
    std::unique_ptr<SimCaptureBus> m_pBus;
    std::unique_ptr<SimGigEDevice> m_pDevice;
    SimIoBlocks* m_pIo = nullptr;                // owned by the device's address space
    SimSerialPorts* m_pSerial = nullptr;         // likewise
    SimVideoSamplesBlock* m_pSamples = nullptr;  // likewise
    Clock::time_point m_tStart;
    std::mutex m_mSend;
    int m_nSocket = -1;
    uint32_t m_nSocketIp = 0;  // the address m_nSocket is bound to
    uint16_t m_nEventId = 0;
};

// The identification bytes of a Kovra model: the family byte and the model's
// index in the family's registration order.
std::optional<std::pair<uint8_t, uint8_t>> SimKovraCameraId(std::string_view model);

#pragma once
// The behaviour of the simulated GigE Vision device: it takes one command
// datagram at a time with the sender and the current time, and returns the
// acknowledge to send back (nothing when none is due). It knows no sockets and
// reads no clock of its own, so every rule (control privilege, heartbeat
// expiry, status codes) can be driven step by step.
//
// Later blocks (serial ports, I/O blocks, streaming, the Kovra camera) join
// through AddressSpace() in the device-specific range of KvDeviceRegisters.h.

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "KvDeviceRegisters.h"
#include "KvGvcpCodec.h"
#include "SimAddressSpace.h"
#include "SimCameraFeatures.h"
#include "SimFlash.h"
#include "SimStreamListener.h"

class SimMemoryBlock;

struct SimPeer {
    uint32_t m_nIp = 0;  // host order
    uint16_t m_nPort = 0;
    bool operator==(const SimPeer&) const = default;
};

enum class SimXmlVariant { PLAIN, ZIP };

struct SimDeviceIdentity {
    std::string m_sManufacturer = "Varkel Inc";
    // Empty: the model name of the device that takes these options (each
    // personality names its own product).
    std::string m_sModel;
    std::string m_sDeviceVersion = "1.0.0";
    std::string m_sManufacturerInfo = "Kovra suite simulated device";  // after the marker
    std::string m_sSerialNumber = "KVSIM0001";
    std::string m_sUserName = "kvsim";
    Gvcp::MacAddress m_Mac = {0x02, 0x4B, 0x56, 0x00, 0x00, 0x01};  // locally administered
    uint32_t m_nIp = 0x7F000001;
    uint32_t m_nMask = 0xFF000000;
    uint32_t m_nGateway = 0;
};

struct SimGigEOptions {
    SimDeviceIdentity m_Identity;
    // The GigE Vision version announced at bootstrap 0x0000 (major << 16 | minor).
    uint32_t m_nGevVersion = 0x00010002;
    // Which packing the first URL names; the second URL names the other one.
    SimXmlVariant m_eXml = SimXmlVariant::PLAIN;
    // When not empty, the first URL says this instead (hosts must then fall
    // back to the second one), and the second likewise.
    std::string m_sFirstUrlOverride;
    std::string m_sSecondUrlOverride;
    // Whether the device announces (and serves) packet resend.
    bool m_bPacketResend = true;
    // Whether it offers extended ids (and numbers its stream so once the host
    // sets the bit in the GVCP configuration), and whether that bit is set
    // from power-up, for hosts that never set it.
    bool m_bOfferExtendedIds = false;
    bool m_bExtendedIdsFromStart = false;
    // Whether the camera appends its chunk data (SimChunkData.h) to every
    // image; its payload size counts them.
    bool m_bChunkData = false;
    // Identification of the camera attached to the device (0, 0 when none).
    uint8_t m_nCameraIdFirst = 0;
    uint8_t m_nCameraIdSecond = 0;
    uint8_t m_nCameraIdThird = 0;  // feature bits of a decoder capture module
    // Message channels announced at bootstrap 0x0900 (the ZE Redeze sends its
    // interrupts on one).
    uint32_t m_nMessageChannels = 0;
    // Stream channels announced at 0x0904, each with its registers; the
    // frames go out on channel 0.
    uint32_t m_nStreamChannels = 1;
    // Version of our device-specific range it announces: 1.1 has the camera
    // identification, reset and flash; the ZE Redeze's blocks came with 1.2.
    uint32_t m_nExtensionVersion = (1u << 16) | KvDeviceReg::MINOR_RESET_AND_FLASH;
    // How long a restart (the device reset register) keeps the device silent.
    std::chrono::milliseconds m_BootDelay{500};
    // Addresses answered with an error status from the start (SetFaults
    // changes them later).
    std::vector<SimAddressFault> m_Faults;
    // A GenICam file to serve instead of the device's own, and the name its
    // URLs give it. The camera's feature registers then make way for memory
    // that answers every address the file may name: zeros until written.
    std::string m_sGenICamXml;
    std::string m_sGenICamFileName;
    // The camera's sensor.
    uint32_t m_nSensorWidth = SimCameraFeatures::DEFAULT_SENSOR_WIDTH;
    uint32_t m_nSensorHeight = SimCameraFeatures::DEFAULT_SENSOR_HEIGHT;
    // Where the flash lives between runs (SimFlash.h); empty: it is lost
    // with the process. The device comes up with what the file holds, and
    // every save to flash rewrites it.
    std::string m_sFlashFile;
};

class SimGigEDevice {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr const char* MODEL_NAME = "KvSim GigE Camera";
    static constexpr uint32_t PLAIN_XML_ADDRESS = 0x00100000;
    static constexpr uint32_t ZIP_XML_ADDRESS = 0x00180000;
    // The largest foreign GenICam file served: it and its packed copy must fit
    // below the device-specific range.
    static constexpr size_t MAX_FOREIGN_XML_SIZE = 6u << 20;

    explicit SimGigEDevice(const SimGigEOptions& options, Clock::time_point start = Clock::now());
    ~SimGigEDevice();
    SimGigEDevice(const SimGigEDevice&) = delete;
    SimGigEDevice& operator=(const SimGigEDevice&) = delete;

    Gvcp::Bytes HandlePacket(Gvcp::ByteView packet, const SimPeer& from, Clock::time_point now);
    // Drops the control privilege when the controller's heartbeat has expired.
    void Tick(Clock::time_point now);

    std::optional<SimPeer> Controller() const;
    uint32_t CurrentIp() const;
    // Puts the current address back (a front end that cannot serve a new one);
    // the stream follows.
    void RestoreCurrentIp(uint32_t ip);
    bool IsAcquiring() const;
    // True while the device restarts and answers nothing.
    bool IsBooting(Clock::time_point now) const;
    SimFlash Flash() const;
    SimAddressSpace& AddressSpace() { return m_AddressSpace; }
    // Replaces the addresses answered with an error status (none: all answer
    // again); safe while the front end serves.
    void SetFaults(std::vector<SimAddressFault> faults);

    // The stream side (a sender beside the device; null removes it).
    void SetStreamListener(SimStreamListener* listener);
    SimStreamChannel StreamChannel() const;
    SimAcquisition Acquisition() const;
    // The camera's current image format and frame rate.
    SimImageFormat ImageFormat() const;
    // The device clock: nanoseconds since start or the last timestamp reset.
    uint64_t Timestamp(Clock::time_point now) const;
    // A single- or multi-frame acquisition has sent its frames.
    // Ends the run that began with the given start; a later start is left running.
    void FinishAcquisition(uint32_t start);
    // How many frames the camera's memory holds, shown in its feature.
    void SetRecordedFrameCount(uint32_t count);
    // What hosts asked of the device on the wire, oldest first (the last 64
    // of each): memory reads as address and byte count, register writes as
    // address and value (whether the device took them or not).
    std::vector<std::pair<uint32_t, uint32_t>> MemoryReads() const;
    std::vector<std::pair<uint32_t, uint32_t>> RegisterWrites() const;
    // The UDP source port the stream leaves from, shown in its register
    // (SCSP0) from now on, restarts included.
    void SetStreamSourcePort(uint16_t port);

private:
    Gvcp::Bytes Discovery(const Gvcp::Command& command);
    Gvcp::Bytes ForceIp(const Gvcp::Command& command);
    Gvcp::Bytes ReadRegisters(const Gvcp::Command& command, const SimPeer& from);
    Gvcp::Bytes WriteRegisters(const Gvcp::Command& command, const SimPeer& from,
                               Clock::time_point now);
    Gvcp::Bytes ReadMemory(const Gvcp::Command& command, const SimPeer& from);
    Gvcp::Bytes WriteMemory(const Gvcp::Command& command, const SimPeer& from,
                            Clock::time_point now);

    // A keep-alive of the controller's interrupt port re-aims the message channel at it.
    void KeepMessageChannel(const SimPeer& from);
    bool MayRead(const SimPeer& from) const;
    uint16_t WriteWord(const SimPeer& from, uint32_t address, uint32_t value,
                       Clock::time_point now);
    uint16_t WriteControlPrivilege(const SimPeer& from, uint32_t value, Clock::time_point now);
    void ExpireHeartbeat(Clock::time_point now);
    void DropControl();
    uint16_t WriteDeviceControl(uint32_t address, uint32_t value, Clock::time_point now);
    uint16_t SaveToFlash(uint32_t groups);
    // Brings every register back as a fresh boot with the flash's contents would.
    void Restart(Clock::time_point now);
    // The current address changed: the stream moves there and the source
    // port register names its new port.
    void MoveStream();

    mutable std::mutex m_mLock;
    const SimGigEOptions m_Options;
    std::string m_sFirstUrl;
    std::string m_sSecondUrl;
    SimFlash m_Flash;
    Clock::time_point m_tAwake;  // silent before this, while restarting
    Clock::time_point m_tStart;
    SimAddressSpace m_AddressSpace;
    SimMemoryBlock* m_pBootstrap = nullptr;  // owned by m_AddressSpace
    SimCameraFeatures* m_pCamera = nullptr;  // owned by m_AddressSpace, or by the next one
    // The camera's features while a foreign GenICam file is served: kept for
    // the stream's format, not served as registers.
    std::unique_ptr<SimCameraFeatures> m_pUnservedCamera;
    std::optional<SimPeer> m_Controller;
    Clock::time_point m_tLastContact;
    SimStreamListener* m_pStreamListener = nullptr;
    std::vector<std::pair<uint32_t, uint32_t>> m_MemoryReads;
    std::vector<std::pair<uint32_t, uint32_t>> m_RegisterWrites;
    // The sender's socket outlives a restart, and so does the port it reports.
    uint16_t m_nStreamSourcePort = 0;
};

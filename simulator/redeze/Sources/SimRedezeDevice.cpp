/*
 * Builds the ZE Redeze simulator around a GigE device. The Kovra camera peer is always built, and
 * when the options ask for a decoder, a capture module with its I2C bus is built too. The serial
 * ports, the capture block (decoder only), the I/O blocks and the sample layout register are added
 * to the device's address space, and the device owns them from then on. I/O interrupts leave as
 * event data commands from a UDP socket that StartInterrupts opens, and the look-up table's
 * trigger output drives the camera only when no decoder is fitted.
 */
#include "SimRedezeDevice.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "KvByteOrder.h"
#include "KvDeviceRegisters.h"
#include "KvGvcpEvent.h"
#include "SimCaptureBlocks.h"
#include "SimIoBlocks.h"
#include "SimVideoSamplesBlock.h"

// The baud rate comes from the options, which the device constructor has set to the console's
// rate.
SimKovraPeer::SimKovraPeer(const KovraModelInfo& model, const KovraCameraOptions& options)
    : m_pCamera(std::make_unique<KvSimKovraCamera>(model, options)), m_nBaud(options.m_nBaudRate) {}

std::optional<uint32_t> SimKovraPeer::BaudRate() const {
    return m_nBaud;
}

uint32_t SimKovraPeer::Format() const {
    return KvSerialReg::FORMAT_8N1;
}

void SimKovraPeer::Receive(uint8_t byte) {
    std::lock_guard lock(m_mLock);
    m_pCamera->Write(std::span(&byte, 1));
}

// Time only moves forward: an earlier nowNs leaves the camera's clock alone, but the camera's
// output is still drained, 256 bytes at a time, until it has nothing left.
void SimKovraPeer::AdvanceTo(int64_t nowNs, std::deque<uint8_t>& sent) {
    std::lock_guard lock(m_mLock);
    if (nowNs > m_nNowNs) {
        m_pCamera->Advance(KvSimKovraCamera::Duration(nowNs - m_nNowNs));
        m_nNowNs = nowNs;
    }
    uint8_t buffer[256];
    while (const size_t n = m_pCamera->Read(buffer)) {
        sent.insert(sent.end(), buffer, buffer + n);
    }
}

// The model's index is its entry's position in KovraModels(), worked out from the pointer that
// FindKovraModel returned.
std::optional<std::pair<uint8_t, uint8_t>> SimKovraCameraId(std::string_view model) {
    const KovraModelInfo* info = FindKovraModel(model);
    if (!info) {
        return std::nullopt;
    }
    const auto models = KovraModels();
    return std::pair{KvDeviceReg::CAMERA_FAMILY_KOVRA, static_cast<uint8_t>(info - models.data())};
}

namespace {
// Fills in the GigE identity. A missing model name becomes the Redeze name. Unless the user kept
// the camera id, it is filled from the decoder's type, index and features, or else from the Kovra
// family and model index. The device always gets one message channel.
SimGigEOptions RedezeIdentity(const SimRedezeOptions& options) {
    SimGigEOptions device = options.m_Device;
    if (device.m_Identity.m_sModel.empty()) {
        device.m_Identity.m_sModel = SimRedezeDevice::MODEL_NAME;
    }
    if (options.m_Decoder && !options.m_bKeepCameraId) {
        device.m_nCameraIdFirst = options.m_Decoder->m_nType;
        device.m_nCameraIdSecond = options.m_Decoder->m_nIndex;
        device.m_nCameraIdThird = options.m_Decoder->m_nFeatures;
    } else if (!options.m_bKeepCameraId) {
        // The constructor has already rejected unknown models before this runs, so id holds a
        // value.
        const auto id = SimKovraCameraId(options.m_sModel);
        device.m_nCameraIdFirst = id->first;
        device.m_nCameraIdSecond = id->second;
    }
    device.m_nMessageChannels = 1;
    device.m_nExtensionVersion = KvDeviceReg::EXTENSION_VERSION_VALUE;
    return device;
}
}  // namespace

// The camera peer is built even when a decoder replaces it on the console, because WithCamera and
// VideoView always use it.
SimRedezeDevice::SimRedezeDevice(const SimRedezeOptions& options, Clock::time_point start)
    : m_tStart(start) {
    const KovraModelInfo* model = FindKovraModel(options.m_sModel);
    if (!model) {
        throw std::invalid_argument("unknown Kovra model " + options.m_sModel);
    }
    KovraCameraOptions camera = options.m_Camera;
    camera.m_nBaudRate = options.m_nConsoleBaud;  // the console's own UART
    m_pPeer = std::make_unique<SimKovraPeer>(*model, camera);
    if (options.m_Decoder) {
        m_pCapture = std::make_unique<SimCaptureModule>(*options.m_Decoder);
        m_pBus = std::make_unique<SimCaptureBus>(*m_pCapture);
    }
    SimGigEOptions identity = RedezeIdentity(options);
    if (m_pCapture) {
        identity.m_nStreamChannels = m_pCapture->Options().m_nChannels;  // one per decoder
    }
    m_pDevice = std::make_unique<SimGigEDevice>(identity, start);

    // Nanoseconds since the same start point the GigE device was given, so the serial lines and
    // the device share one time base.
    auto clock = [start] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
    };
    // With a decoder the console has nothing on it; the I2C port gets the decoder's bus, or null
    // without one.
    auto serial =
        std::make_unique<SimSerialPorts>(clock, m_pCapture ? nullptr : m_pPeer.get(), m_pBus.get());
    m_pSerial = serial.get();
    m_pDevice->AddressSpace().AddBlock(std::move(serial));
    if (m_pCapture) {
        m_pDevice->AddressSpace().AddBlock(std::make_unique<SimCaptureBlock>(*m_pCapture));
    }
    auto io = std::make_unique<SimIoBlocks>();
    m_pIo = io.get();
    io->SetInterruptSink([this](uint32_t status) { SendInterrupt(status); });
    if (!m_pCapture) {
        // Called by the I/O blocks after they release their lock, so taking the camera's lock here
        // cannot happen while their lock is held.
        io->SetTriggerLineSink([this](bool level) {
            WithCamera([level](KvSimKovraCamera& kovra) { kovra.SetTriggerLine(level); });
        });
    }
    m_pDevice->AddressSpace().AddBlock(std::move(io));
    auto samples = std::make_unique<SimVideoSamplesBlock>();
    m_pSamples = samples.get();
    // Every block of ours must find its own range: one lost to an overlap
    // would answer nothing, and a host would take the whole device for broken.
    if (!m_pDevice->AddressSpace().AddBlock(std::move(samples))) {
        throw std::logic_error("the sample layout register overlaps another block");
    }
}

SimRedezeDevice::~SimRedezeDevice() {
    if (m_nSocket >= 0) {
        close(m_nSocket);
    }
}

namespace {

// A UDP socket bound to ip (any port), or -1 with errno set.
int InterruptSocket(uint32_t ip) {
    // If socket fails, its -1 and errno come straight back to the caller; port 0 in the bind lets
    // the system pick the port.
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(ip);
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

}  // namespace

// Only the address is checked and bound here. The message channel's port and destination come from
// the device's registers each time an interrupt is sent.
bool SimRedezeDevice::StartInterrupts(const std::string& address, std::string& error) {
    const auto ip = Gvcp::ParseIp(address);
    if (!ip) {
        error = "not an IPv4 address: " + address;
        return false;
    }
    const int fd = InterruptSocket(*ip);
    if (fd < 0) {
        error = "cannot open the interrupt socket on " + address + ": " + std::strerror(errno);
        return false;
    }
    std::lock_guard lock(m_mSend);
    m_nSocket = fd;
    m_nSocketIp = *ip;
    return true;
}

// Runs inside the device's handling of the write that raised the interrupt, so
// the message channel registers can be read without further locking.
void SimRedezeDevice::SendInterrupt(uint32_t status) {
    // If the message channel port or destination register cannot be read, nothing is sent; only
    // the low 16 bits of the port register are used.
    uint32_t port = 0, destination = 0;
    SimAddressSpace& space = m_pDevice->AddressSpace();
    if (space.Read32(Gvcp::Reg::MCP, port) != Gvcp::Status::SUCCESS ||
        space.Read32(Gvcp::Reg::MCDA, destination) != Gvcp::Status::SUCCESS) {
        return;
    }
    port &= 0xFFFF;
    uint32_t current = 0;
    space.Read32(Gvcp::Reg::CURRENT_IP, current);
    std::lock_guard lock(m_mSend);
    // An interrupt is dropped when there is no socket yet or the host has not set up the message
    // channel.
    if (m_nSocket < 0 || port == 0 || destination == 0) {
        return;
    }
    // Messages leave from the device's address, also after force IP moved it.
    if (current != 0 && current != m_nSocketIp) {
        // If the new socket cannot be opened, the old one is kept and the message still goes out
        // from the old address.
        if (const int fd = InterruptSocket(current); fd >= 0) {
            close(m_nSocket);
            m_nSocket = fd;
            m_nSocketIp = current;
        }
    }
    // The event carries the PLC interrupt id, a timestamp in milliseconds since start, and the
    // packed status as 4 big-endian bytes.
    Gvcp::EventRecord event;
    event.m_nEventId = KvIoReg::PLC_INTERRUPT_EVENT;
    event.m_nTimestamp = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_tStart).count());
    event.m_Data.resize(4);
    KvBigEndian::Put32(event.m_Data.data(), status);
    m_nEventId = static_cast<uint16_t>(m_nEventId + 1 ? m_nEventId + 1 : 1);
    const Gvcp::Bytes packet = Gvcp::EncodeEventDataCommand(m_nEventId, event);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(destination);
    // A failed send is not reported, so that interrupt is lost.
    sendto(m_nSocket, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

void SimRedezeDevice::SetInputs(uint32_t levels) {
    m_pIo->SetInputs(levels);
}

// The layout register is atomic, so it is read before the camera's lock is taken; the camera's
// fields are then copied under that lock as one consistent snapshot.
SimKovraView SimRedezeDevice::VideoView() {
    const uint32_t samples = m_pSamples->Layout();
    return WithCamera([samples](KvSimKovraCamera& camera) {
        SimKovraView view;
        view.m_nSamples = samples;
        view.m_pModel = &camera.Model();
        view.m_bColor = camera.IsColor();
        view.m_Settings = camera.Settings();
        view.m_nTriggeredFrames = camera.TriggeredFrames();
        return view;
    });
}

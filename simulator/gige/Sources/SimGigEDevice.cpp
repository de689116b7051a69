/*
 * Simulates a GigE Vision camera that answers GVCP commands from an address space built out of
 * four parts: the bootstrap registers, the camera features (or, for a foreign XML, an open memory
 * that takes any address), the XML files, and the device-control words. HandlePacket is the single
 * entry for traffic. It takes m_mLock, expires a lapsed heartbeat, dispatches to one handler per
 * command, and then tells the stream listener about acquisition or address changes. Writes to
 * single words pass through WriteWord, which enforces the control privilege and gives the special
 * registers their rules. The public accessors take the same lock, and the private helpers are
 * called with it already held.
 */
#include "SimGigEDevice.h"

#include <algorithm>

#include "KvByteOrder.h"
#include "KvDeviceRegisters.h"
#include "KvGvspCodec.h"
#include "SimCameraFeatures.h"
#include "SimChunkData.h"
#include "SimGenICamFile.h"
#include "SimMemoryBlock.h"
#include "SimOpenMemory.h"

using namespace Gvcp;

namespace {

// These are bits of the timestamp control register. Reset restarts the count at the time of the
// write, and latch copies the count into the value registers. Both may be set in one write, and
// reset is applied first.
constexpr uint32_t TIMESTAMP_RESET = 0x1;
constexpr uint32_t TIMESTAMP_LATCH = 0x2;
// This value is written into every stream channel's packet-size register at boot and again on each
// restart.
constexpr uint32_t DEFAULT_PACKET_SIZE = 1500;
constexpr uint32_t TICK_FREQUENCY = 1000000000;  // the timestamp counts nanoseconds
// The options register offers all three modes. The current register holds either persistent alone
// or DHCP together with link-local.
constexpr uint32_t IP_CONFIG_PERSISTENT = 0x1;
constexpr uint32_t IP_CONFIG_DHCP = 0x2;
constexpr uint32_t IP_CONFIG_LINK_LOCAL = 0x4;
// The groups this device's flash keeps. The run-time state of I/O blocks and
// serial ports belongs to devices that have them.
constexpr uint32_t FLASH_CAPABILITIES =
    KvDeviceReg::FLASH_IP | KvDeviceReg::FLASH_NAME | KvDeviceReg::FLASH_CONFIG;
// The block spans from SPECIFIC_BASE through the 4-byte FLASH_CAPABILITIES word, so that word must
// be the last register of the device-control range.
constexpr uint32_t DEVICE_CONTROL_SIZE =
    KvDeviceReg::FLASH_CAPABILITIES + 4 - KvDeviceReg::SPECIFIC_BASE;
// These are the top bits of a stream packet-size register. Only its low 16 bits carry the size.
constexpr uint32_t SCPS_FIRE_TEST_PACKET = 0x80000000;
constexpr uint32_t SCPS_DO_NOT_FRAGMENT = 0x40000000;
// Both limits are checked against the low 16 bits of a packet-size write.
constexpr uint32_t MIN_PACKET_SIZE = 576;  // the smallest datagram every IPv4 host takes
constexpr uint32_t MAX_PACKET_SIZE = 16384;
// This bounds both the memory-read log and the register-write log.
constexpr size_t ACCESSES_KEPT = 64;

// Keep is a rolling log. When the log is full, the oldest entry is dropped before the new one is
// appended, so the log never holds more than ACCESSES_KEPT entries.
void Keep(std::vector<std::pair<uint32_t, uint32_t>>& log, std::pair<uint32_t, uint32_t> access) {
    if (log.size() == ACCESSES_KEPT) {
        log.erase(log.begin());
    }
    log.push_back(access);
}

// The file name without folder and extension, for the names the URLs give.
std::string StemOf(const std::string& fileName) {
    // For example, "/a/b/cam.v2.xml" becomes "cam.v2". With no '/' present, npos + 1 wraps to 0
    // and the whole name is kept. The dot > 0 test leaves a name such as ".xml" whole. An empty
    // result becomes "GenICam", and any stem is cut to 64 characters.
    std::string stem = fileName.substr(fileName.find_last_of('/') + 1);
    if (const size_t dot = stem.find_last_of('.'); dot != std::string::npos && dot > 0) {
        stem.resize(dot);
    }
    return stem.empty() ? "GenICam" : stem.substr(0, 64);
}

// The network settings and the user name come from the identity, and every other field keeps
// SimFlash's defaults.
SimFlash FactoryFlash(const SimDeviceIdentity& id) {
    SimFlash flash;
    flash.m_nIp = id.m_nIp;
    flash.m_nMask = id.m_nMask;
    flash.m_nGateway = id.m_nGateway;
    flash.m_sUserName = id.m_sUserName;
    return flash;
}

// The bootstrap registers as the device comes up with this flash. Without a
// persistent IP it asks DHCP/BOOTP; the simulated network's server always hands
// it the address it was started with.
std::unique_ptr<SimMemoryBlock> MakeBootstrap(const SimGigEOptions& options, const SimFlash& flash,
                                              const std::string& firstUrl,
                                              const std::string& secondUrl) {
    const SimDeviceIdentity& id = options.m_Identity;
    // The block covers the whole bootstrap range starting at address 0.
    auto memory = std::make_unique<SimMemoryBlock>(0, Reg::BOOTSTRAP_END);
    memory->Put32(Reg::VERSION, options.m_nGevVersion);
    memory->Put32(Reg::DEVICE_MODE, DEVICE_MODE_BIG_ENDIAN);
    // ForceIp compares the six bytes that start two bytes into MAC_HIGH with a request's MAC, so
    // this packing keeps the six bytes contiguous and in order.
    memory->Put32(Reg::MAC_HIGH, (uint32_t{id.m_Mac[0]} << 8) | id.m_Mac[1]);
    memory->Put32(Reg::MAC_LOW, (uint32_t{id.m_Mac[2]} << 24) | (uint32_t{id.m_Mac[3]} << 16) |
                                    (uint32_t{id.m_Mac[4]} << 8) | id.m_Mac[5]);
    memory->Put32(Reg::IP_CONFIG_OPTIONS,
                  IP_CONFIG_PERSISTENT | IP_CONFIG_DHCP | IP_CONFIG_LINK_LOCAL);
    // A persistent IP fills both the current and the persistent registers from the flash.
    // Otherwise only the current registers are set, from the identity's address.
    if (flash.m_bPersistentIp) {
        memory->Put32(Reg::IP_CONFIG_CURRENT, IP_CONFIG_PERSISTENT);
        memory->Put32(Reg::CURRENT_IP, flash.m_nIp);
        memory->Put32(Reg::CURRENT_MASK, flash.m_nMask);
        memory->Put32(Reg::CURRENT_GATEWAY, flash.m_nGateway);
        memory->Put32(Reg::PERSISTENT_IP, flash.m_nIp);
        memory->Put32(Reg::PERSISTENT_MASK, flash.m_nMask);
        memory->Put32(Reg::PERSISTENT_GATEWAY, flash.m_nGateway);
    } else {
        memory->Put32(Reg::IP_CONFIG_CURRENT, IP_CONFIG_DHCP | IP_CONFIG_LINK_LOCAL);
        memory->Put32(Reg::CURRENT_IP, id.m_nIp);
        memory->Put32(Reg::CURRENT_MASK, id.m_nMask);
        memory->Put32(Reg::CURRENT_GATEWAY, id.m_nGateway);
    }
    memory->PutText(Reg::MANUFACTURER_NAME, Reg::NAME_FIELD_SIZE, id.m_sManufacturer);
    memory->PutText(Reg::MODEL_NAME, Reg::NAME_FIELD_SIZE,
                    id.m_sModel.empty() ? SimGigEDevice::MODEL_NAME : id.m_sModel);
    memory->PutText(Reg::DEVICE_VERSION, Reg::NAME_FIELD_SIZE, id.m_sDeviceVersion);
    // The marker tells hosts that the device-specific range is ours to read.
    memory->PutText(Reg::MANUFACTURER_INFO, Reg::MANUFACTURER_INFO_SIZE,
                    KvDeviceReg::EXTENSION_MARKER + id.m_sManufacturerInfo);
    memory->PutText(Reg::SERIAL_NUMBER, Reg::SHORT_FIELD_SIZE, id.m_sSerialNumber);
    memory->PutText(Reg::USER_NAME, Reg::SHORT_FIELD_SIZE, flash.m_sUserName);
    memory->PutText(Reg::FIRST_URL, Reg::URL_SIZE, firstUrl);
    memory->PutText(Reg::SECOND_URL, Reg::URL_SIZE, secondUrl);
    memory->Put32(Reg::NETWORK_INTERFACES, 1);
    memory->Put32(Reg::MESSAGE_CHANNELS, options.m_nMessageChannels);
    memory->Put32(Reg::STREAM_CHANNELS, options.m_nStreamChannels);
    // The packet-resend and extended-ID capabilities are advertised only when the options enable
    // them.
    memory->Put32(Reg::GVCP_CAPABILITY,
                  GVCP_CAP_USER_NAME | GVCP_CAP_SERIAL_NUMBER | GVCP_CAP_HEARTBEAT_DISABLE |
                      GVCP_CAP_WRITEMEM | GVCP_CAP_CONCATENATION |
                      (options.m_bPacketResend ? GVCP_CAP_PACKET_RESEND : 0) |
                      (options.m_bOfferExtendedIds ? GVCP_CAP_EXTENDED_IDS : 0));
    // Extended IDs start enabled only when they are both offered and requested from the start.
    if (options.m_bOfferExtendedIds && options.m_bExtendedIdsFromStart) {
        memory->Put32(Reg::GVCP_CONFIG, GVCP_CONFIG_EXTENDED_IDS);
    }
    memory->Put32(Reg::HEARTBEAT_TIMEOUT, DEFAULT_HEARTBEAT_TIMEOUT_MS);
    memory->Put32(Reg::TIMESTAMP_FREQ_HIGH, 0);
    memory->Put32(Reg::TIMESTAMP_FREQ_LOW, TICK_FREQUENCY);
    // These calls mark the words a host may write through the address space. Every other bootstrap
    // word is set here or by the device's own calls.
    memory->MarkWritable(Reg::USER_NAME, Reg::SHORT_FIELD_SIZE);
    for (uint32_t address : {Reg::HEARTBEAT_TIMEOUT, Reg::TIMESTAMP_CONTROL, Reg::GVCP_CONFIG,
                             Reg::CCP, Reg::MCP, Reg::MCDA}) {
        memory->MarkWritable(address, 4);
    }
    // Each channel's registers sit at SCP0 and its neighbours, plus n times the stride. Channel 1
    // is one stride above channel 0.
    for (uint32_t n = 0; n < options.m_nStreamChannels; ++n) {
        const uint32_t offset = n * Reg::STREAM_CHANNEL_STRIDE;
        memory->Put32(Reg::SCPS0 + offset, DEFAULT_PACKET_SIZE);
        for (uint32_t address : {Reg::SCP0, Reg::SCPS0, Reg::SCPD0, Reg::SCDA0}) {
            memory->MarkWritable(address + offset, 4);
        }
    }
    return memory;
}

}  // namespace

// The flash is settled first, because the bootstrap is built from it and from the URLs.
SimGigEDevice::SimGigEDevice(const SimGigEOptions& options, Clock::time_point start)
    : m_Options(options),
      m_Flash(FactoryFlash(options.m_Identity)),
      m_tAwake(start),
      m_tStart(start),
      m_tLastContact(start) {
    // Only the network mask, gateway, name and configuration survive from the file. The IP is
    // forced back to the identity's address.
    if (!options.m_sFlashFile.empty()) {
        // A file that cannot be taken leaves the factory flash (kvsim refuses
        // to start on one before it gets here). The device comes up on the
        // address it is given even when the flash kept another one.
        std::string ignored;
        SimReadFlashFile(options.m_sFlashFile, m_Flash, ignored);
        m_Flash.m_nIp = options.m_Identity.m_nIp;
    }
    // A foreign XML replaces the built-in description, and the device then stops serving its own
    // camera registers.
    const bool foreign = !options.m_sGenICamXml.empty();
    const std::string_view xml =
        foreign ? std::string_view(options.m_sGenICamXml) : SimGenICamXml();
    const std::span<const uint8_t> xmlBytes(reinterpret_cast<const uint8_t*>(xml.data()),
                                            xml.size());
    const std::string stem = foreign ? StemOf(options.m_sGenICamFileName) : "KvSimGigE";
    // Rounding the plain size up to a multiple of four keeps the zip word-aligned in the foreign
    // layout. For example, a 1001-byte XML puts the zip 1004 bytes past PLAIN_XML_ADDRESS.
    const std::vector<uint8_t> zip = SimZipPack(stem + ".xml", xmlBytes);
    // A foreign file may be larger than the device's own: the packed copy
    // follows the plain one wherever that ends.
    const uint32_t zipAddress =
        foreign ? PLAIN_XML_ADDRESS + ((static_cast<uint32_t>(xml.size()) + 3) & ~3u)
                : ZIP_XML_ADDRESS;
    // Each URL encodes the file name, the address and the byte size, so a host can read the file
    // with READMEM.
    const std::string plainUrl =
        SimLocalUrl(stem + ".xml", PLAIN_XML_ADDRESS, static_cast<uint32_t>(xml.size()));
    const std::string zipUrl =
        SimLocalUrl(stem + ".zip", zipAddress, static_cast<uint32_t>(zip.size()));
    const bool zipFirst = options.m_eXml == SimXmlVariant::ZIP;

    // An override always wins. Otherwise the ZIP variant lists the zip first and the plain file
    // second, and any other variant uses the reverse order.
    m_sFirstUrl = !options.m_sFirstUrlOverride.empty() ? options.m_sFirstUrlOverride
                  : zipFirst                           ? zipUrl
                                                       : plainUrl;
    m_sSecondUrl = !options.m_sSecondUrlOverride.empty() ? options.m_sSecondUrlOverride
                   : zipFirst                            ? plainUrl
                                                         : zipUrl;
    // The address space owns the block, while m_pBootstrap keeps a raw pointer for direct access.
    // Restart rewrites this same block in place, so the pointer stays valid.
    auto bootstrap = MakeBootstrap(options, m_Flash, m_sFirstUrl, m_sSecondUrl);
    m_pBootstrap = bootstrap.get();
    m_AddressSpace.AddBlock(std::move(bootstrap));

    // Chunk space is reserved only when chunk data is enabled.
    auto camera = std::make_unique<SimCameraFeatures>(
        options.m_nSensorWidth, options.m_nSensorHeight,
        options.m_bChunkData ? static_cast<uint32_t>(SIM_CHUNK_BYTES) : 0);
    m_pCamera = camera.get();
    // For a foreign XML, the feature block is kept alive but not added, so m_pCamera stays usable
    // for acquisition state. Addresses outside the other blocks fall through to the open memory.
    if (foreign) {
        m_pUnservedCamera = std::move(camera);
        m_AddressSpace.SetFallback(std::make_unique<SimOpenMemory>());
    } else {
        m_AddressSpace.AddBlock(std::move(camera));
    }
    // The camera is booted in both cases, so the flash configuration also applies to an unserved
    // camera.
    m_pCamera->Boot(m_Flash.m_Configuration);

    // For a foreign XML, the block ends exactly after the padded zip. For example, a zip at
    // XML_BASE + 2000 that is 501 bytes long gives a size of 2504. Otherwise the block takes the
    // fixed maximum size.
    const uint32_t filesSize =
        foreign
            ? zipAddress + ((static_cast<uint32_t>(zip.size()) + 3) & ~3u) - KvDeviceReg::XML_BASE
            : KvDeviceReg::XML_MAX_SIZE;
    auto files = std::make_unique<SimMemoryBlock>(KvDeviceReg::XML_BASE, filesSize);
    files->PutBytes(PLAIN_XML_ADDRESS, xmlBytes);
    files->PutBytes(zipAddress, zip);
    m_AddressSpace.AddBlock(std::move(files));

    // Reset and save-to-flash read 0; writes to them are the device's to act on.
    auto info = std::make_unique<SimMemoryBlock>(KvDeviceReg::SPECIFIC_BASE, DEVICE_CONTROL_SIZE);
    // The block runs from SPECIFIC_BASE up to and including FLASH_CAPABILITIES.
    info->Put32(KvDeviceReg::EXTENSION_VERSION, options.m_nExtensionVersion);
    info->Put32(KvDeviceReg::CAMERA_ID,
                KvDeviceReg::PackCameraId(options.m_nCameraIdFirst, options.m_nCameraIdSecond,
                                          options.m_nCameraIdThird));
    info->Put32(KvDeviceReg::FLASH_CAPABILITIES, FLASH_CAPABILITIES);
    m_AddressSpace.AddBlock(std::move(info));
    // Faults are installed only after every block has been added.
    m_AddressSpace.SetFaults(options.m_Faults);
}

SimGigEDevice::~SimGigEDevice() = default;

std::optional<SimPeer> SimGigEDevice::Controller() const {
    std::lock_guard lock(m_mLock);
    return m_Controller;
}

// This returns the live register value, which can differ from both the identity and the flash
// after FORCEIP.
uint32_t SimGigEDevice::CurrentIp() const {
    std::lock_guard lock(m_mLock);
    return m_pBootstrap->Get32(Reg::CURRENT_IP);
}

// When the address is already in place, nothing is written and the stream is not moved.
void SimGigEDevice::RestoreCurrentIp(uint32_t ip) {
    std::lock_guard lock(m_mLock);
    if (m_pBootstrap->Get32(Reg::CURRENT_IP) != ip) {
        m_pBootstrap->Put32(Reg::CURRENT_IP, ip);
        MoveStream();
    }
}

// This asks the listener to rebind to the new current IP, then records the source port it returns
// in SCSP0. Restart later restores that port.
void SimGigEDevice::MoveStream() {
    if (m_pStreamListener) {
        m_nStreamSourcePort =
            m_pStreamListener->OnAddressChanged(m_pBootstrap->Get32(Reg::CURRENT_IP));
        m_pBootstrap->Put32(Reg::SCSP0, m_nStreamSourcePort);
    }
}

// Both logs are returned as copies taken under the lock, oldest entry first.
std::vector<std::pair<uint32_t, uint32_t>> SimGigEDevice::MemoryReads() const {
    std::lock_guard lock(m_mLock);
    return m_MemoryReads;
}

std::vector<std::pair<uint32_t, uint32_t>> SimGigEDevice::RegisterWrites() const {
    std::lock_guard lock(m_mLock);
    return m_RegisterWrites;
}

void SimGigEDevice::SetFaults(std::vector<SimAddressFault> faults) {
    std::lock_guard lock(m_mLock);
    m_AddressSpace.SetFaults(std::move(faults));
}

bool SimGigEDevice::IsAcquiring() const {
    std::lock_guard lock(m_mLock);
    return m_pCamera->IsAcquiring();
}

// This is true from a reset until the boot delay has passed. HandlePacket drops every packet
// during that time.
bool SimGigEDevice::IsBooting(Clock::time_point now) const {
    std::lock_guard lock(m_mLock);
    return now < m_tAwake;
}

SimFlash SimGigEDevice::Flash() const {
    std::lock_guard lock(m_mLock);
    return m_Flash;
}

void SimGigEDevice::SetStreamListener(SimStreamListener* listener) {
    std::lock_guard lock(m_mLock);
    m_pStreamListener = listener;
}

// The packet-size register also carries flag bits, so only its low 16 bits are taken as the size.
// Extended IDs count only when they are offered and currently switched on in GVCP_CONFIG.
SimStreamChannel SimGigEDevice::StreamChannel() const {
    std::lock_guard lock(m_mLock);
    SimStreamChannel channel;
    channel.m_nDestinationIp = m_pBootstrap->Get32(Reg::SCDA0);
    channel.m_nPort = static_cast<uint16_t>(m_pBootstrap->Get32(Reg::SCP0));
    const uint32_t size = m_pBootstrap->Get32(Reg::SCPS0);
    channel.m_nPacketSize = size & 0xFFFF;
    channel.m_bDoNotFragment = (size & SCPS_DO_NOT_FRAGMENT) != 0;
    channel.m_nPacketDelay = m_pBootstrap->Get32(Reg::SCPD0);
    channel.m_bExtendedIds = m_Options.m_bOfferExtendedIds &&
                             (m_pBootstrap->Get32(Reg::GVCP_CONFIG) & GVCP_CONFIG_EXTENDED_IDS);
    channel.m_bChunkData = m_Options.m_bChunkData;
    return channel;
}

SimAcquisition SimGigEDevice::Acquisition() const {
    std::lock_guard lock(m_mLock);
    return {m_pCamera->IsAcquiring(), m_pCamera->AcquisitionMode(),
            m_pCamera->AcquisitionFrameCount(), m_pCamera->StartCount()};
}

SimImageFormat SimGigEDevice::ImageFormat() const {
    std::lock_guard lock(m_mLock);
    return {m_pCamera->Width(),   m_pCamera->Height(),      m_pCamera->OffsetX(),
            m_pCamera->OffsetY(), m_pCamera->PixelFormat(), m_pCamera->FrameRate()};
}

// The result counts nanoseconds since m_tStart. Both a timestamp reset and a device restart move
// m_tStart.
uint64_t SimGigEDevice::Timestamp(Clock::time_point now) const {
    std::lock_guard lock(m_mLock);
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(now - m_tStart).count());
}

// The start count guards against a stale finish. If acquisition was restarted after the caller's
// start, the newer run keeps going.
void SimGigEDevice::FinishAcquisition(uint32_t start) {
    std::lock_guard lock(m_mLock);
    if (m_pCamera->StartCount() == start) {
        m_pCamera->StopAcquisition();
    }
}

void SimGigEDevice::SetRecordedFrameCount(uint32_t count) {
    std::lock_guard lock(m_mLock);
    m_pCamera->SetRecordedFrameCount(count);
}

// The port is also kept in a member so that Restart can put it back after rebuilding the
// bootstrap.
void SimGigEDevice::SetStreamSourcePort(uint16_t port) {
    std::lock_guard lock(m_mLock);
    m_nStreamSourcePort = port;
    m_pBootstrap->Put32(Reg::SCSP0, port);
}

void SimGigEDevice::Tick(Clock::time_point now) {
    std::lock_guard lock(m_mLock);
    ExpireHeartbeat(now);
}

// Nothing expires without a controller or with the heartbeat disabled. With a timeout of 3000 ms,
// contact at t, and now at t + 3001 ms, control is dropped. At exactly t + 3000 ms it is kept.
void SimGigEDevice::ExpireHeartbeat(Clock::time_point now) {
    if (!m_Controller || (m_pBootstrap->Get32(Reg::GVCP_CONFIG) & GVCP_CONFIG_HEARTBEAT_DISABLE)) {
        return;
    }
    const auto timeout = std::chrono::milliseconds(m_pBootstrap->Get32(Reg::HEARTBEAT_TIMEOUT));
    if (now - m_tLastContact > timeout) {
        DropControl();
    }
}

// This clears the controller and the privilege register, then sets every stream channel's port to
// zero.
void SimGigEDevice::DropControl() {
    m_Controller.reset();
    m_pBootstrap->Put32(Reg::CCP, Ccp::RELEASED);
    // A device without a controller stops streaming: close the stream channels.
    for (uint32_t n = 0; n < m_Options.m_nStreamChannels; ++n) {
        m_pBootstrap->Put32(Reg::SCP0 + n * Reg::STREAM_CHANNEL_STRIDE, 0);
    }
}

// Side effects happen even when no acknowledgement is asked for. Only the answer bytes are
// withheld.
Bytes SimGigEDevice::HandlePacket(ByteView packet, const SimPeer& from, Clock::time_point now) {
    std::lock_guard lock(m_mLock);
    if (now < m_tAwake) {
        return {};  // restarting: nothing listens yet
    }
    // The heartbeat is checked before contact is refreshed, so a controller whose heartbeat has
    // already lapsed loses control even if this packet is its own.
    ExpireHeartbeat(now);
    const auto command = ParseCommand(packet);
    if (!command) {
        return {};
    }
    // Only a packet that parses, from the current controller, counts as contact.
    if (m_Controller && *m_Controller == from) {
        m_tLastContact = now;
    }
    // These snapshots let the device notify the listener and move the stream after any handler
    // changes them.
    const bool wasAcquiring = m_pCamera->IsAcquiring();
    const uint32_t startsBefore = m_pCamera->StartCount();
    const uint32_t ip = m_pBootstrap->Get32(Reg::CURRENT_IP);
    Bytes answer;
    switch (command->m_Header.m_nCommand) {
        case Cmd::DISCOVERY:
            answer = Discovery(*command);
            break;
        case Cmd::FORCEIP:
            answer = ForceIp(*command);
            break;
        case Cmd::READREG:
            answer = ReadRegisters(*command, from);
            break;
        case Cmd::WRITEREG:
            answer = WriteRegisters(*command, from, now);
            break;
        case Cmd::READMEM:
            answer = ReadMemory(*command, from);
            break;
        case Cmd::WRITEMEM:
            answer = WriteMemory(*command, from, now);
            break;
        // A resend request is accepted only with a listener and the resend option, and only from a
        // host that may read. A request that fails to parse is silently dropped.
        case Cmd::PACKETRESEND:
            // Only the stream's own host asks; a resend is never acknowledged.
            if (m_pStreamListener && m_Options.m_bPacketResend && MayRead(from)) {
                if (const auto request =
                        ParsePacketResendPayload(command->m_Payload, command->m_Header.m_nFlags)) {
                    m_pStreamListener->OnPacketResend(*request);
                }
            }
            return {};
        default:
            // An acknowledgement code is the command code plus one, so an unknown command is
            // answered under its own code plus one.
            answer = EncodeAck(Status::NOT_IMPLEMENTED,
                               static_cast<uint16_t>(command->m_Header.m_nCommand + 1),
                               command->m_Header.m_nRequestId);
            break;
    }
    // A restart with acquisition still running also counts as a change, because the start count
    // moved.
    if (m_pStreamListener &&
        (m_pCamera->IsAcquiring() != wasAcquiring || m_pCamera->StartCount() != startsBefore)) {
        m_pStreamListener->OnAcquisitionChanged(m_pCamera->IsAcquiring());
    }
    // This catches FORCEIP, and also a restart that brings back a different address from the
    // flash.
    if (m_pBootstrap->Get32(Reg::CURRENT_IP) != ip) {
        MoveStream();
    }
    if (!(command->m_Header.m_nFlags & FLAG_ACK_REQUIRED)) {
        return {};
    }
    return answer;
}

Bytes SimGigEDevice::Discovery(const Command& command) {
    // The discovery answer is the first DISCOVERY_ACK_SIZE bytes of the bootstrap as they
    // currently stand.
    const auto bootstrap = m_pBootstrap->View(0, DISCOVERY_ACK_SIZE);
    return EncodeDiscoveryAck(command.m_Header.m_nRequestId, bootstrap);
}

Bytes SimGigEDevice::ForceIp(const Command& command) {
    const uint16_t id = command.m_Header.m_nRequestId;
    const auto request = ParseForceIpPayload(command.m_Payload);
    if (!request) {
        return EncodeAck(Status::INVALID_PARAMETER, Ack::FORCEIP, id);
    }
    const auto mac = m_pBootstrap->View(Reg::MAC_HIGH + 2, 6);
    if (!std::equal(mac.begin(), mac.end(), request->m_Mac.begin())) {
        return {};  // meant for another device: stay silent
    }
    // An IP of 0 leaves the address unchanged but is still acknowledged as a success.
    if (request->m_nIp != 0) {
        m_pBootstrap->Put32(Reg::CURRENT_IP, request->m_nIp);
        m_pBootstrap->Put32(Reg::CURRENT_MASK, request->m_nMask);
        m_pBootstrap->Put32(Reg::CURRENT_GATEWAY, request->m_nGateway);
    }
    return EncodeAck(Status::SUCCESS, Ack::FORCEIP, id);
}

// A keep-alive needs an extension minor version of at least MINOR_KEEP_ALIVE, a controller on the
// sender's IP, and an open message channel. When all hold, the destination and port are re-pointed
// at the sender.
void SimGigEDevice::KeepMessageChannel(const SimPeer& from) {
    if ((m_Options.m_nExtensionVersion & 0xFFFF) < KvDeviceReg::MINOR_KEEP_ALIVE || !m_Controller ||
        m_Controller->m_nIp != from.m_nIp || m_pBootstrap->Get32(Reg::MCP) == 0) {
        return;
    }
    // The controller's host, seen from here: follow it if a NAT moved its port.
    m_pBootstrap->Put32(Reg::MCDA, from.m_nIp);
    m_pBootstrap->Put32(Reg::MCP, from.m_nPort);
}

// A read is allowed when there is no controller, when the sender is the controller, or when the
// privilege is not exclusive.
bool SimGigEDevice::MayRead(const SimPeer& from) const {
    // Under exclusive access nobody but the controller may even read.
    return !m_Controller || *m_Controller == from ||
           !(m_pBootstrap->Get32(Reg::CCP) & Ccp::EXCLUSIVE);
}

Bytes SimGigEDevice::ReadRegisters(const Command& command, const SimPeer& from) {
    const uint16_t id = command.m_Header.m_nRequestId;
    const auto addresses = ParseReadRegPayload(command.m_Payload);
    if (!addresses) {
        return EncodeAck(Status::INVALID_PARAMETER, Ack::READREG, id);
    }
    // The keep-alive runs before the access check, and only for a read of exactly that one
    // register.
    if (addresses->size() == 1 && addresses->front() == KvDeviceReg::MESSAGE_KEEP_ALIVE) {
        KeepMessageChannel(from);
    }
    if (!MayRead(from)) {
        return EncodeAck(Status::ACCESS_DENIED, Ack::READREG, id);
    }
    std::vector<uint32_t> values;
    for (uint32_t address : *addresses) {
        uint32_t value = 0;
        const uint16_t status = m_AddressSpace.Read32(address, value);
        if (status != Status::SUCCESS) {
            // The answer carries the values read before the failing address.
            Bytes payload(values.size() * 4);
            for (size_t i = 0; i < values.size(); ++i) {
                KvBigEndian::Put32(&payload[4 * i], values[i]);
            }
            return EncodeAck(status, Ack::READREG, id, payload);
        }
        values.push_back(value);
    }
    return EncodeReadRegAck(id, values);
}

// Each write is logged before it is tried, including one that fails. On failure the index is the
// number of writes that succeeded. For example, if the second of three writes fails, the index is
// 1.
Bytes SimGigEDevice::WriteRegisters(const Command& command, const SimPeer& from,
                                    Clock::time_point now) {
    const uint16_t id = command.m_Header.m_nRequestId;
    const auto writes = ParseWriteRegPayload(command.m_Payload);
    if (!writes) {
        return EncodeWriteRegAck(Status::INVALID_PARAMETER, id, 0);
    }
    for (size_t i = 0; i < writes->size(); ++i) {
        Keep(m_RegisterWrites, {(*writes)[i].m_nAddress, (*writes)[i].m_nValue});
        const uint16_t status =
            WriteWord(from, (*writes)[i].m_nAddress, (*writes)[i].m_nValue, now);
        if (status != Status::SUCCESS) {
            return EncodeWriteRegAck(status, id, static_cast<uint16_t>(i));
        }
    }
    return EncodeWriteRegAck(Status::SUCCESS, id, static_cast<uint16_t>(writes->size()));
}

Bytes SimGigEDevice::ReadMemory(const Command& command, const SimPeer& from) {
    const uint16_t id = command.m_Header.m_nRequestId;
    const auto request = ParseReadMemPayload(command.m_Payload);
    // A count of zero or above MAX_MEMORY_BLOCK is rejected before the access check. A read that
    // is denied is not logged.
    if (!request || request->m_nCount == 0 || request->m_nCount > MAX_MEMORY_BLOCK) {
        return EncodeAck(Status::INVALID_PARAMETER, Ack::READMEM, id);
    }
    if (!MayRead(from)) {
        return EncodeAck(Status::ACCESS_DENIED, Ack::READMEM, id);
    }
    Keep(m_MemoryReads, {request->m_nAddress, request->m_nCount});
    Bytes data(request->m_nCount);
    const uint16_t status = m_AddressSpace.Read(request->m_nAddress, data);
    if (status != Status::SUCCESS) {
        return EncodeAck(status, Ack::READMEM, id);
    }
    return EncodeReadMemAck(id, request->m_nAddress, data);
}

Bytes SimGigEDevice::WriteMemory(const Command& command, const SimPeer& from,
                                 Clock::time_point now) {
    const uint16_t id = command.m_Header.m_nRequestId;
    const auto request = ParseWriteMemPayload(command.m_Payload);
    if (!request) {
        return EncodeWriteMemAck(Status::INVALID_PARAMETER, id, 0);
    }
    const uint32_t address = request->m_nAddress;
    const ByteView data = request->m_Data;
    // Both the address and the length must be multiples of four. For example, writing 6 bytes at
    // 0x10 is refused with BAD_ALIGNMENT.
    if (address % 4 != 0 || data.size() % 4 != 0) {
        return EncodeWriteMemAck(Status::BAD_ALIGNMENT, id, 0);
    }
    // A write that starts inside the bootstrap but runs past its end is refused. For example, 8
    // bytes at BOOTSTRAP_END - 4 are rejected, while 8 bytes at BOOTSTRAP_END - 8 are accepted.
    if (uint64_t{address} + data.size() > Reg::BOOTSTRAP_END && address < Reg::BOOTSTRAP_END) {
        return EncodeWriteMemAck(Status::INVALID_ADDRESS, id, 0);
    }
    const bool deviceControl =
        address >= KvDeviceReg::SPECIFIC_BASE && address < KvDeviceReg::DEVICE_CONTROL_END;
    if (address < Reg::BOOTSTRAP_END || deviceControl) {
        // Word by word, so that the privilege, timestamp, reset and flash
        // registers keep their rules.
        for (size_t i = 0; i < data.size(); i += 4) {
            const uint16_t status = WriteWord(from, address + static_cast<uint32_t>(i),
                                              KvBigEndian::Get32(&data[i]), now);
            if (status != Status::SUCCESS) {
                // On failure, the count reports the byte offset of the failing word, so the bytes
                // already written stay in place.
                return EncodeWriteMemAck(status, id, static_cast<uint16_t>(i));
            }
        }
        return EncodeWriteMemAck(Status::SUCCESS, id, static_cast<uint16_t>(data.size()));
    }
    // Elsewhere, only the controller may write, and the block goes into the address space in one
    // call.
    if (!m_Controller || !(*m_Controller == from)) {
        return EncodeWriteMemAck(Status::ACCESS_DENIED, id, 0);
    }
    const uint16_t status = m_AddressSpace.Write(address, data);
    return EncodeWriteMemAck(status, id,
                             static_cast<uint16_t>(status == Status::SUCCESS ? data.size() : 0));
}

uint16_t SimGigEDevice::WriteWord(const SimPeer& from, uint32_t address, uint32_t value,
                                  Clock::time_point now) {
    // Anyone may try to write CCP, and WriteControlPrivilege decides. Every other register needs
    // the controller.
    if (address == Reg::CCP) {
        return WriteControlPrivilege(from, value, now);
    }
    if (!m_Controller || !(*m_Controller == from)) {
        return Status::ACCESS_DENIED;
    }
    switch (address) {
        case Reg::HEARTBEAT_TIMEOUT:
            // A heartbeat timeout of zero is refused.
            if (value == 0) {
                return Status::INVALID_PARAMETER;
            }
            break;
        case Reg::TIMESTAMP_CONTROL: {
            if (value & TIMESTAMP_RESET) {
                m_tStart = now;
            }
            if (value & TIMESTAMP_LATCH) {
                const auto ticks = static_cast<uint64_t>(
                    std::chrono::duration_cast<std::chrono::nanoseconds>(now - m_tStart).count());
                m_pBootstrap->Put32(Reg::TIMESTAMP_VALUE_HIGH, static_cast<uint32_t>(ticks >> 32));
                m_pBootstrap->Put32(Reg::TIMESTAMP_VALUE_LOW, static_cast<uint32_t>(ticks));
            }
            return Status::SUCCESS;  // a control register: it never reads back the bits
        }
        case Reg::SCPS0: {
            const uint32_t size = value & 0xFFFF;
            if (size < MIN_PACKET_SIZE || size > MAX_PACKET_SIZE) {
                return Status::INVALID_PARAMETER;
            }
            // The test-packet bit fires once and does not stay set.
            const bool fire = (value & SCPS_FIRE_TEST_PACKET) != 0;
            // The value is stored without the fire bit. The test packet is sent only after the
            // store succeeds.
            const uint16_t status = m_AddressSpace.Write32(address, value & ~SCPS_FIRE_TEST_PACKET);
            if (status == Status::SUCCESS && fire && m_pStreamListener) {
                m_pStreamListener->OnTestPacket();
            }
            return status;
        }
        case KvDeviceReg::DEVICE_RESET:
        case KvDeviceReg::FLASH_SAVE:
            return WriteDeviceControl(address, value, now);
        default:
            break;
    }
    return m_AddressSpace.Write32(address, value);
}

// FLASH_SAVE always goes to SaveToFlash. DEVICE_RESET acts only on the exact key, and any other
// value is refused.
uint16_t SimGigEDevice::WriteDeviceControl(uint32_t address, uint32_t value,
                                           Clock::time_point now) {
    if (address == KvDeviceReg::FLASH_SAVE) {
        return SaveToFlash(value);
    }
    if (value != KvDeviceReg::DEVICE_RESET_KEY) {
        return Status::INVALID_PARAMETER;
    }
    // The write is acknowledged (the answer is built from this status), then
    // the device is gone until it has booted.
    Restart(now);
    // The wake time is set after the handler has checked it, so this command's acknowledgement
    // still goes out and the following packets are dropped.
    m_tAwake = now + m_Options.m_BootDelay;
    return Status::SUCCESS;
}

uint16_t SimGigEDevice::SaveToFlash(uint32_t groups) {
    // Requesting any group outside FLASH_CAPABILITIES rejects the whole save.
    if (groups & ~FLASH_CAPABILITIES) {
        return Status::INVALID_PARAMETER;  // nothing is kept when a group cannot be
    }
    // Groups that are not requested are cleared rather than carried over. For example, saving only
    // FLASH_NAME turns the persistent IP off and resets the configuration to its defaults.
    SimFlash flash = m_Flash;
    flash.m_bPersistentIp = groups & KvDeviceReg::FLASH_IP;
    if (flash.m_bPersistentIp) {
        flash.m_nIp = m_pBootstrap->Get32(Reg::CURRENT_IP);
        flash.m_nMask = m_pBootstrap->Get32(Reg::CURRENT_MASK);
        flash.m_nGateway = m_pBootstrap->Get32(Reg::CURRENT_GATEWAY);
    }
    flash.m_sUserName.clear();
    if (groups & KvDeviceReg::FLASH_NAME) {
        const auto field = m_pBootstrap->View(Reg::USER_NAME, Reg::SHORT_FIELD_SIZE);
        // The user name is taken up to its first zero byte, or the whole field if it has none.
        flash.m_sUserName.assign(field.begin(), std::find(field.begin(), field.end(), 0));
    }
    flash.m_Configuration = (groups & KvDeviceReg::FLASH_CONFIG)
                                ? m_pCamera->GetConfiguration()
                                : SimCameraFeatures::Configuration{};
    // A flash that could not be written keeps what it held.
    std::string error;
    // Without a flash file, the save is kept in memory only. When the file write fails, m_Flash is
    // left as it was.
    if (!m_Options.m_sFlashFile.empty() &&
        !SimWriteFlashFile(m_Options.m_sFlashFile, flash, error)) {
        return Status::ERROR;
    }
    m_Flash = flash;
    return Status::SUCCESS;
}

// A fresh bootstrap is built from the options and the flash, then copied over the existing block,
// so pointers to it stay valid. The source port is restored, the camera is rebooted from the flash
// configuration, and the timestamp restarts.
void SimGigEDevice::Restart(Clock::time_point now) {
    m_Controller.reset();
    const auto fresh = MakeBootstrap(m_Options, m_Flash, m_sFirstUrl, m_sSecondUrl);
    m_pBootstrap->PutBytes(0, fresh->View(0, Reg::BOOTSTRAP_END));
    m_pBootstrap->Put32(Reg::SCSP0, m_nStreamSourcePort);
    m_pCamera->Boot(m_Flash.m_Configuration);
    m_tStart = now;
}

// While another host holds control, it is refused. Bits other than EXCLUSIVE and CONTROL are
// invalid. A value of zero releases control, and succeeds even without a controller. Any other
// value takes control or changes the mode, and restarts the heartbeat.
uint16_t SimGigEDevice::WriteControlPrivilege(const SimPeer& from, uint32_t value,
                                              Clock::time_point now) {
    if (m_Controller && !(*m_Controller == from)) {
        return Status::ACCESS_DENIED;
    }
    if (value & ~uint32_t{Ccp::EXCLUSIVE | Ccp::CONTROL}) {
        return Status::INVALID_PARAMETER;
    }
    if (value == Ccp::RELEASED) {
        if (m_Controller) {
            DropControl();
        }
        return Status::SUCCESS;
    }
    m_Controller = from;
    m_tLastContact = now;
    m_pBootstrap->Put32(Reg::CCP, value);
    return Status::SUCCESS;
}

// KvDevice: the stream channels (image data).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "GvcpClient.h"
#include "KvChannel.h"
#include "KvDevice.h"
#include "KvGvcp.h"
#include "KvGvcpCodec.h"
#include "KvStreamChannel.h"

namespace {

// Flag bits ORed into the packet-size register together with the size; FindPacketSize sets both so
// the device sends one test packet that may not be fragmented on the way.
constexpr uint32_t SCPS_DO_NOT_FRAGMENT = 0x40000000;
constexpr uint32_t SCPS_FIRE_TEST_PACKET = 0x80000000;
// Tried from the largest down when the device is asked to find the packet size.
constexpr uint32_t PACKET_SIZE_CANDIDATES[] = {9000, 8192, 4096, 1500, 576};
// The wait for each candidate's test packet. If all five candidates go unanswered, FindPacketSize
// spends about one second.
constexpr auto TEST_PACKET_WAIT = std::chrono::milliseconds(200);

// Per-channel registers repeat every STREAM_CHANNEL_STRIDE bytes. first is the channel-0 address,
// so channel 2's copy lies two strides past it.
uint32_t ChannelRegister(uint32_t first, uint32_t id) {
    return first + Gvcp::Reg::STREAM_CHANNEL_STRIDE * id;
}

// The local address the system sends to the device from: what the device
// must send its stream to.
uint32_t LocalAddressTowards(uint32_t deviceIp) {
    // A UDP connect sends nothing. It only makes the kernel pick a route and a source address,
    // which getsockname reports. The result is 0 when the socket cannot be made or no route
    // exists.
    const int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0) {
        return 0;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(Gvcp::PORT);
    to.sin_addr.s_addr = htonl(deviceIp);
    sockaddr_in local{};
    socklen_t length = sizeof local;
    uint32_t ip = 0;
    if (connect(probe, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
        getsockname(probe, reinterpret_cast<sockaddr*>(&local), &length) == 0) {
        ip = ntohl(local.sin_addr.s_addr);
    }
    close(probe);
    return ip;
}

}  // namespace

// Opens data channel id on first use and keeps it in m_Channels; later calls hand back the same
// object. On success, channel points at an object that m_Channels still owns, and it stays valid
// until CloseChannels takes the channels out.
KvResult KvDevice::OpenChannel(uint32_t id, KvStreamChannel*& channel) {
    if (const KvResult r = CheckConnected(); r != KvCode::OK) {
        return r;
    }
    if (m_nFlags & FLAG_MULTICAST_NO_DATA) {
        return KV_ERROR(
            "This connection receives no image data: the multicast group gets it "
            "without this application",
            KvCode::NOT_SUPPORTED);
    }
    int64_t channels = 0;
    GetParameter(KvDeviceParam::DATA_CHANNELS, channels);
    // If GetParameter fails, channels stays 0 and every id is refused.
    if (id >= channels) {
        return KV_ERROR("The device has no data channel " + std::to_string(id),
                        KvCode::INVALID_ARGUMENT);
    }
    // The lock is held through all the register traffic below, so two callers opening the same id
    // cannot both create a channel.
    std::lock_guard lock(m_mChannels);
    // The table grows with empty slots, so channels can open in any order: opening id 3 first
    // leaves slots 0 to 2 null.
    if (m_Channels.size() <= id) {
        m_Channels.resize(id + 1);
    }
    if (m_Channels[id]) {
        channel = m_Channels[id].get();
        return KvCode::OK;
    }
    GvcpClient& client = *m_pClient;
    const uint32_t deviceIp = client.Device().m_nIp;
    const uint32_t localIp = LocalAddressTowards(deviceIp);
    uint16_t firstPort = 0;
    GetParameter(KvDeviceParam::DATA_PORT, firstPort);
    // Each channel counts its port from the configured first port: first port 20000 gives channel
    // 2 port 20002. A first port of 0 passes 0 to Open.
    uint16_t port = firstPort ? static_cast<uint16_t>(firstPort + id) : 0;
    uint32_t group = m_nMulticastGroup;
    if (!client.HasControl()) {
        // A monitoring connection receives as a member when the controller
        // aimed the channel at a group; otherwise only what reaches its address.
        uint32_t destination = 0, destinationPort = 0;
        const uint32_t addresses[] = {ChannelRegister(Gvcp::Reg::SCDA0, id),
                                      ChannelRegister(Gvcp::Reg::SCP0, id)};
        uint32_t values[2] = {};
        // If the read fails, both values stay 0 and the connection keeps its own group and port.
        if (client.ReadRegisters(addresses, values) == KvCode::OK) {
            destination = values[0];
            destinationPort = values[1] & 0xFFFF;
        }
        if (Gvcp::IsMulticast(destination) && destinationPort != 0) {
            group = destination;
            port = static_cast<uint16_t>(destinationPort);
        }
    }
    // Any early return below destroys created and leaves the slot empty, so the next call starts
    // the open again from scratch.
    auto created = std::make_unique<KvStreamChannel>(static_cast<uint16_t>(id));
    std::string error;
    if (created->Open(localIp, port, deviceIp, client.Device().m_nPort, error, group) !=
        KvCode::OK) {
        return KV_ERROR("Cannot open data channel " + std::to_string(id) + ": " + error,
                        KvCode::NETWORK);
    }
    // The connection's timing, as Connect took it from the configuration.
    const auto timing = [this](uint32_t parameter) {
        int64_t ms = 0;
        GetParameter(parameter, ms);
        return std::chrono::milliseconds(ms);
    };
    created->SetPacketTimeout(timing(KvDeviceParam::PACKET_TIMEOUT));
    created->SetImageTimeouts(timing(KvDeviceParam::FIRST_PACKET_TIMEOUT),
                              timing(KvDeviceParam::REQUEST_TIMEOUT));
    if (!(m_nFlags & FLAG_NO_DATA_LINK_CHECK_ON_ERROR)) {
        // The hook captures this and runs RequestLinkCheck when the channel reports loss.
        created->SetLossHook([this] { RequestLinkCheck(); });
    }

    uint32_t capability = 0;
    if (client.ReadRegister(Gvcp::Reg::GVCP_CAPABILITY, capability) != KvCode::OK) {
        return SetErrorInfo(client);
    }
    // The resend capability is stored for the whole device; ReceiveData asks for resends only when
    // it is set.
    m_bResendSupported = (capability & Gvcp::GVCP_CAP_PACKET_RESEND) != 0;
    // Extended ids, where the device offers them: block ids that never wrap
    // cannot mistake a new image for a late one. A monitoring connection
    // takes the form the controller chose.
    uint32_t config = 0;
    if ((capability & Gvcp::GVCP_CAP_EXTENDED_IDS) &&
        client.ReadRegister(Gvcp::Reg::GVCP_CONFIG, config) == KvCode::OK) {
        // Only the controlling connection writes the configuration. The local config gains the bit
        // only after the write succeeds, so the channel is set to the id form the device actually
        // uses.
        if (client.HasControl() && !(config & Gvcp::GVCP_CONFIG_EXTENDED_IDS) &&
            client.WriteRegister(Gvcp::Reg::GVCP_CONFIG, config | Gvcp::GVCP_CONFIG_EXTENDED_IDS) ==
                KvCode::OK) {
            config |= Gvcp::GVCP_CONFIG_EXTENDED_IDS;
        }
        created->SetExtendedIds((config & Gvcp::GVCP_CONFIG_EXTENDED_IDS) != 0);
    }
    // Failures of the configuration read and write are tolerated above, so any error info they
    // left is cleared before the steps that do report errors.
    client.ClearErrorInfo();

    uint32_t packetSize = m_nStreamPacketSize;
    const uint32_t scps = ChannelRegister(Gvcp::Reg::SCPS0, id);
    if (client.HasControl()) {
        bool automatic = false;
        GetParameter(KvDeviceParam::AUTOMATIC_PACKET_SIZE, automatic);
        // Aims the device's stream at this channel by writing the destination address and port in
        // one batch.
        const std::vector<Gvcp::RegisterWrite> writes = {
            {ChannelRegister(Gvcp::Reg::SCDA0, id), created->Destination()},
            {ChannelRegister(Gvcp::Reg::SCP0, id), created->LocalPort()}};
        if (client.WriteRegisters(writes) != KvCode::OK) {
            return SetErrorInfo(client);
        }
        // Asked once the channel is open, where a device may choose its port;
        // before the test packets, which must come from there too.
        ExpectStreamSource(*created, id);
        // A device that fires no test packets keeps the configured size.
        if (automatic) {
            // The result is ignored: when no size passes, packetSize keeps m_nStreamPacketSize.
            FindPacketSize(*created, id, packetSize);
        }
        // The plain size is written here, without the test or do-not-fragment bits, so no test
        // packet fires.
        if (client.WriteRegister(scps, packetSize) != KvCode::OK) {
            return SetErrorInfo(client);
        }
    } else {
        // A monitoring connection takes the channel as the controller set it.
        uint32_t value = 0;
        if (client.ReadRegister(scps, value) != KvCode::OK) {
            return SetErrorInfo(client);
        }
        // Only the low 16 bits hold the size; the upper bits carry flags such as those defined
        // above.
        packetSize = value & 0xFFFF;
        ExpectStreamSource(*created, id);
    }
    created->SetPacketSize(packetSize);
    channel = created.get();
    m_Channels[id] = std::move(created);
    return KvCode::OK;
}

// Reads the channel's source-port register and tells the channel to accept data only from the
// device's address and that port. A failed read is treated as port 0.
void KvDevice::ExpectStreamSource(KvStreamChannel& channel, uint32_t id) {
    // A device that does not report the port (the register reads 0, or is
    // not there at all) is taken from any port of its address: guessing the
    // port from the first packet could lock the real stream out for good.
    uint32_t port = 0;
    if (m_pClient->ReadRegister(ChannelRegister(Gvcp::Reg::SCSP0, id), port) != KvCode::OK) {
        port = 0;
    }
    channel.ExpectSource(m_pClient->Device().m_nIp, static_cast<uint16_t>(port & 0xFFFF));
}

// Applies ExpectStreamSource again to every open channel and skips empty slots; m_mChannels is
// held throughout.
void KvDevice::ExpectStreamSources() {
    std::lock_guard lock(m_mChannels);
    for (size_t id = 0; id < m_Channels.size(); ++id) {
        if (m_Channels[id]) {
            ExpectStreamSource(*m_Channels[id], static_cast<uint32_t>(id));
        }
    }
}

// Tries the sizes from 9000 down, and the first whose test packet arrives within TEST_PACKET_WAIT
// wins. On a 1500-byte path, 9000, 8192 and 4096 go unanswered (about 600 ms) and 1500 is chosen.
// If none arrives, the result is NOT_SUPPORTED and packetSize is left unchanged.
KvResult KvDevice::FindPacketSize(KvStreamChannel& channel, uint32_t id, uint32_t& packetSize) {
    const uint32_t scps = ChannelRegister(Gvcp::Reg::SCPS0, id);
    for (uint32_t candidate : PACKET_SIZE_CANDIDATES) {
        // The channel is told to expect a test packet of the candidate size minus
        // Gvsp::IP_UDP_OVERHEAD.
        channel.ExpectTestPacket(candidate - Gvsp::IP_UDP_OVERHEAD);
        // The device refuses sizes it cannot send; the test packet, sent
        // without fragmenting, shows whether the path carries the size.
        if (m_pClient->WriteRegister(
                scps, candidate | SCPS_FIRE_TEST_PACKET | SCPS_DO_NOT_FRAGMENT) != KvCode::OK) {
            // A refused size is polled without waiting, so it costs no time.
            channel.WaitForTestPacket(std::chrono::milliseconds(0));
            continue;
        }
        if (channel.WaitForTestPacket(TEST_PACKET_WAIT)) {
            packetSize = candidate;
            return KvCode::OK;
        }
    }
    return KvCode::NOT_SUPPORTED;
}

// Moves all channels out under the lock and closes them outside it, so register writes do not run
// while m_mChannels is held. After the swap, m_Channels is empty and a later open starts fresh.
void KvDevice::CloseChannels() {
    std::vector<std::unique_ptr<KvStreamChannel>> channels;
    {
        std::lock_guard lock(m_mChannels);
        channels.swap(m_Channels);
    }
    for (size_t id = 0; id < channels.size(); ++id) {
        if (!channels[id]) {
            continue;
        }
        // The port register is zeroed only by the controlling connection, and not once m_bLost is
        // set.
        if (m_pClient->HasControl() && !m_bLost) {
            m_pClient->WriteRegister(ChannelRegister(Gvcp::Reg::SCP0, static_cast<uint32_t>(id)),
                                     0);
        }
        channels[id]->Close();
    }
}

// Opens the channel on demand and arms one receive into buffer. When event is given, the call
// returns once the receive is armed and the result arrives through event. Without one, it blocks
// on a local event until the image completes, fails or times out.
KvResult KvDevice::ReceiveData(const KvChannel& channel, void* buffer, uint32_t size,
                               KvResultEvent* event, DriverSharedMemory* info, uint32_t* count,
                               uint32_t flags, const DataReceiverSetting* setting) {
    if (!buffer || size == 0) {
        return KV_ERROR("ReceiveData: no buffer", KvCode::INVALID_ARGUMENT);
    }
    KvStreamChannel* stream = nullptr;
    if (const KvResult r = OpenChannel(channel.GetId(), stream); r != KvCode::OK) {
        return r;
    }
    KvReceiveRequest request;
    request.m_pBuffer = static_cast<uint8_t*>(buffer);
    request.m_nSize = size;
    request.m_pInfo = info;
    request.m_pCount = count;
    request.m_nFlags = flags;
    // Resends are requested only if the device supports them, the caller did not pass
    // RECEIVE_IGNORE_MISSING_PACKETS, and either there is no setting or bit 0x8 of its first word
    // is set.
    request.m_bResend = m_bResendSupported && !(flags & RECEIVE_IGNORE_MISSING_PACKETS) &&
                        (!setting || (setting->m_nWords[0] & 0x8));
    // A nonzero third word changes the channel's pending limit; 0 leaves the limit as it was.
    if (setting && setting->m_nWords[2]) {
        stream->SetMaxPending(setting->m_nWords[2]);
    }
    // own is used only on the blocking path, which waits on it before this frame ends.
    KvResultEvent own(true, false);
    request.m_pEvent = event ? event : &own;
    if (stream->Arm(request) != KvCode::OK) {
        return KV_ERROR("Too many receives wait on data channel " + std::to_string(channel.GetId()),
                        KvCode::BUSY);
    }
    if (event) {
        return KvCode::OK;
    }
    const KvResult result = own.WaitForResult();
    if (result == KvCode::TIMEOUT) {
        return KV_ERROR("No image arrived within the time-out", result);
    }
    if (result != KvCode::OK) {
        return KV_ERROR("The image did not arrive whole", result);
    }
    return KvCode::OK;
}

KvResult KvDevice::FlushData(const KvChannel& channel) {
    KvStreamChannel* stream = nullptr;
    if (const KvResult r = OpenChannel(channel.GetId(), stream); r != KvCode::OK) {
        return r;
    }
    stream->Flush();
    return KvCode::OK;
}

// Unlike ReceiveData, this does not open the channel; a closed id succeeds without doing anything.
KvResult KvDevice::AbortReceiveData(const KvChannel& channel) {
    std::lock_guard lock(m_mChannels);
    const uint32_t id = channel.GetId();
    if (id < m_Channels.size() && m_Channels[id]) {
        m_Channels[id]->Abort();
    }
    return KvCode::OK;  // nothing armed on a channel that is not open
}

KvResult KvDevice::SendData(const KvChannel& channel, const void* data, uint32_t size) {
    if (!data || size == 0) {
        return KV_ERROR("SendData: no data", KvCode::INVALID_ARGUMENT);
    }
    KvStreamChannel* stream = nullptr;
    if (const KvResult r = OpenChannel(channel.GetId(), stream); r != KvCode::OK) {
        return r;
    }
    // errno is read right after Send fails, so the message gives the system's reason.
    if (stream->Send(std::span(static_cast<const uint8_t*>(data), size)) != KvCode::OK) {
        return KV_ERROR("Cannot send on data channel " + std::to_string(channel.GetId()) + ": " +
                            std::strerror(errno),
                        KvCode::NETWORK);
    }
    return KvCode::OK;
}

// Handles two codes: adapter register reads, which are passed on, and continuous mode. returned is
// zeroed first so every failure reports no output bytes.
KvResult KvDevice::DeviceIoControl(uint32_t code, const void* input, uint32_t inputSize,
                                   void* output, uint32_t outputSize, uint32_t* returned) {
    if (returned) {
        *returned = 0;
    }
    if (code == IOCTL_READ_ADAPTER) {
        return ReadAdapterRegister(input, inputSize, output, outputSize, returned);
    }
    if (code != IOCTL_CONTINUOUS_MODE) {
        return KV_ERROR("Unknown device control code " + std::to_string(code),
                        KvCode::NOT_SUPPORTED);
    }
    // The input is the channel id in the first four bytes, in host byte order, followed by an
    // enable byte; anything past byte five is ignored. On a little-endian host, {2,0,0,0,1}
    // enables channel 2.
    if (!input || inputSize < 5) {
        return KV_ERROR("The continuous-mode control takes a channel and an enable byte",
                        KvCode::INVALID_ARGUMENT);
    }
    uint32_t id = 0;
    std::memcpy(&id, input, sizeof id);
    const bool enable = static_cast<const uint8_t*>(input)[4] != 0;
    KvStreamChannel* stream = nullptr;
    if (const KvResult r = OpenChannel(id, stream); r != KvCode::OK) {
        return r;
    }
    stream->SetContinuous(enable);
    return KvCode::OK;
}

// Only a write that carries ACCESS_CONTINUOUS_START has an effect: it tells each open channel that
// a new run begins.
void KvDevice::OnWriteFlags(uint32_t flags) {
    if ((flags & ACCESS_CONTINUOUS_START) == 0) {
        return;
    }
    std::lock_guard lock(m_mChannels);
    for (const std::unique_ptr<KvStreamChannel>& channel : m_Channels) {
        if (channel) {
            channel->NewRun();
        }
    }
}

// Copies the statistics of a channel that is already open; unlike the receive calls, it never
// opens one.
KvResult KvDevice::GetStreamStatistics(const KvChannel& channel, KvStreamStatistics& statistics) {
    std::lock_guard lock(m_mChannels);
    const uint32_t id = channel.GetId();
    if (id >= m_Channels.size() || !m_Channels[id]) {
        return KV_ERROR("Data channel " + std::to_string(id) + " is not open",
                        KvCode::INVALID_ARGUMENT);
    }
    statistics = m_Channels[id]->GetStatistics();
    return KvCode::OK;
}

// Returns 0 for a channel that is not open; otherwise it returns the packet size fixed when the
// channel opened.
uint32_t KvDevice::GetStreamPacketSize(const KvChannel& channel) {
    std::lock_guard lock(m_mChannels);
    const uint32_t id = channel.GetId();
    return id < m_Channels.size() && m_Channels[id] ? m_Channels[id]->GetPacketSize() : 0;
}

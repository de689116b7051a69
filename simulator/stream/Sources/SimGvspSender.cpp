/*
 * Streams frames from an image source to the host named by the device's stream channel as GVSP
 * blocks, on one sending thread. Run sleeps on m_cvRequests until acquisition starts, a request
 * arrives or Stop is called, then paces frames by the source's frame rate; FrameDue decides per
 * mode whether to send a live frame, capture one into m_Recording or read one out. Transmit splits
 * a frame into a leader, payload packets and a trailer and hands them to Flush in batches for
 * sendmmsg. The control-side callbacks only queue state under m_mRequests, and the sending thread
 * services that state even between packets. The last frames stay in m_History so resend requests
 * can be answered, and the counters have their own mutex.
 */
#include "SimGvspSender.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "KvGvcpCodec.h"
#include "KvGvspCodec.h"
#include "SimChunkData.h"
#include "SimGigEDevice.h"

using Clock = std::chrono::steady_clock;

namespace {

// Most datagrams a single sendmmsg call takes; it also sizes the per-call arrays in Flush.
constexpr size_t BATCH = 32;
// Bytes of a packet on an Ethernet line besides its UDP payload: IP and UDP
// headers, Ethernet header and check sum, preamble and inter-frame gap.
constexpr size_t LINE_OVERHEAD = 28 + 38;
// Largest header any packet carries, so every Outgoing can hold a leader inline.
constexpr size_t MAX_HEADER = Gvsp::EXTENDED_HEADER_SIZE + Gvsp::IMAGE_LEADER_SIZE;
constexpr int SEND_BUFFER_BYTES = 4 << 20;

// A UDP socket on ip with a port the system chooses, or -1 (error says why).
int BoundSocket(uint32_t ip, uint16_t& port, std::string& error) {
    // SOCK_CLOEXEC keeps the socket out of processes started with exec.
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("cannot create the stream socket: ") + std::strerror(errno);
        return -1;
    }
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &SEND_BUFFER_BYTES, sizeof SEND_BUFFER_BYTES);
    // A stream to a multicast group leaves from the device's own interface and
    // never beyond this machine (time to live 0: only local members get it).
    const in_addr own{htonl(ip)};
    const unsigned char hostOnly = 0;
    setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &own, sizeof own);
    setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &hostOnly, sizeof hostOnly);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(ip);
    socklen_t length = sizeof local;
    // local.sin_port is zero, so bind lets the system pick a port, and getsockname reads back
    // which one it chose.
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        error =
            "cannot bind the stream socket to " + Gvcp::FormatIp(ip) + ": " + std::strerror(errno);
        // On failure the descriptor is closed, and error carries the errno text of whichever call
        // failed.
        close(fd);
        return -1;
    }
    port = ntohs(local.sin_port);
    return fd;
}

// Whether the channel has a destination this device sends to: one set by a
// host, and, when it is a multicast group, one of the administratively scoped
// groups of 239.255.0.0/16 (a simulated camera stays inside its own network).
bool HasDestination(const SimStreamChannel& channel) {
    const uint32_t ip = channel.m_nDestinationIp;
    return channel.m_nPort != 0 && ip != 0 && (!Gvcp::IsMulticast(ip) || (ip >> 16) == 0xEFFF);
}

uint64_t BlockIdOf(uint64_t frameId, bool extendedIds) {
    // Extended ids count on; short ones run 1..65535 and skip 0.
    return extendedIds ? frameId : (frameId - 1) % 0xFFFF + 1;
}

}  // namespace

// One block as it was sent, kept in the history ring so that a resend rebuilds the same packets; a
// slot whose m_Data is empty has never held a frame.
struct SimGvspSender::Frame {
    uint64_t m_nBlockId = 0;
    bool m_bExtendedIds = false;
    bool m_bChunkData = false;  // m_Data is the image, then its chunks
    SimImageFormat m_Format;
    uint64_t m_nTimestamp = 0;
    uint32_t m_nPacketSize = 0;
    uint32_t m_nPayloadPackets = 0;
    std::vector<uint8_t> m_Data;
};

// One datagram: its header is copied in, but its payload is a span into a Frame's m_Data, so that
// frame must not change until the batch is flushed.
struct SimGvspSender::Outgoing {
    std::array<uint8_t, MAX_HEADER> m_Header;
    size_t m_nHeaderSize = 0;
    std::span<const uint8_t> m_Data;
};

SimGvspSender::SimGvspSender(SimGigEDevice& device, SimImageSource& source,
                             SimGvspSenderOptions options)
    : m_Device(device), m_Source(source), m_Options(options) {
    // At least one slot, so that the modulo in SendFrame and SendRecordedFrame never divides by
    // zero.
    m_History.resize(std::max<size_t>(1, m_Options.m_nHistoryFrames));
    // m_nFrameId holds the last id used. With a first frame of 0 or 1 it starts at 0, and the
    // first block gets id 1.
    m_nFrameId = std::max<uint64_t>(1, m_Options.m_nFirstFrame) - 1;
    // xorshift needs a nonzero state, because a state of zero stays zero forever.
    m_nRandom = m_Options.m_nDropSeed ? m_Options.m_nDropSeed : 1;
    const auto threshold = [](double percent) {
        // The percentage becomes a share of 2^32 that DropThisPacket compares against. For
        // example, 5 % gives 214748364, and 100 % is capped at 4294967295 so that it fits in
        // uint32_t.
        const double share = std::clamp(percent, 0.0, 100.0) / 100.0;
        return static_cast<uint32_t>(std::min(share * 4294967296.0, 4294967295.0));
    };
    m_nDropThreshold = threshold(m_Options.m_dDropPercent);
    m_nResendDropThreshold = threshold(m_Options.m_dResendDropPercent);
}

SimGvspSender::~SimGvspSender() {
    Stop();
}

bool SimGvspSender::Start(const std::string& address, std::string& error) {
    // Starting again first joins any running thread and closes its sockets.
    Stop();
    const auto ip = Gvcp::ParseIp(address);
    if (!ip) {
        error = "not an IPv4 address: " + address;
        return false;
    }
    uint16_t port = 0;
    m_nSocket = BoundSocket(*ip, port, error);
    if (m_nSocket < 0) {
        return false;
    }
    // The device learns the source port before the thread runs, so it can report that port.
    m_Device.SetStreamSourcePort(port);
    {
        std::lock_guard lock(m_mRequests);
        m_bStop = false;
        // The acquisition state at start; later changes arrive through OnAcquisitionChanged.
        m_bAcquiring = m_Device.Acquisition().m_bAcquiring;
        m_nSourcePort = port;
    }
    m_Thread = std::thread(&SimGvspSender::Run, this);
    m_Device.SetStreamListener(this);
    return true;
}

void SimGvspSender::Stop() {
    // Only a running thread is stopped. The listener is removed first, then the stop flag is set
    // under the lock so the thread's waits see it.
    if (m_Thread.joinable()) {
        m_Device.SetStreamListener(nullptr);
        {
            std::lock_guard lock(m_mRequests);
            m_bStop = true;
        }
        m_cvRequests.notify_all();
        m_Thread.join();
    }
    // Closes both the active socket and one that OnAddressChanged bound but the thread has not yet
    // taken.
    for (int* fd : {&m_nSocket, &m_nMovedSocket}) {
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
    }
}

SimGvspSender::Counters SimGvspSender::GetCounters() const {
    // The sending thread updates the counters under m_mCounters, so the copy is taken under it
    // too.
    std::lock_guard lock(m_mCounters);
    return m_Counters;
}

void SimGvspSender::OnAcquisitionChanged(bool acquiring) {
    {
        std::lock_guard lock(m_mRequests);
        m_bAcquiring = acquiring;
        // The generation makes a restart visible even when m_bAcquiring reads true before and
        // after it: Run leaves its frame loop and starts a fresh acquisition, which also clears a
        // continuous recording.
        ++m_nAcquisitionGeneration;
    }
    m_cvRequests.notify_all();
}

void SimGvspSender::OnPacketResend(const Gvcp::PacketResendRequest& request) {
    {
        std::lock_guard lock(m_mRequests);
        // A host that floods requests cannot grow the queue without end.
        if (m_Resends.size() < 4096) {
            m_Resends.push_back(request);
        }
        m_bRequestsWaiting = true;
    }
    m_cvRequests.notify_all();
}

void SimGvspSender::OnTestPacket() {
    {
        std::lock_guard lock(m_mRequests);
        // Test requests only add up; ServiceRequests sends that many packets and resets the count.
        ++m_nTestPackets;
        m_bRequestsWaiting = true;
    }
    m_cvRequests.notify_all();
}

uint16_t SimGvspSender::OnAddressChanged(uint32_t ip) {
    // Bound here, so the device reports the new port before it answers
    // anyone; the sending thread takes the socket before its next packet.
    std::string error;
    uint16_t port = 0;
    // Bound before m_mRequests is taken, so the socket calls do not hold up the sending thread.
    const int fd = BoundSocket(ip, port, error);
    std::lock_guard lock(m_mRequests);
    // On failure the old socket keeps streaming, and its port is answered.
    if (fd < 0) {
        std::fprintf(stderr, "kvsim: the stream stays where it was: %s\n", error.c_str());
        return m_nSourcePort;
    }
    // A socket moved in earlier but never taken is replaced by the newest one.
    if (m_nMovedSocket >= 0) {
        close(m_nMovedSocket);
    }
    m_nMovedSocket = fd;
    m_nSourcePort = port;
    return port;
}

SimStreamChannel SimGvspSender::Channel() {
    {
        std::lock_guard lock(m_mRequests);
        // Only the sending thread calls Channel, so m_nSocket is swapped where no send is in
        // progress; the lock guards m_nMovedSocket against OnAddressChanged.
        if (m_nMovedSocket >= 0) {
            close(m_nSocket);
            m_nSocket = m_nMovedSocket;
            m_nMovedSocket = -1;
            // -1 makes the next ApplyFragmentation set the option on the new socket.
            m_nFragmentationSetting = -1;  // a new socket has the system's setting
        }
    }
    return m_Device.StreamChannel();
}

void SimGvspSender::Run() {
    for (;;) {
        uint64_t generation = 0;
        {
            std::unique_lock lock(m_mRequests);
            m_cvRequests.wait(lock, [&] { return m_bStop || m_bAcquiring || m_bRequestsWaiting; });
            if (m_bStop) {
                return;
            }
            // Remembers which acquisition this loop serves; any OnAcquisitionChanged after this
            // point ends the inner loop.
            generation = m_nAcquisitionGeneration;
        }
        // Pending resends and test packets go out before the first frame, and also when the thread
        // woke only for them.
        ServiceRequests();
        {
            std::lock_guard lock(m_mRequests);
            if (!m_bAcquiring) {
                continue;  // woken for requests only
            }
        }
        // Continuous recording starts each acquisition with an empty memory and a recorded count
        // of 0 on the device.
        if (m_Device.Acquisition().m_nMode == SimAcquisitionMode::CONTINUOUS_RECORDING) {
            m_Recording.Clear();  // each recording starts empty
            m_Device.SetRecordedFrameCount(0);
        }
        // Frames sent in this acquisition, which the single- and multi-frame modes count against.
        uint64_t sent = 0;
        auto next = Clock::now();
        for (;;) {
            {
                std::lock_guard lock(m_mRequests);
                if (m_bStop) {
                    return;
                }
                if (!m_bAcquiring || m_nAcquisitionGeneration != generation) {
                    break;
                }
            }
            // Channel runs first so that a moved socket is taken before anything is sent. This
            // format only sets the pace; SendFrame asks the source again for the frame it sends.
            const SimStreamChannel channel = Channel();
            const SimImageFormat format = m_Source.NextFormat();
            const SimAcquisition acquisition = m_Device.Acquisition();
            // A finished acquisition is reported to the device. m_bAcquiring is cleared only when
            // no newer acquisition began meanwhile, so a restart is not cancelled.
            if (FrameDue(acquisition, channel, sent)) {
                m_Device.FinishAcquisition(acquisition.m_nStart);
                std::lock_guard lock(m_mRequests);
                if (m_nAcquisitionGeneration == generation) {
                    m_bAcquiring = false;
                }
                break;
            }
            // Example: 30 fps gives about 33.3 ms. A rate of 0 or below is floored at 0.01 fps,
            // which gives 100 s.
            const auto period = std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(1.0 / std::max(format.m_dFrameRate, 0.01)));
            next += period;
            // When the loop is more than one period late, it restarts its schedule from now
            // instead of sending a run of frames back to back.
            if (next < Clock::now() - period) {
                next = Clock::now();  // fell behind: do not send a burst to catch up
            }
            // Waits for the next frame time. Requests that arrive meanwhile are serviced, and the
            // wait resumes for the same deadline; a stop returns, and an acquisition change falls
            // through to the check at the top of the loop.
            for (;;) {
                std::unique_lock lock(m_mRequests);
                m_cvRequests.wait_until(lock, next, [&] {
                    return m_bStop || m_bRequestsWaiting || !m_bAcquiring ||
                           m_nAcquisitionGeneration != generation;
                });
                if (m_bStop) {
                    return;
                }
                if (m_bRequestsWaiting) {
                    lock.unlock();
                    ServiceRequests();
                    continue;
                }
                break;
            }
        }
    }
}

// Returns true when the acquisition has ended, and adds each frame sent to sent.
bool SimGvspSender::FrameDue(const SimAcquisition& acquisition, const SimStreamChannel& channel,
                             uint64_t& sent) {
    using namespace SimAcquisitionMode;
    const uint32_t mode = acquisition.m_nMode;
    // Recording never ends an acquisition by itself and captures frames even when no host is
    // listening.
    if (mode == CONTINUOUS_RECORDING) {
        RecordFrame();
        return false;
    }
    // A closed channel (no host, or its controller was lost) sends nothing,
    // and a readout keeps its frames for when it opens.
    if (!HasDestination(channel)) {
        return false;
    }
    const bool readout =
        mode == CONTINUOUS_READOUT || mode == SINGLE_FRAME_READOUT || mode == MULTI_FRAME_READOUT;
    if (readout) {
        // In a readout mode, a memory with nothing left to read ends the acquisition.
        if (!SendRecordedFrame(channel)) {
            return true;  // the memory has no more frames
        }
    } else if (!SendFrame(channel)) {
        return false;  // the camera had no frame (a triggered camera waits)
    }
    ++sent;
    const bool single = mode == SINGLE_FRAME || mode == SINGLE_FRAME_READOUT;
    const bool multi = mode == MULTI_FRAME || mode == MULTI_FRAME_READOUT;
    // Example: a multi-frame count of 10 ends after the tenth frame sent. A count of 0 ends after
    // the first, because sent is already at least 1. Continuous readout ends once every recorded
    // frame has been read.
    return (single && sent >= 1) || (multi && sent >= acquisition.m_nFrameCount) ||
           (mode == CONTINUOUS_READOUT && m_Recording.Unread() == 0);
}

bool SimGvspSender::DropThisPacket(uint32_t threshold) {
    // With dropping off, the generator does not advance, so loss on resends does not shift the
    // sequence of loss on first sends, or the other way round.
    if (threshold == 0) {
        return false;
    }
    // xorshift32: a fixed seed drops the same packets on every run.
    m_nRandom ^= m_nRandom << 13;
    m_nRandom ^= m_nRandom >> 17;
    m_nRandom ^= m_nRandom << 5;
    return m_nRandom < threshold;
}

// The last value set is cached so that setsockopt runs only on a change. IP_PMTUDISC_DO sets the
// don't-fragment bit, while IP_PMTUDISC_DONT lets the kernel fragment.
void SimGvspSender::ApplyFragmentation(bool doNotFragment) {
    const int setting = doNotFragment ? IP_PMTUDISC_DO : IP_PMTUDISC_DONT;
    if (setting != m_nFragmentationSetting) {
        setsockopt(m_nSocket, IPPROTO_IP, IP_MTU_DISCOVER, &setting, sizeof setting);
        m_nFragmentationSetting = setting;
    }
}

// Packet id 0 is the leader, ids 1..N carry payload, and N + 1 is the trailer. The header is
// written into header with its length in headerSize, and the returned span is the payload, which
// is empty for the leader and the trailer.
std::span<const uint8_t> SimGvspSender::BuildPacket(const Frame& frame, uint32_t packetId,
                                                    uint16_t status, std::span<uint8_t> header,
                                                    size_t& headerSize) const {
    const uint16_t payloadType =
        Gvsp::PAYLOAD_TYPE_IMAGE | (frame.m_bChunkData ? Gvsp::PAYLOAD_TYPE_CHUNK_FLAG : 0);
    if (packetId == 0) {
        Gvsp::ImageLeader leader;
        leader.m_nTimestamp = frame.m_nTimestamp;
        leader.m_nPixelFormat = frame.m_Format.m_nPixelFormat;
        leader.m_nSizeX = frame.m_Format.m_nWidth;
        leader.m_nSizeY = frame.m_Format.m_nHeight;
        leader.m_nOffsetX = frame.m_Format.m_nOffsetX;
        leader.m_nOffsetY = frame.m_Format.m_nOffsetY;
        leader.m_nPayloadType = payloadType;
        headerSize =
            Gvsp::EncodeImageLeader(header, status, frame.m_nBlockId, leader, frame.m_bExtendedIds);
        return {};
    }
    if (packetId > frame.m_nPayloadPackets) {
        headerSize =
            Gvsp::EncodeTrailer(header, status, frame.m_nBlockId, packetId,
                                {payloadType, frame.m_Format.m_nHeight}, frame.m_bExtendedIds);
        return {};
    }
    headerSize =
        Gvsp::EncodePayloadHeader(header, status, frame.m_nBlockId, packetId, frame.m_bExtendedIds);
    const size_t perPacket = Gvsp::PayloadPerPacket(frame.m_nPacketSize, frame.m_bExtendedIds);
    // Example with 1000 bytes per packet: a 2500-byte frame has 3 payload packets, and packet 3
    // starts at 2000 and holds min(1000, 500) = 500 bytes.
    const size_t offset = size_t{packetId - 1} * perPacket;
    return std::span<const uint8_t>(frame.m_Data)
        .subspan(offset, std::min(perPacket, frame.m_Data.size() - offset));
}

bool SimGvspSender::SendFrame(const SimStreamChannel& channel) {
    // An empty format means the source has no frame. In that case no id is used and false is
    // returned.
    const SimImageFormat format = m_Source.NextFormat();
    const size_t size = format.PayloadSize();
    if (size == 0) {
        return false;
    }
    ++m_nFrameId;
    // The id modulo the ring size picks the slot, so the ring keeps the most recent frames for
    // resends and overwrites the oldest. Resizing reuses the slot's buffer.
    Frame& frame = m_History[m_nFrameId % m_History.size()];
    frame.m_Data.resize(size);
    m_Source.Fill(m_nFrameId, format, frame.m_Data);
    frame.m_Format = format;
    frame.m_nTimestamp = m_Device.Timestamp(Clock::now());
    Transmit(frame, channel);
    return true;
}

void SimGvspSender::RecordFrame() {
    ++m_nFrameId;
    // The capture keeps this id and timestamp. The device is told the count after each frame.
    m_Recording.Record(m_Source, m_nFrameId, m_Device.Timestamp(Clock::now()));
    m_Device.SetRecordedFrameCount(static_cast<uint32_t>(m_Recording.Count()));
}

bool SimGvspSender::SendRecordedFrame(const SimStreamChannel& channel) {
    const SimRecordedFrame* recorded = m_Recording.NextToRead();
    if (!recorded) {
        return false;
    }
    // A new block of the stream that carries the frame as it was captured.
    ++m_nFrameId;
    Frame& frame = m_History[m_nFrameId % m_History.size()];
    // Copied because Transmit may append chunks to the slot's data.
    frame.m_Data = recorded->m_Data;
    frame.m_Format = recorded->m_Format;
    frame.m_nTimestamp = recorded->m_nTimestamp;
    Transmit(frame, channel);
    return true;
}

void SimGvspSender::Transmit(Frame& frame, const SimStreamChannel& channel) {
    // The channel as the host set it up now decides the form of this block.
    frame.m_bExtendedIds = channel.m_bExtendedIds;
    frame.m_nBlockId = BlockIdOf(m_nFrameId, frame.m_bExtendedIds);
    frame.m_bChunkData = channel.m_bChunkData;
    if (frame.m_bChunkData) {
        // Cutting back to the image size drops chunks left by an earlier use of the slot, before
        // this frame's chunks are appended.
        frame.m_Data.resize(frame.m_Format.PayloadSize());
        SimAppendChunks(frame.m_Data, m_nFrameId, frame.m_nTimestamp);
    }
    const size_t size = frame.m_Data.size();
    // With a packet size too small to carry any payload, nothing is sent and nothing is counted.
    if (Gvsp::PayloadPerPacket(channel.m_nPacketSize, frame.m_bExtendedIds) == 0) {
        return;
    }
    frame.m_nPacketSize = channel.m_nPacketSize;
    frame.m_nPayloadPackets =
        Gvsp::PayloadPacketCount(size, channel.m_nPacketSize, frame.m_bExtendedIds);
    ApplyFragmentation(channel.m_bDoNotFragment);

    std::vector<Outgoing> batch;
    batch.reserve(BATCH);
    // Leader, payload packets and trailer.
    const uint32_t total = frame.m_nPayloadPackets + 2;
    const auto delay = std::chrono::nanoseconds(channel.m_nPacketDelay);
    const auto start = Clock::now();
    uint64_t dropped = 0;
    uint64_t lineBits = 0;
    const uint64_t linkMbps = m_Options.m_nLinkMbps;
    for (uint32_t id = 0; id < total; ++id) {
        // Requests are answered between packets. The batch is flushed first so that packets
        // already built go out before the resends.
        if (m_bRequestsWaiting.load(std::memory_order_relaxed)) {
            Flush(batch, channel);
            ServiceRequests();
        }
        // A dropped packet is never built or sent, which imitates loss on the line; the host has
        // to ask for it again.
        if (DropThisPacket(m_nDropThreshold)) {
            ++dropped;
            continue;
        }
        Outgoing& packet = batch.emplace_back();
        packet.m_Data = BuildPacket(frame, id, 0, packet.m_Header, packet.m_nHeaderSize);
        lineBits += 8 * (packet.m_nHeaderSize + packet.m_Data.size() + LINE_OVERHEAD);
        // With a packet delay, each packet is sent alone and the next waits until start + delay *
        // (id + 1). Example: with 10000 ns, packet 5 is not sent before 60 µs.
        if (delay.count() > 0) {
            Flush(batch, channel);
            std::this_thread::sleep_until(start + delay * (id + 1));
        } else if (batch.size() == BATCH) {
            Flush(batch, channel);
        }
        // Link pacing: after each flush, waits until the bits put on the line so far would have
        // passed. Example: at 1000 Mbps a 1500-byte datagram counts 8 * (1500 + 66) = 12528 bits,
        // which is 12528 ns.
        if (linkMbps > 0 && batch.empty()) {
            std::this_thread::sleep_until(start +
                                          std::chrono::nanoseconds(lineBits * 1000 / linkMbps));
        }
    }
    Flush(batch, channel);
    std::lock_guard lock(m_mCounters);
    ++m_Counters.m_nFrames;
    // Every packet that was not dropped counts as sent, including one that Flush skipped.
    m_Counters.m_nPackets += total - dropped;
    m_Counters.m_nDropped += dropped;
}

void SimGvspSender::Flush(std::vector<Outgoing>& batch, const SimStreamChannel& channel) {
    if (batch.empty()) {
        return;
    }
    // Every datagram of the batch goes to the same destination.
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(channel.m_nPort);
    to.sin_addr.s_addr = htonl(channel.m_nDestinationIp);
    std::array<mmsghdr, BATCH> messages{};
    std::array<std::array<iovec, 2>, BATCH> vectors{};
    size_t done = 0;
    while (done < batch.size()) {
        const size_t count = std::min(BATCH, batch.size() - done);
        for (size_t i = 0; i < count; ++i) {
            Outgoing& packet = batch[done + i];
            vectors[i][0] = {packet.m_Header.data(), packet.m_nHeaderSize};
            // iovec takes a non-const pointer, but sendmmsg only reads the payload.
            vectors[i][1] = {const_cast<uint8_t*>(packet.m_Data.data()), packet.m_Data.size()};
            messages[i].msg_hdr = {};
            messages[i].msg_hdr.msg_name = &to;
            messages[i].msg_hdr.msg_namelen = sizeof to;
            messages[i].msg_hdr.msg_iov = vectors[i].data();
            // The leader and the trailer have no payload, so they use a single iovec.
            messages[i].msg_hdr.msg_iovlen = packet.m_Data.empty() ? 1 : 2;
        }
        // sendmmsg may send fewer messages than it was given. done advances by the number it sent,
        // and the next pass rebuilds the rest.
        const int sent = sendmmsg(m_nSocket, messages.data(), static_cast<unsigned>(count), 0);
        if (sent < 0) {
            if (errno == EINTR) {
                continue;
            }
            // On an error other than EINTR, the first unsent packet is passed over and the rest
            // are tried again.
            ++done;  // this packet cannot go (too large without fragmenting): skip it
            continue;
        }
        done += static_cast<size_t>(sent);
    }
    batch.clear();
}

void SimGvspSender::ServiceRequests() {
    std::vector<Gvcp::PacketResendRequest> resends;
    uint32_t testPackets = 0;
    {
        std::lock_guard lock(m_mRequests);
        // The swap takes every queued request and leaves the queue empty, so sending happens
        // without the lock.
        resends.swap(m_Resends);
        testPackets = m_nTestPackets;
        m_nTestPackets = 0;
        m_bRequestsWaiting = false;
    }
    if (resends.empty() && testPackets == 0) {
        return;
    }
    const SimStreamChannel channel = Channel();
    // Without a destination, the requests taken above are discarded.
    if (!HasDestination(channel)) {
        return;
    }
    ApplyFragmentation(channel.m_bDoNotFragment);
    for (uint32_t i = 0; i < testPackets; ++i) {
        // A test packet fills the whole datagram the channel's packet size
        // allows; with the do-not-fragment bit it only arrives when the path
        // carries that size.
        std::vector<uint8_t> packet(channel.m_nPacketSize - Gvsp::IP_UDP_OVERHEAD, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(channel.m_nPort);
        to.sin_addr.s_addr = htonl(channel.m_nDestinationIp);
        sendto(m_nSocket, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to),
               sizeof to);
        std::lock_guard lock(m_mCounters);
        ++m_Counters.m_nTestPackets;
    }
    for (const Gvcp::PacketResendRequest& request : resends) {
        Resend(request, channel);
    }
}

void SimGvspSender::Resend(const Gvcp::PacketResendRequest& request,
                           const SimStreamChannel& channel) {
    const Frame* frame = nullptr;
    // The block id and the id width must both match. When several slots match, the last one in the
    // ring wins.
    for (const Frame& candidate : m_History) {
        if (!candidate.m_Data.empty() && candidate.m_nBlockId == request.m_nBlockId &&
            candidate.m_bExtendedIds == request.m_bExtendedIds) {
            frame = &candidate;
        }
    }
    // A request that starts past the trailer gets no answer.
    if (!frame || request.m_nFirstPacketId > frame->m_nPayloadPackets + 1) {
        return;  // too old or never sent: nothing to give
    }
    // The end is clamped to the trailer. Example: a frame with 10 payload packets and a request
    // for 8..20 sends packets 8 to 11.
    const uint32_t last = std::min(request.m_nLastPacketId, frame->m_nPayloadPackets + 1);
    std::vector<Outgoing> batch;
    batch.reserve(BATCH);
    uint64_t dropped = 0;
    for (uint32_t id = request.m_nFirstPacketId; id <= last; ++id) {
        if (DropThisPacket(m_nResendDropThreshold)) {
            ++dropped;
            continue;
        }
        Outgoing& packet = batch.emplace_back();
        // The PACKET_RESEND status lets the host tell these from first sends.
        packet.m_Data = BuildPacket(*frame, id, Gvcp::Status::PACKET_RESEND, packet.m_Header,
                                    packet.m_nHeaderSize);
        if (batch.size() == BATCH) {
            Flush(batch, channel);
        }
    }
    Flush(batch, channel);
    std::lock_guard lock(m_mCounters);
    // Counts the packets in the clamped range that were not dropped.
    m_Counters.m_nResent += last - request.m_nFirstPacketId + 1 - dropped;
    m_Counters.m_nResendsDropped += dropped;
}

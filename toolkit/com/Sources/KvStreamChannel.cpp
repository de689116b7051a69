#include "KvStreamChannel.h"

#include <arpa/inet.h>
#include <linux/filter.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "KvPacketRing.h"

using Clock = std::chrono::steady_clock;

namespace {

// Enough for several frames of a fast camera: a burst that finds the buffer
// full is lost for good and has to be asked for again.
constexpr int RECEIVE_BUFFER_BYTES = 64 << 20;
// How often the socket's drop counter is read: often enough to tell which
// images were arriving when the system dropped datagrams, rarely enough to
// cost nothing (a control message on every datagram costs more).
constexpr auto DROP_CHECK_INTERVAL = std::chrono::milliseconds(2);
// Batches taken in one go before timers get their turn.
constexpr int BATCHES_PER_TURN = 16;
// Ring blocks taken in one go (128 KiB each) before timers get their turn.
constexpr size_t BLOCKS_PER_TURN = 32;
// How long the thread lets datagrams gather after it took some. On the
// socket path about 150 datagrams of a 150 MB/s stream of 1500-byte packets;
// on the ring, whose blocks fill in about a millisecond at that rate, a few
// blocks. Either is far less than the socket's buffer or the ring holds at
// any rate, and short against every packet and image time-out.
constexpr auto SOCKET_GATHER_WAIT = std::chrono::microseconds(1000);
constexpr auto RING_GATHER_WAIT = std::chrono::microseconds(3000);

// Whether the environment keeps the stream on its socket.
bool SocketPathForced() {
    const char* choice = std::getenv("KV_STREAM_RECEIVER");
    return choice && std::strcmp(choice, "socket") == 0;
}

// A socket filter that keeps nothing: with the ring taking the stream, the
// socket must not fill its buffer with the same datagrams.
bool DropEverything(int socket) {
    sock_filter none = BPF_STMT(BPF_RET | BPF_K, 0);
    const sock_fprog program{1, &none};
    return setsockopt(socket, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) == 0;
}

sockaddr_in Address(uint32_t ip, uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(ip);
    return address;
}

}  // namespace

KvStreamChannel::KvStreamChannel(uint16_t channel)
    : m_Assembler(channel, [this](const Gvcp::PacketResendRequest& r) { SendResend(r); }),
      m_Headers(BATCH * Gvsp::EXTENDED_HEADER_SIZE),
      m_Spill(BATCH * MAX_DATAGRAM) {
    m_nMaxPending = m_Assembler.GetMaxPending();
    // Room for a full queue, so handing requests over never allocates.
    m_Incoming.reserve(m_nMaxPending);
    m_Taking.reserve(m_nMaxPending);
}

KvStreamChannel::~KvStreamChannel() {
    Close();
}

KvResult KvStreamChannel::Open(uint32_t localIp, uint16_t localPort, uint32_t deviceIp,
                               uint16_t devicePort, std::string& error, uint32_t group) {
    Close();
    m_nSocket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    m_nWakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_nSocket < 0 || m_nWakeFd < 0) {
        error = std::string("cannot create the stream socket: ") + std::strerror(errno);
        Close();
        return KvCode::NETWORK;
    }
    // The privileged call may exceed the system's limit; others get what it allows.
    if (setsockopt(m_nSocket, SOL_SOCKET, SO_RCVBUFFORCE, &RECEIVE_BUFFER_BYTES,
                   sizeof RECEIVE_BUFFER_BYTES) != 0) {
        setsockopt(m_nSocket, SOL_SOCKET, SO_RCVBUF, &RECEIVE_BUFFER_BYTES,
                   sizeof RECEIVE_BUFFER_BYTES);
    }
    socklen_t length = sizeof m_nReceiveBuffer;
    getsockopt(m_nSocket, SOL_SOCKET, SO_RCVBUF, &m_nReceiveBuffer, &length);
    // A group member binds the group's address, so only the group's datagrams
    // reach it, and shares the port with the other members on this machine.
    const int share = 1;
    if (group != 0) {
        setsockopt(m_nSocket, SOL_SOCKET, SO_REUSEADDR, &share, sizeof share);
    }
    sockaddr_in local = Address(group != 0 ? group : localIp, localPort);
    length = sizeof local;
    if (bind(m_nSocket, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        getsockname(m_nSocket, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        error = "cannot bind the stream socket to " + Gvcp::FormatIp(group ? group : localIp) +
                ":" + std::to_string(localPort) + ": " + std::strerror(errno);
        Close();
        return KvCode::NETWORK;
    }
    if (group != 0) {
        ip_mreq membership{};
        membership.imr_multiaddr.s_addr = htonl(group);
        membership.imr_interface.s_addr = htonl(localIp);
        if (setsockopt(m_nSocket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) !=
            0) {
            error = "cannot join the multicast group " + Gvcp::FormatIp(group) + " on " +
                    Gvcp::FormatIp(localIp) + ": " + std::strerror(errno);
            Close();
            return KvCode::NETWORK;
        }
    }
    if (!SocketPathForced()) {
        auto ring = std::make_unique<KvPacketRing>();
        std::string ignored;  // without the right to, the socket receives
        if (ring->Open(localIp, deviceIp, group != 0 ? group : localIp, ntohs(local.sin_port),
                       ignored) &&
            DropEverything(m_nSocket)) {
            m_pRing = std::move(ring);
        }
    }
    m_nLocalIp = localIp;
    m_nLocalPort = ntohs(local.sin_port);
    m_nGroup = group;
    m_nDeviceIp = deviceIp;
    m_nDevicePort = devicePort;
    m_nSourceIp = htonl(deviceIp);
    m_nSourcePort = 0;
    m_bStop = false;
    m_Thread = std::thread(&KvStreamChannel::Run, this);
    return KvCode::OK;
}

void KvStreamChannel::Close() {
    if (m_Thread.joinable()) {
        m_bStop = true;
        const uint64_t one = 1;
        (void)!write(m_nWakeFd, &one, sizeof one);
        m_Thread.join();
    }
    {
        std::lock_guard lock(m_mLock);
        TakeIncoming();
        m_Assembler.Abort();  // nobody waits for a receive that cannot come
        m_nAssemblerLoad = 0;
        m_pRing.reset();
    }
    for (int* fd : {&m_nSocket, &m_nWakeFd}) {
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
    }
    m_nLocalPort = 0;
    m_nGroup = 0;
}

void KvStreamChannel::ExpectSource(uint32_t ip, uint16_t port) {
    std::lock_guard lock(m_mLock);
    m_nSourceIp = htonl(ip);
    m_nSourcePort = htons(port);
}

void KvStreamChannel::SetPacketSize(uint32_t packetSize) {
    std::lock_guard lock(m_mLock);
    m_Assembler.SetPacketSize(packetSize);
}

void KvStreamChannel::SetExtendedIds(bool on) {
    std::lock_guard lock(m_mLock);
    m_Assembler.SetExtendedIds(on);
}

bool KvStreamChannel::HasExtendedIds() const {
    std::lock_guard lock(m_mLock);
    return m_Assembler.HasExtendedIds();
}

uint32_t KvStreamChannel::GetPacketSize() const {
    std::lock_guard lock(m_mLock);
    return m_Assembler.GetPacketSize();
}

void KvStreamChannel::SetPacketTimeout(std::chrono::milliseconds timeout) {
    std::lock_guard lock(m_mLock);
    m_Assembler.SetPacketTimeout(timeout);
}

void KvStreamChannel::SetImageTimeouts(std::chrono::milliseconds firstPacket,
                                       std::chrono::milliseconds request) {
    std::lock_guard lock(m_mLock);
    m_Assembler.SetImageTimeouts(firstPacket, request);
}

void KvStreamChannel::SetLossHook(std::function<void()> hook) {
    std::lock_guard lock(m_mLock);
    m_Assembler.SetLossHook(std::move(hook));
}

void KvStreamChannel::SetContinuous(bool on) {
    std::lock_guard lock(m_mLock);
    m_Assembler.SetContinuous(on);
}

void KvStreamChannel::NewRun() {
    std::lock_guard lock(m_mLock);
    m_Assembler.NewRun();
}

void KvStreamChannel::SetMaxPending(size_t count) {
    std::lock_guard lock(m_mLock);
    m_Assembler.SetMaxPending(count);
    m_nMaxPending = m_Assembler.GetMaxPending();
}

KvResult KvStreamChannel::Arm(const KvReceiveRequest& request) {
    // The caller never waits for the receiving thread: the request is handed
    // over through a queue of its own that the thread takes at every batch.
    std::lock_guard lock(m_mIncoming);
    if (m_Incoming.size() + m_nAssemblerLoad >= m_nMaxPending) {
        return KvCode::BUSY;
    }
    m_Incoming.push_back({request, Clock::now()});
    return KvCode::OK;
}

void KvStreamChannel::TakeIncoming() {
    {
        std::lock_guard lock(m_mIncoming);
        m_Taking.swap(m_Incoming);
    }
    for (const Incoming& incoming : m_Taking) {
        const KvReceiveRequest& request = incoming.m_Request;
        if (m_Assembler.Arm(request, incoming.m_tArmed) != KvCode::OK && request.m_pEvent) {
            request.m_pEvent->Signal(KvCode::BUSY);
        }
    }
    m_Taking.clear();
}

void KvStreamChannel::Abort() {
    std::lock_guard lock(m_mLock);
    TakeIncoming();
    m_Assembler.Abort();
    m_nAssemblerLoad = 0;
}

void KvStreamChannel::Flush() {
    std::lock_guard lock(m_mLock);
    TakeIncoming();
    if (m_nSocket >= 0) {
        while (recv(m_nSocket, m_Spill.data(), MAX_DATAGRAM, MSG_DONTWAIT) >= 0) {
        }
    }
    if (m_pRing) {
        m_pRing->Forget();
    }
    m_Assembler.Flush();
}

KvResult KvStreamChannel::Send(std::span<const uint8_t> data) {
    if (m_nSocket < 0) {
        return KvCode::NOT_CONNECTED;
    }
    const sockaddr_in to = Address(m_nDeviceIp, m_nDevicePort);
    const ssize_t sent = sendto(m_nSocket, data.data(), data.size(), 0,
                                reinterpret_cast<const sockaddr*>(&to), sizeof to);
    return sent == static_cast<ssize_t>(data.size()) ? KvCode::OK : KvCode::NETWORK;
}

void KvStreamChannel::SendResend(const Gvcp::PacketResendRequest& request) {
    // Called by the assembler under m_mLock.
    if (++m_nResendId == 0) {
        m_nResendId = 1;
    }
    const Gvcp::Bytes command = Gvcp::EncodePacketResendCommand(m_nResendId, request);
    if (!command.empty()) {
        Send(command);
    }
}

void KvStreamChannel::ExpectTestPacket(size_t udpBytes) {
    std::lock_guard lock(m_mLock);
    m_nTestPacketBytes = udpBytes;
    m_bTestPacketSeen = false;
}

bool KvStreamChannel::WaitForTestPacket(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mLock);
    const bool seen = m_cvTestPacket.wait_for(lock, timeout, [&] { return m_bTestPacketSeen; });
    m_nTestPacketBytes = 0;
    return seen;
}

KvStreamStatistics KvStreamChannel::GetStatistics() const {
    std::lock_guard lock(m_mLock);
    KvStreamStatistics statistics = m_Assembler.Statistics();
    if (m_nSocket >= 0) {
        statistics.m_eReceiver = m_pRing ? KvStreamReceiver::PACKET_RING : KvStreamReceiver::SOCKET;
    }
    return statistics;
}

void KvStreamChannel::Run() {
    pollfd fds[2] = {{m_nSocket, POLLIN, 0}, {m_nWakeFd, POLLIN, 0}};
    while (!m_bStop) {
        fds[0].fd = m_pRing ? m_pRing->Descriptor() : m_nSocket;
        int timeoutMs = 100;
        {
            std::lock_guard lock(m_mLock);
            const auto deadline = m_Assembler.NextDeadline();
            if (deadline != Clock::time_point::max()) {
                const auto wait =
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
                timeoutMs = static_cast<int>(std::clamp<int64_t>(wait.count() + 1, 0, 100));
            }
        }
        const int ready = poll(fds, 2, timeoutMs);
        if (ready < 0 && errno != EINTR) {
            return;
        }
        if (fds[1].revents) {
            return;
        }
        size_t taken = 0;
        bool backlog = false;  // a full turn was taken: more is waiting
        const bool socketPath = !m_pRing;
        {
            std::lock_guard lock(m_mLock);
            TakeIncoming();
            if (fds[0].revents & POLLIN) {
                taken = socketPath ? ReceiveBatches(backlog) : ReceiveBlocks(backlog);
            }
            const auto now = Clock::now();
            CheckDrops(now);
            m_Assembler.OnTimer(now);
            m_nAssemblerLoad = m_Assembler.Load();
        }
        // A stream is coming: let a batch gather. A full turn means a
        // backlog, to be read at once.
        if (taken > 0 && !backlog) {
            const auto gather = socketPath ? SOCKET_GATHER_WAIT : RING_GATHER_WAIT;
            const timespec wait{0, std::chrono::nanoseconds(gather).count()};
            if (ppoll(&fds[1], 1, &wait, nullptr) > 0) {
                return;
            }
        }
    }
}

void KvStreamChannel::CheckDrops(Clock::time_point now) {
    if (now - m_tLastDropCheck < DROP_CHECK_INTERVAL) {
        return;
    }
    m_tLastDropCheck = now;
    if (m_pRing) {
        if (const uint32_t dropped = m_pRing->TakeDrops(); dropped != 0) {
            m_Assembler.AddSocketOverflows(dropped);
        }
        return;
    }
    const uint32_t dropped = SocketDrops();
    if (dropped != m_nLastOverflowCount) {
        m_Assembler.AddSocketOverflows(dropped - m_nLastOverflowCount);
        m_nLastOverflowCount = dropped;
    }
}

uint32_t KvStreamChannel::SocketDrops() const {
    uint32_t memory[SK_MEMINFO_VARS] = {};
    socklen_t length = sizeof memory;
    if (getsockopt(m_nSocket, SOL_SOCKET, SO_MEMINFO, memory, &length) == 0 &&
        length > SK_MEMINFO_DROPS * sizeof(uint32_t)) {
        return memory[SK_MEMINFO_DROPS];
    }
    return m_nLastOverflowCount;
}

size_t KvStreamChannel::ReceiveBatches(bool& backlog) {
    std::array<mmsghdr, BATCH> messages;
    std::array<sockaddr_in, BATCH> senders;
    std::array<std::array<iovec, 3>, BATCH> vectors;
    std::array<KvStreamAssembler::Datagram, BATCH> datagrams;
    std::array<std::span<uint8_t>, BATCH> slots;
    size_t taken = 0;
    const size_t headerSize = m_Assembler.HeaderSize();
    for (int turn = 0; turn < BATCHES_PER_TURN; ++turn) {
        TakeIncoming();
        for (size_t i = 0; i < BATCH; ++i) {
            slots[i] = m_Assembler.PredictSlot(i);
            uint8_t* spill = &m_Spill[i * MAX_DATAGRAM];
            vectors[i][0] = {&m_Headers[i * Gvsp::EXTENDED_HEADER_SIZE], headerSize};
            vectors[i][1] = {slots[i].data(), slots[i].size()};
            vectors[i][2] = {spill, MAX_DATAGRAM - headerSize};
            messages[i].msg_hdr = {};
            messages[i].msg_hdr.msg_name = &senders[i];
            messages[i].msg_hdr.msg_namelen = sizeof senders[i];
            messages[i].msg_hdr.msg_iov = vectors[i].data();
            messages[i].msg_hdr.msg_iovlen = 3;
            messages[i].msg_len = 0;
        }
        const int received = recvmmsg(m_nSocket, messages.data(), BATCH, MSG_DONTWAIT, nullptr);
        if (received <= 0) {
            return taken;
        }
        taken += static_cast<size_t>(received);
        // A receive armed before these datagrams were sent must be there when
        // they are placed, even if this thread was held up since the last take.
        TakeIncoming();
        const auto now = Clock::now();
        size_t count = 0;
        for (int i = 0; i < received; ++i) {
            const msghdr& header = messages[i].msg_hdr;
            const size_t size = messages[i].msg_len;
            KvStreamAssembler::Datagram& d = datagrams[count];
            d.m_pHeader = &m_Headers[i * Gvsp::EXTENDED_HEADER_SIZE];
            d.m_Slot = slots[i];
            d.m_Spill = std::span(&m_Spill[i * MAX_DATAGRAM], MAX_DATAGRAM - headerSize);
            const sockaddr_in& sender = senders[i];
            if (sender.sin_addr.s_addr != m_nSourceIp ||
                (m_nSourcePort != 0 && sender.sin_port != m_nSourcePort)) {
                d.m_nSize = size;  // what the kernel wrote, to be wiped
                m_Assembler.OnForeign(d);
                continue;
            }
            if (m_nTestPacketBytes && size == m_nTestPacketBytes) {
                m_bTestPacketSeen = true;
                m_cvTestPacket.notify_all();
            }
            d.m_nSize = (header.msg_flags & MSG_TRUNC) ? 0 : size;  // a cut datagram is no packet
            ++count;
        }
        m_Assembler.OnBatch(std::span(datagrams.data(), count), now);
        if (static_cast<size_t>(received) < BATCH) {
            return taken;
        }
    }
    backlog = true;
    return taken;
}

size_t KvStreamChannel::ReceiveBlocks(bool& backlog) {
    std::array<KvStreamAssembler::Datagram, BATCH> datagrams;
    size_t count = 0;
    size_t taken = 0;
    bool fragmented = false;
    const size_t headerSize = m_Assembler.HeaderSize();
    const auto now = Clock::now();
    const auto handOver = [&] {
        m_Assembler.OnBatch(std::span(datagrams.data(), count), now);
        count = 0;
    };
    const auto take = [&](const KvPacketRing::Datagram& received) {
        ++taken;
        if (received.m_bFragment) {
            fragmented = true;
            return;
        }
        if (received.m_nSourceIp != m_nSourceIp ||
            (m_nSourcePort != 0 && received.m_nSourcePort != m_nSourcePort)) {
            m_Assembler.OnForeign({});  // nothing of it was written anywhere
            return;
        }
        if (count == 0) {
            TakeIncoming();  // the places below are predicted from the receives armed
        }
        const std::span<const uint8_t> data = received.m_Payload;
        if (m_nTestPacketBytes && !received.m_bCut && data.size() == m_nTestPacketBytes) {
            m_bTestPacketSeen = true;
            m_cvTestPacket.notify_all();
        }
        // The same places a scattered receive from the socket would fill.
        KvStreamAssembler::Datagram& d = datagrams[count];
        uint8_t* const headerPlace = &m_Headers[count * Gvsp::EXTENDED_HEADER_SIZE];
        d.m_pHeader = headerPlace;
        d.m_Slot = m_Assembler.PredictSlot(count);
        d.m_Spill = std::span(&m_Spill[count * MAX_DATAGRAM], MAX_DATAGRAM - headerSize);
        const size_t header = std::min(data.size(), headerSize);
        std::memcpy(headerPlace, data.data(), header);
        const std::span<const uint8_t> rest = data.subspan(header);
        const size_t inSlot = std::min(rest.size(), d.m_Slot.size());
        if (inSlot > 0) {
            std::memcpy(d.m_Slot.data(), rest.data(), inSlot);
        }
        const size_t inSpill = std::min(rest.size() - inSlot, d.m_Spill.size());
        std::memcpy(d.m_Spill.data(), rest.data() + inSlot, inSpill);
        const bool whole = !received.m_bCut && inSlot + inSpill == rest.size();
        d.m_nSize = whole ? data.size() : 0;  // a cut datagram is no packet
        if (++count == BATCH) {
            handOver();
        }
    };
    backlog = m_pRing->ReadBlocks(BLOCKS_PER_TURN, take) == BLOCKS_PER_TURN;
    if (count > 0) {
        handOver();
    }
    if (fragmented) {
        LeaveRing();
    }
    return taken;
}

void KvStreamChannel::LeaveRing() {
    // Called by the thread under m_mLock.
    setsockopt(m_nSocket, SOL_SOCKET, SO_DETACH_FILTER, nullptr, 0);
    m_pRing.reset();
    // What the filter dropped while the ring received was no overflow.
    m_nLastOverflowCount = SocketDrops();
}

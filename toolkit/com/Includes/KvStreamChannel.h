#pragma once
// The receiving end of one stream channel: a UDP socket with a large buffer
// and a thread that takes datagrams in batches, letting each land where the
// assembler predicts it belongs in the caller's buffer.
//
// The thread wakes once per batch, not once per datagram. Where the process
// may open a packet socket, the kernel packs the stream into the blocks of a
// ring shared with this thread and wakes it once per block; the UDP socket
// then only sends (resend requests) and keeps the port, a filter dropping
// what reaches it. Otherwise the thread reads the UDP socket (recvmmsg, into
// the predicted places straight away) and, once a datagram came, lets a
// short while pass before it reads again, so a batch gathers meanwhile.
// KV_STREAM_RECEIVER=socket in the environment keeps every channel on its
// socket. A stream whose datagrams arrive fragmented (larger than the
// network's packets) goes back to the socket, whose IP layer puts them
// together.
//
// Only the device's stream is taken: a datagram from another address, or
// from another port than the device's stream leaves from, is counted as
// foreign and dropped. The sender of each datagram comes with the batch
// (recvmmsg fills in its address), so the check costs no extra call.
//
// Calls may come from any thread. The thread holds the channel's lock only
// while it takes and places one batch that is already there, never while
// it waits, so Abort and Flush return at once. Arming a receive does not
// even take that lock: a caller re-arming its buffers is never held up by
// the thread catching up with a backlog.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "KvStreamAssembler.h"

class KvPacketRing;

class KvStreamChannel {
public:
    static constexpr size_t BATCH = 32;
    static constexpr size_t MAX_DATAGRAM = 16384;

    explicit KvStreamChannel(uint16_t channel);
    ~KvStreamChannel();
    KvStreamChannel(const KvStreamChannel&) = delete;
    KvStreamChannel& operator=(const KvStreamChannel&) = delete;

    // Binds localIp:localPort (port 0: chosen by the system) and starts the
    // thread. Resend requests and SendData go to deviceIp:devicePort. Until
    // ExpectSource says otherwise, datagrams from any port of deviceIp are
    // taken. 14 with the reason in error otherwise. With a multicast group,
    // binds group:localPort instead (shared with the group's other members on
    // this machine) and joins the group on the interface of localIp.
    KvResult Open(uint32_t localIp, uint16_t localPort, uint32_t deviceIp, uint16_t devicePort,
                  std::string& error, uint32_t group = 0);
    void Close();
    uint32_t LocalIp() const { return m_nLocalIp; }
    uint16_t LocalPort() const { return m_nLocalPort; }
    // Where the device must send the stream: the group, else the local address.
    uint32_t Destination() const { return m_nGroup ? m_nGroup : m_nLocalIp; }
    // Bytes the system gave the socket's receive buffer.
    int ReceiveBufferBytes() const { return m_nReceiveBuffer; }

    // Where the stream comes from: the device's address and the port its
    // channel sends from (0: the device does not say; any port of that
    // address is taken). Applies from the next batch on.
    void ExpectSource(uint32_t ip, uint16_t port);

    void SetPacketSize(uint32_t packetSize);
    uint32_t GetPacketSize() const;
    // See KvStreamAssembler::SetExtendedIds.
    void SetExtendedIds(bool on);
    bool HasExtendedIds() const;
    void SetPacketTimeout(std::chrono::milliseconds timeout);
    // See KvStreamAssembler::SetImageTimeouts.
    void SetImageTimeouts(std::chrono::milliseconds firstPacket, std::chrono::milliseconds request);
    void SetContinuous(bool on);
    void NewRun();
    void SetMaxPending(size_t count);
    // See KvStreamAssembler::SetLossHook; runs on the channel's thread.
    void SetLossHook(std::function<void()> hook);

    KvResult Arm(const KvReceiveRequest& request);
    void Abort();
    // Forgets partly received images and the datagrams waiting in the socket.
    void Flush();
    // One datagram to the device from this channel's socket; 14 on failure.
    KvResult Send(std::span<const uint8_t> data);

    // Packet size detection: watch for a datagram of exactly udpBytes, then
    // wait for it (true when it came in time).
    void ExpectTestPacket(size_t udpBytes);
    bool WaitForTestPacket(std::chrono::milliseconds timeout);

    KvStreamStatistics GetStatistics() const;

private:
    void Run();
    // Both return the datagrams taken; backlog tells that they took as much
    // as one turn allows, so that more is probably waiting.
    size_t ReceiveBatches(bool& backlog);
    size_t ReceiveBlocks(bool& backlog);
    // Receives through the socket from now on.
    void LeaveRing();
    // Hands the receives armed since the last call to the assembler.
    void TakeIncoming();
    // Tells the assembler about datagrams the system dropped for a full buffer.
    void CheckDrops(std::chrono::steady_clock::time_point now);
    // The socket's drop counter (SO_MEMINFO).
    uint32_t SocketDrops() const;
    void SendResend(const Gvcp::PacketResendRequest& request);

    int m_nSocket = -1;
    int m_nWakeFd = -1;
    // Null on the socket path. Set before the thread starts, dropped only by the
    // thread (under m_mLock, which other callers hold to look at it).
    std::unique_ptr<KvPacketRing> m_pRing;
    uint32_t m_nLocalIp = 0;
    uint16_t m_nLocalPort = 0;
    uint32_t m_nGroup = 0;  // the multicast group joined, 0 for none
    uint32_t m_nDeviceIp = 0;
    uint16_t m_nDevicePort = 0;
    // The stream's sender in network order, as the kernel reports senders;
    // a port of 0 takes any. Under m_mLock.
    uint32_t m_nSourceIp = 0;
    uint16_t m_nSourcePort = 0;
    int m_nReceiveBuffer = 0;
    uint16_t m_nResendId = 0;
    std::thread m_Thread;
    std::atomic<bool> m_bStop{false};

    mutable std::mutex m_mLock;
    KvStreamAssembler m_Assembler;

    // Receives armed by callers, not yet taken by the thread, with the time
    // they were armed (their time-outs count from then).
    struct Incoming {
        KvReceiveRequest m_Request;
        std::chrono::steady_clock::time_point m_tArmed;
    };
    std::mutex m_mIncoming;
    std::vector<Incoming> m_Incoming;
    std::vector<Incoming> m_Taking;           // only under m_mLock
    std::atomic<size_t> m_nAssemblerLoad{0};  // receives the assembler holds
    std::atomic<size_t> m_nMaxPending{0};
    uint32_t m_nLastOverflowCount = 0;
    std::chrono::steady_clock::time_point m_tLastDropCheck;
    size_t m_nTestPacketBytes = 0;
    bool m_bTestPacketSeen = false;
    std::condition_variable m_cvTestPacket;

    // Receive areas, allocated once.
    std::vector<uint8_t> m_Headers;  // BATCH x 8
    std::vector<uint8_t> m_Spill;    // BATCH x MAX_DATAGRAM
};

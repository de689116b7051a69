#pragma once
// Puts the GVSP packets of a stream channel together into the caller's
// buffers. It knows no sockets: the channel hands it each batch of datagrams
// and it says where the next datagrams' data should land, so that the one
// copy an image costs is the kernel's, straight into the caller's buffer.
//
// Receives wait in a queue; each new block (image) takes the oldest one. A
// block completes when its leader, every payload packet and its trailer are
// in; lost packets are asked for again (when allowed) and an image that
// stays incomplete completes as bad (or as good with its status bits set
// when the caller passes bad images). Completion fills the caller's image
// record and signals its result event with the image's result code.
//
// A receive waits only so long for its image (SetImageTimeouts): its clock
// starts when it becomes the oldest waiting receive, the one the next image
// will take, so receives armed ahead of a running camera do not age while
// the images before theirs arrive.
//
// Not thread-safe: the channel serialises every call.

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <vector>

#include "KvEvent.h"
#include "KvGvspCodec.h"
#include "KvImageInfo.h"

struct KvReceiveRequest {
    uint8_t* m_pBuffer = nullptr;
    size_t m_nSize = 0;
    KvResultEvent* m_pEvent = nullptr;
    DriverSharedMemory* m_pInfo = nullptr;  // may be null
    uint32_t* m_pCount = nullptr;           // bytes received; may be null
    uint32_t m_nFlags = 0;
    bool m_bResend = true;  // lost packets may be asked for again
};

// How a channel takes its datagrams from the system.
enum class KvStreamReceiver : uint32_t {
    NONE = 0,         // the channel is not open
    SOCKET = 1,       // its UDP socket, read in batches after a short wait
    PACKET_RING = 2,  // a ring shared with the kernel, read a block at a time
};
// "socket", "packet ring" or "none".
const char* KvStreamReceiverName(KvStreamReceiver receiver);

// Counters of a channel since it opened.
struct KvStreamStatistics {
    uint64_t m_nImages = 0;
    uint64_t m_nBadImages = 0;
    uint64_t m_nDroppedImages = 0;  // arrived while no receive waited
    uint64_t m_nPackets = 0;
    uint64_t m_nBytes = 0;
    uint64_t m_nLostPackets = 0;
    uint64_t m_nResendRequests = 0;
    uint64_t m_nResentPackets = 0;
    uint64_t m_nIgnoredPackets = 0;
    // Of the ignored: packets of an image already completed or given up. An
    // image given up with packets lost while nothing overflowed, followed by
    // as many late ones, means the sender paused longer than the packet
    // time-out, not that the receiver lost them.
    uint64_t m_nLatePackets = 0;
    uint64_t m_nMisplacedPackets = 0;  // packets that landed elsewhere and were moved
    uint64_t m_nSocketOverflows = 0;   // datagrams the system dropped
    uint64_t m_nRuns = 0;              // continuous acquisitions started (NewRun)
    // Datagrams from another address or port than the device's stream: never
    // placed, and not among the packets above.
    uint64_t m_nForeignPackets = 0;
    // Receives ended with 30: no first packet, or no whole image, in time.
    uint64_t m_nTimeouts = 0;
    KvStreamReceiver m_eReceiver = KvStreamReceiver::NONE;
};

class KvStreamAssembler {
public:
    using Clock = std::chrono::steady_clock;
    using ResendSender = std::function<void(const Gvcp::PacketResendRequest&)>;

    static constexpr uint32_t FLAG_PASS_BAD_IMAGES = 0x4;
    static constexpr uint32_t FLAG_IGNORE_MISSING_PACKETS = 0x10;
    static constexpr size_t MAX_ACTIVE_BLOCKS = 4;

    // One received datagram: its header (HeaderSize() bytes) went to header,
    // the data after it to slot (the place predicted for it) and then to spill.
    struct Datagram {
        const uint8_t* m_pHeader = nullptr;
        size_t m_nSize = 0;  // the whole datagram
        std::span<uint8_t> m_Slot;
        std::span<uint8_t> m_Spill;  // as large as the largest datagram
    };

    KvStreamAssembler(uint16_t channel, ResendSender sendResend);
    ~KvStreamAssembler();
    KvStreamAssembler(const KvStreamAssembler&) = delete;
    KvStreamAssembler& operator=(const KvStreamAssembler&) = delete;

    // Data bytes per payload packet (from the channel's packet size).
    void SetPacketSize(uint32_t packetSize);
    uint32_t GetPacketSize() const { return m_nPacketSize; }
    // Whether the device numbers blocks and packets with extended ids (the
    // host enabled them); packets of the other form are ignored.
    void SetExtendedIds(bool on);
    bool HasExtendedIds() const { return m_bExtendedIds; }
    size_t HeaderSize() const { return Gvsp::HeaderSize(m_bExtendedIds); }
    void SetPacketTimeout(std::chrono::milliseconds timeout) { m_tPacketTimeout = timeout; }
    // How long the oldest waiting receive waits for the first packet of its
    // image, and for the whole image, before it completes with 30 (the
    // packets of an image that timed out are ignored as late). Zero leaves
    // that wait without a limit of its own.
    void SetImageTimeouts(std::chrono::milliseconds firstPacket,
                          std::chrono::milliseconds request) {
        m_tFirstPacketTimeout = firstPacket;
        m_tRequestTimeout = request;
    }
    // Continuous mode: images that find no waiting receive are counted as
    // dropped and the next image says so in its status.
    void SetContinuous(bool on) { m_bContinuous = on; }
    void SetMaxPending(size_t count) { m_nMaxPending = count ? count : DEFAULT_MAX_PENDING; }
    size_t GetMaxPending() const { return m_nMaxPending; }
    // Receives waiting or filling.
    size_t Load() const { return m_Pending.size() + m_nActive; }
    // Called (under the caller's lock, so it must only take note) when an
    // image completes with packets lost for good: the stream may have broken off.
    void SetLossHook(std::function<void()> hook) { m_LossHook = std::move(hook); }

    // 21 when too many receives wait already.
    KvResult Arm(const KvReceiveRequest& request, Clock::time_point now = Clock::now());
    // Completes every waiting and partly received image with 39.
    void Abort();
    // Forgets partly received images; their receives wait again for the next
    // image, their time-outs counted afresh.
    void Flush(Clock::time_point now = Clock::now());
    // A continuous acquisition starts: the camera may number its blocks from
    // 1 again, so the newest block id seen so far no longer marks packets as
    // late. Counted in the statistics' runs.
    void NewRun();
    bool HasWork() const { return !m_Pending.empty() || m_nActive > 0; }

    // Where the data of datagram i of the next batch probably belongs, or an
    // empty span (then it goes to the spill area).
    std::span<uint8_t> PredictSlot(size_t index) const;
    // The datagrams of one batch, in order; those of other senders may be
    // left out (OnForeign), so a datagram is taken as in place when its slot
    // is where its packet belongs, whatever its index.
    void OnBatch(std::span<Datagram> batch, Clock::time_point now);
    // Asks for lost packets again, gives up on images that stay incomplete,
    // ends receives whose time-outs passed.
    void OnTimer(Clock::time_point now);
    // The earliest time OnTimer has something to do (max() when none).
    Clock::time_point NextDeadline() const;
    void AddSocketOverflows(uint32_t count);
    // A datagram of the batch about to be handed over came from another
    // sender: whatever the kernel already wrote of it into its predicted slot
    // is wiped (a prediction never names a place that holds received data), so
    // none of its bytes can stay in an image, and it counts as foreign and as
    // ignored by the image arriving. Call it before OnBatch of that batch: the
    // batch may move a real packet into that place.
    void OnForeign(const Datagram& datagram);

    const KvStreamStatistics& Statistics() const { return m_Statistics; }

private:
    static constexpr size_t DEFAULT_MAX_PENDING = 64;
    struct Block;

    // Block ids of 16 bits wrap and skip 0: "newer" is then a positive
    // distance of less than half the range. Extended ids do not wrap.
    bool IsNewer(uint64_t id, uint64_t than) const;
    Block* FindBlock(uint64_t blockId);
    Block* StartBlock(uint64_t blockId, Clock::time_point now);
    void HandlePacket(const Gvsp::Header& header, std::span<const uint8_t> data, bool inPlace,
                      Clock::time_point now);
    void PlacePayload(Block& block, uint32_t packetId, std::span<const uint8_t> data, bool inPlace);
    void RequestMissing(Block& block, uint32_t first, uint32_t last);
    void RequestAllMissing(Block& block);
    bool IsComplete(const Block& block) const;
    void Complete(Block& block, KvResult forced = 0);
    // Ends the oldest waiting receive, which no image has reached, with result.
    void CompletePending(KvResult result);
    bool FrontExpired(Clock::time_point now) const;
    Clock::time_point FrontDeadline() const;
    void Release(Block& block);
    size_t OffsetOf(uint32_t packetId) const { return size_t{packetId - 1} * m_nDataPerPacket; }

    uint16_t m_nChannel;
    ResendSender m_SendResend;
    std::function<void()> m_LossHook;
    uint32_t m_nPacketSize = 1500;
    bool m_bExtendedIds = false;
    size_t m_nDataPerPacket = Gvsp::PayloadPerPacket(1500);
    std::chrono::milliseconds m_tPacketTimeout{500};
    std::chrono::milliseconds m_tFirstPacketTimeout{0};
    std::chrono::milliseconds m_tRequestTimeout{0};
    bool m_bContinuous = false;
    size_t m_nMaxPending = DEFAULT_MAX_PENDING;

    std::deque<KvReceiveRequest> m_Pending;
    Clock::time_point m_tFrontSince;  // when the oldest waiting receive became the oldest
    std::vector<Block> m_Blocks;      // MAX_ACTIVE_BLOCKS slots
    size_t m_nActive = 0;
    bool m_bHaveLastBlock = false;
    uint64_t m_nLastBlockId = 0;    // newest block seen
    Block* m_pPredicted = nullptr;  // the block the next datagrams probably belong to
    uint32_t m_nPredictedNext = 0;  // their first packet id

    // The ids of the images completed last, to tell their late packets from
    // those of images no receive took (0 is no block id).
    std::array<uint64_t, 2 * MAX_ACTIVE_BLOCKS> m_Completed{};
    size_t m_nCompletedNext = 0;
    // Noted between images, given to the next image that completes.
    uint32_t m_nCarriedIgnored = 0;
    uint32_t m_nCarriedStatus = 0;
    KvStreamStatistics m_Statistics;
};

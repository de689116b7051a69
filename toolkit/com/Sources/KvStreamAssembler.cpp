/*
 * Reassembles stream images from datagrams into buffers that callers queue with Arm. OnBatch first
 * decides, for each datagram, whether its data already lies at its place in the predicted buffer
 * or must be copied; HandlePacket then hands it to an active Block, starting one from the oldest
 * pending receive when a newer block id appears. Gaps trigger resend requests through the
 * ResendSender. OnTimer repeats those requests and times out blocks and waiting receives;
 * NextDeadline tells the caller when to call it next. Complete fills in the receive's info and
 * count and signals its event; PredictSlot tells the receiver where the next datagrams' data
 * should go.
 */
#include "KvStreamAssembler.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace {

// Resend rounds that OnTimer starts for a quiet block before it completes the block with what it
// has.
constexpr uint32_t MAX_RETRIES = 3;
// Caps the separate gap ranges asked for in one RequestAllMissing round.
constexpr size_t MAX_RANGES_PER_REQUEST = 64;
// A block id no more than this far behind the newest counts as a late packet; farther behind means
// the camera started counting again.
constexpr uint64_t RESTART_DISTANCE = 64;

}  // namespace

// One image being assembled into the buffer of the receive it took from the queue.
struct KvStreamAssembler::Block {
    bool m_bActive = false;
    uint64_t m_nBlockId = 0;
    KvReceiveRequest m_Request;
    // One flag per tracked packet id; ids beyond the vector's size are placed but not tracked.
    std::vector<uint8_t> m_Received;  // by packet id
    // Ids asked for in a resend, so a resent packet can be counted as expected or unexpected.
    std::vector<uint8_t> m_Requested;
    bool m_bLeader = false;
    bool m_bTrailer = false;
    bool m_bOverrun = false;
    Gvsp::ImageLeader m_Leader;
    bool m_bChunks = false;        // chunk data follows the image
    size_t m_nPayloadSize = 0;     // the image's, from the leader
    uint32_t m_nDataPackets = 0;   // N, known from the leader or the trailer
    uint32_t m_nNextExpected = 0;  // one past the highest packet id seen
    uint32_t m_nPayloadReceived = 0;
    size_t m_nBytes = 0;
    uint32_t m_nRetries = 0;
    // The socket overflow count when the block started; if it differs at completion, the image
    // gets GRABBER_FIFO_OVERRUN.
    uint64_t m_nOverflowsAtStart = 0;
    Clock::time_point m_tLastActivity;
    Clock::time_point m_tRequestStart;  // when its receive became the oldest waiting one
    DriverSharedMemory m_Info;          // counters and status gathered so far
};

const char* KvStreamReceiverName(KvStreamReceiver receiver) {
    switch (receiver) {
        case KvStreamReceiver::SOCKET:
            return "socket";
        case KvStreamReceiver::PACKET_RING:
            return "packet ring";
        case KvStreamReceiver::NONE:
            break;
    }
    return "none";
}

KvStreamAssembler::KvStreamAssembler(uint16_t channel, ResendSender sendResend)
    : m_nChannel(channel), m_SendResend(std::move(sendResend)), m_Blocks(MAX_ACTIVE_BLOCKS) {}

KvStreamAssembler::~KvStreamAssembler() = default;

void KvStreamAssembler::SetPacketSize(uint32_t packetSize) {
    m_nPacketSize = packetSize;
    // Data per packet depends on both the packet size and the id width, so both setters recompute
    // it.
    m_nDataPerPacket = Gvsp::PayloadPerPacket(packetSize, m_bExtendedIds);
}

void KvStreamAssembler::SetExtendedIds(bool on) {
    m_bExtendedIds = on;
    m_nDataPerPacket = Gvsp::PayloadPerPacket(m_nPacketSize, on);
    // Ids of the other width cannot be compared with the last one seen, so the next block id
    // starts fresh.
    m_bHaveLastBlock = false;
}

// With 16-bit ids the comparison wraps: id 2 against 65535 gives a difference of 3 as int16, so 2
// is newer.
bool KvStreamAssembler::IsNewer(uint64_t id, uint64_t than) const {
    if (m_bExtendedIds) {
        return id > than;
    }
    return static_cast<int16_t>(static_cast<uint16_t>(id - than)) > 0;
}

KvResult KvStreamAssembler::Arm(const KvReceiveRequest& request, Clock::time_point now) {
    // A full queue refuses the receive with BUSY and leaves the queue unchanged.
    if (m_Pending.size() >= m_nMaxPending) {
        return KvCode::BUSY;
    }
    // The front's wait starts only when the queue was empty; otherwise the front keeps its earlier
    // start.
    if (m_Pending.empty()) {
        m_tFrontSince = now;
    }
    m_Pending.push_back(request);
    return KvCode::OK;
}

void KvStreamAssembler::Abort() {
    for (Block& block : m_Blocks) {
        if (block.m_bActive) {
            Complete(block, KvCode::CANCELLED);
        }
    }
    while (!m_Pending.empty()) {
        CompletePending(KvCode::CANCELLED);
    }
    m_pPredicted = nullptr;
}

void KvStreamAssembler::CompletePending(KvResult result) {
    const KvReceiveRequest request = m_Pending.front();
    m_Pending.pop_front();
    // A receive that got no image reports a count of zero before its event is signalled.
    if (request.m_pCount) {
        *request.m_pCount = 0;
    }
    if (request.m_pEvent) {
        request.m_pEvent->Signal(result);
    }
}

void KvStreamAssembler::NewRun() {
    // Forgets the last block id so that a new acquisition's ids are not judged late against the
    // old run's.
    m_bHaveLastBlock = false;
    ++m_Statistics.m_nRuns;
}

void KvStreamAssembler::Flush(Clock::time_point now) {
    // Partly received images start again: their receives go back to the
    // front of the queue, oldest first.
    std::vector<Block*> active;
    for (Block& block : m_Blocks) {
        if (block.m_bActive) {
            active.push_back(&block);
        }
    }
    // Sorted newest first, so each push_front puts an older request ahead: blocks 7 and 5 leave
    // the queue as 5, 7, then the earlier pending receives.
    std::sort(active.begin(), active.end(), [this](const Block* a, const Block* b) {
        return IsNewer(a->m_nBlockId, b->m_nBlockId);
    });
    for (Block* block : active) {
        m_Pending.push_front(block->m_Request);
        Release(*block);
    }
    m_bHaveLastBlock = false;
    m_nCarriedIgnored = 0;
    m_nCarriedStatus = 0;
    m_pPredicted = nullptr;
    m_tFrontSince = now;
}

// Returns where the data of the index-th datagram after the newest one seen should land: in the
// predicted block's buffer, or the front pending receive's when no block is predicted. It returns
// an empty span for id 0 (the leader), for ids past a known packet count, and for offsets beyond
// the buffer.
std::span<uint8_t> KvStreamAssembler::PredictSlot(size_t index) const {
    const KvReceiveRequest* request = nullptr;
    uint32_t known = 0;
    if (m_pPredicted) {
        request = &m_pPredicted->m_Request;
        known = m_pPredicted->m_nDataPackets;
    } else if (!m_Pending.empty()) {
        request = &m_Pending.front();
    } else {
        return {};
    }
    const uint32_t id = m_nPredictedNext + static_cast<uint32_t>(index);
    if (id == 0 || (known && id > known) || m_nDataPerPacket == 0) {
        return {};
    }
    const size_t offset = OffsetOf(id);
    if (offset >= request->m_nSize) {
        return {};
    }
    // The last packet's slot is shortened to what remains of the buffer.
    return {request->m_pBuffer + offset, std::min(m_nDataPerPacket, request->m_nSize - offset)};
}

void KvStreamAssembler::OnBatch(std::span<Datagram> batch, Clock::time_point now) {
    // First look at every datagram, before any data is moved: a datagram
    // that did not land where it belongs gathers its data in its own spill
    // area, so that moving it cannot overwrite another one not yet looked at.
    const Block* predicted = m_pPredicted;
    // With no block predicted, slots were predicted in the front pending buffer, for the first
    // packets of an image not begun yet.
    const bool predictNew = !predicted && !m_Pending.empty();
    // The buffer the slots were predicted in.
    const KvReceiveRequest* target =
        predicted ? &predicted->m_Request : (predictNew ? &m_Pending.front() : nullptr);
    bool haveNewId = false;
    uint64_t newId = 0;
    const size_t headerSize = HeaderSize();
    struct Parsed {
        std::optional<Gvsp::Header> m_Header;
        std::span<const uint8_t> m_Data;
        bool m_bInPlace = false;
    };
    std::array<Parsed, 64> parsed{};
    // Only the first 64 datagrams of a batch are looked at and handled.
    const size_t count = std::min(batch.size(), parsed.size());
    for (size_t i = 0; i < count; ++i) {
        Datagram& d = batch[i];
        Parsed& p = parsed[i];
        ++m_Statistics.m_nPackets;
        m_Statistics.m_nBytes += d.m_nSize;
        // Too short for a header: counted in the statistics, then ignored in the second pass.
        if (d.m_nSize < headerSize) {
            continue;
        }
        p.m_Header = Gvsp::ParseHeader(std::span(d.m_pHeader, headerSize));
        if (p.m_Header && p.m_Header->m_bExtendedIds != m_bExtendedIds) {
            p.m_Header.reset();  // its ids and data are not where this channel takes them
        }
        const size_t dataSize = d.m_nSize - headerSize;
        // In place only if it is payload, fits its slot and the slot is exactly where its packet
        // id belongs in the predicted buffer.
        if (p.m_Header && p.m_Header->m_nFormat == Gvsp::Format::PAYLOAD && !d.m_Slot.empty() &&
            dataSize <= d.m_Slot.size() && target && p.m_Header->m_nPacketId != 0 &&
            OffsetOf(p.m_Header->m_nPacketId) < target->m_nSize &&
            d.m_Slot.data() == target->m_pBuffer + OffsetOf(p.m_Header->m_nPacketId)) {
            if (predicted) {
                p.m_bInPlace = p.m_Header->m_nBlockId == predicted->m_nBlockId;
            } else if (predictNew) {
                // The first block id in the batch that is newer than the last one seen and not
                // already active claims the front buffer; packets of any other id in the batch are
                // copied.
                if (!haveNewId && !FindBlock(p.m_Header->m_nBlockId) &&
                    (!m_bHaveLastBlock || IsNewer(p.m_Header->m_nBlockId, m_nLastBlockId))) {
                    haveNewId = true;
                    newId = p.m_Header->m_nBlockId;
                }
                p.m_bInPlace = haveNewId && p.m_Header->m_nBlockId == newId;
            }
        }
        if (p.m_bInPlace) {
            p.m_Data = d.m_Slot.first(dataSize);
            continue;
        }
        // Data that missed its place goes to the spill area: what the receiver wrote into the slot
        // comes first, and the part that overflowed into the spill is shifted behind it. Shifting
        // with memmove before the copy keeps the overflowed bytes from being overwritten.
        const size_t inSlot = std::min(dataSize, d.m_Slot.size());
        const size_t inSpill = std::min(dataSize - inSlot, d.m_Spill.size() - inSlot);
        if (inSlot > 0) {
            std::memmove(d.m_Spill.data() + inSlot, d.m_Spill.data(), inSpill);
            std::memcpy(d.m_Spill.data(), d.m_Slot.data(), inSlot);
        }
        p.m_Data = d.m_Spill.first(inSlot + inSpill);
    }
    const Block* lastBlock = nullptr;
    uint32_t lastId = 0;
    bool lastWasTrailer = false;
    // Second pass in arrival order; the block of the last handled packet decides the next
    // prediction.
    for (size_t i = 0; i < count; ++i) {
        Parsed& p = parsed[i];
        if (!p.m_Header) {
            ++m_nCarriedIgnored;
            ++m_Statistics.m_nIgnoredPackets;
            continue;
        }
        HandlePacket(*p.m_Header, p.m_Data, p.m_bInPlace, now);
        // Looked up after handling, since HandlePacket may have started or completed the block.
        const Block* block = FindBlock(p.m_Header->m_nBlockId);
        if (block) {
            lastBlock = block;
            lastId = p.m_Header->m_nPacketId;
            lastWasTrailer = p.m_Header->m_nFormat == Gvsp::Format::TRAILER;
        } else {
            lastBlock = nullptr;
            lastWasTrailer = p.m_Header->m_nFormat == Gvsp::Format::TRAILER;
        }
    }
    // The next datagrams most likely follow the last one. A prediction only
    // ever names packets beyond the newest one seen, never a place that
    // already holds received data.
    (void)lastId;
    // No prediction after a trailer or once the block completed; otherwise the next slot starts at
    // the block's m_nNextExpected.
    if (lastBlock && !lastWasTrailer && lastBlock->m_bActive) {
        m_pPredicted = const_cast<Block*>(lastBlock);
        m_nPredictedNext = lastBlock->m_nNextExpected;
    } else {
        m_pPredicted = nullptr;
        m_nPredictedNext = 0;
    }
}

KvStreamAssembler::Block* KvStreamAssembler::FindBlock(uint64_t blockId) {
    for (Block& block : m_Blocks) {
        if (block.m_bActive && block.m_nBlockId == blockId) {
            return &block;
        }
    }
    return nullptr;
}

// Precondition: m_Pending is not empty, since the front receive becomes this block's request.
KvStreamAssembler::Block* KvStreamAssembler::StartBlock(uint64_t blockId, Clock::time_point now) {
    Block* slot = nullptr;
    for (Block& block : m_Blocks) {
        if (!block.m_bActive) {
            slot = &block;
            break;
        }
    }
    // No free slot: the slot with the oldest id is completed with what it has, then reused.
    if (!slot) {
        // Every slot waits for lost packets: the oldest image gives up.
        Block* oldest = nullptr;
        for (Block& block : m_Blocks) {
            if (!oldest || IsNewer(oldest->m_nBlockId, block.m_nBlockId)) {
                oldest = &block;
            }
        }
        Complete(*oldest);
        slot = oldest;
    }
    Block& block = *slot;
    block.m_bActive = true;
    ++m_nActive;
    block.m_nBlockId = blockId;
    block.m_Request = m_Pending.front();
    // The request's time limit counts from when it reached the front of the queue, not from now.
    block.m_tRequestStart = m_tFrontSince;
    m_Pending.pop_front();
    m_tFrontSince = now;  // the next receive now waits for the next image
    // Sized for the caller's buffer once; later images of the same size reuse it.
    const size_t ids = (m_nDataPerPacket ? block.m_Request.m_nSize / m_nDataPerPacket : 0) + 3;
    block.m_Received.assign(ids, 0);
    block.m_Requested.assign(ids, 0);
    block.m_bLeader = block.m_bTrailer = block.m_bOverrun = block.m_bChunks = false;
    block.m_Leader = {};
    block.m_nPayloadSize = 0;
    block.m_nDataPackets = 0;
    block.m_nNextExpected = 0;
    block.m_nPayloadReceived = 0;
    block.m_nBytes = 0;
    block.m_nRetries = 0;
    block.m_nOverflowsAtStart = m_Statistics.m_nSocketOverflows;
    block.m_tLastActivity = now;
    block.m_Info = {};
    // Ignored packets and drop status gathered while no block was active go into this image's
    // info.
    block.m_Info.m_nIgnoredPacketCount = m_nCarriedIgnored;
    block.m_Info.m_nImageStatus = m_nCarriedStatus;
    m_nCarriedIgnored = 0;
    m_nCarriedStatus = 0;
    return &block;
}

void KvStreamAssembler::HandlePacket(const Gvsp::Header& header, std::span<const uint8_t> data,
                                     bool inPlace, Clock::time_point now) {
    auto ignore = [&](Block* block) {
        ++m_Statistics.m_nIgnoredPackets;
        if (block) {
            ++block->m_Info.m_nIgnoredPacketCount;
        } else {
            ++m_nCarriedIgnored;
        }
    };
    const uint8_t format = header.m_nFormat;
    // Unknown formats and block id 0 are ignored and counted against no block.
    if ((format != Gvsp::Format::LEADER && format != Gvsp::Format::TRAILER &&
         format != Gvsp::Format::PAYLOAD) ||
        header.m_nBlockId == 0) {
        ignore(nullptr);
        return;
    }
    Block* block = FindBlock(header.m_nBlockId);
    if (!block) {
        // An image already completed, given up or dropped: late packets of
        // it are ignored. An id far behind the newest one means the camera
        // started counting again (a restarted acquisition), not a late packet.
        const uint64_t behind = m_nLastBlockId - header.m_nBlockId;
        if (m_bHaveLastBlock && !IsNewer(header.m_nBlockId, m_nLastBlockId) &&
            (m_bExtendedIds ? behind : static_cast<uint16_t>(behind)) <= RESTART_DISTANCE) {
            // m_Completed remembers recent completed ids; only their packets count as late.
            if (std::ranges::find(m_Completed, header.m_nBlockId) != m_Completed.end()) {
                ++m_Statistics.m_nLatePackets;
            }
            ignore(nullptr);
            return;
        }
        m_bHaveLastBlock = true;
        m_nLastBlockId = header.m_nBlockId;
        // A newer image has begun: the older ones ask for what they still
        // miss, or give up when they may not ask.
        for (Block& older : m_Blocks) {
            if (!older.m_bActive) {
                continue;
            }
            // Resend blocks ask once for everything missing when a newer image starts; further
            // rounds come from OnTimer.
            if (older.m_Request.m_bResend && older.m_nRetries == 0) {
                RequestAllMissing(older);
                ++older.m_nRetries;
                older.m_tLastActivity = now;
            } else if (!older.m_Request.m_bResend) {
                Complete(older);
            }
        }
        // No receive waits: the image is dropped. In continuous mode the drop is counted and its
        // status is carried to the next image started.
        if (m_Pending.empty()) {
            if (m_bContinuous) {
                ++m_Statistics.m_nDroppedImages;
                m_nCarriedStatus |= KvImageStatus::IMAGE_DROPPED;
            }
            ignore(nullptr);
            return;
        }
        block = StartBlock(header.m_nBlockId, now);
    }
    Block& b = *block;
    b.m_tLastActivity = now;
    const uint32_t id = header.m_nPacketId;
    const bool tracked = id < b.m_Received.size();
    if (header.m_nStatus == Gvcp::Status::PACKET_RESEND) {
        ++m_Statistics.m_nResentPackets;
        // Expected only if this id was requested and is still missing.
        if (tracked && b.m_Requested[id] && !b.m_Received[id]) {
            ++b.m_Info.m_nExpectedResendCount;
        } else {
            ++b.m_Info.m_nUnexpectedResendCount;
        }
    }
    // A packet already received is ignored as a duplicate, so it neither places data nor counts
    // twice.
    if (tracked && b.m_Received[id]) {
        ignore(&b);  // a duplicate
        return;
    }
    switch (format) {
        case Gvsp::Format::LEADER: {
            // A leader only counts at packet id 0.
            const auto leader = id == 0 ? Gvsp::ParseImageLeader(data) : std::nullopt;
            if (!leader) {
                ignore(&b);
                return;
            }
            b.m_bLeader = true;
            b.m_Leader = *leader;
            b.m_bChunks = (leader->m_nPayloadType & Gvsp::PAYLOAD_TYPE_CHUNK_FLAG) != 0;
            ++b.m_Info.m_nStartPacketCount;
            // Bits per pixel come from bits 16 to 23 of the pixel format. For example, 640 by 480
            // at 8 bits gives 307200 bytes; a 300000-byte buffer makes that an overrun, and the
            // payload size is clamped to the buffer.
            const uint64_t bits = (leader->m_nPixelFormat >> 16) & 0xFF;
            const uint64_t pixels = uint64_t{leader->m_nSizeX} * leader->m_nSizeY;  // < 2^64
            // A size no buffer can hold (or that would not even fit in a
            // number) is an overrun, whatever the leader claims.
            if (pixels > (uint64_t{1} << 40) || pixels * bits / 8 > b.m_Request.m_nSize) {
                b.m_bOverrun = true;
                b.m_nPayloadSize = b.m_Request.m_nSize;
            } else {
                b.m_nPayloadSize = static_cast<size_t>(pixels * bits / 8);
            }
            // Chunk data after the image has a length only the trailer tells.
            if (!b.m_bChunks) {
                // Without chunks the packet count follows from the payload size; with chunks the
                // trailer's id gives it.
                b.m_nDataPackets =
                    Gvsp::PayloadPacketCount(b.m_nPayloadSize, m_nPacketSize, m_bExtendedIds);
            }
            break;
        }
        case Gvsp::Format::TRAILER:
            if (id == 0) {
                ignore(&b);
                return;
            }
            b.m_bTrailer = true;
            if (!b.m_nDataPackets) {
                // The trailer follows the last payload packet: trailer id 11 means 10 payload
                // packets.
                b.m_nDataPackets = id - 1;
            }
            break;
        default:
            if (id == 0) {
                ignore(&b);
                return;
            }
            PlacePayload(b, id, data, inPlace);
            break;
    }
    if (tracked) {
        b.m_Received[id] = 1;
    }
    // A gap before this packet: ask for it at once (a resent packet fills an
    // old gap and makes none).
    if (id > b.m_nNextExpected && header.m_nStatus != Gvcp::Status::PACKET_RESEND) {
        RequestMissing(b, b.m_nNextExpected, id - 1);
    }
    b.m_nNextExpected = std::max(b.m_nNextExpected, id + 1);
    if (IsComplete(b)) {
        Complete(b);
    } else if (b.m_bTrailer && (!b.m_Request.m_bResend || b.m_bOverrun)) {
        Complete(b);  // nothing more will come
    }
}

void KvStreamAssembler::PlacePayload(Block& block, uint32_t packetId, std::span<const uint8_t> data,
                                     bool inPlace) {
    const size_t offset = OffsetOf(packetId);
    const size_t size = block.m_Request.m_nSize;
    // A packet starting beyond the buffer makes the image an overrun and brings nothing.
    if (offset >= size) {
        block.m_bOverrun = true;
        return;
    }
    // A packet longer than the channel's packet size brings nothing for the
    // place of the next one: only its own share is taken.
    const size_t share = std::min(data.size(), m_nDataPerPacket);
    const size_t fits = std::min(share, size - offset);
    if (fits < share) {
        block.m_bOverrun = true;
    }
    // In-place data is already in the buffer; only misplaced data is copied.
    if (!inPlace) {
        std::memcpy(block.m_Request.m_pBuffer + offset, data.data(), fits);
        ++m_Statistics.m_nMisplacedPackets;
    }
    block.m_nBytes += fits;
    // Only tracked ids count toward IsComplete, whose packet count covers tracked payload ids.
    if (packetId < block.m_Received.size()) {
        ++block.m_nPayloadReceived;
    }
}

void KvStreamAssembler::RequestMissing(Block& block, uint32_t first, uint32_t last) {
    if (!block.m_Request.m_bResend || first > last) {
        return;
    }
    const uint32_t tracked = static_cast<uint32_t>(block.m_Received.size());
    for (uint32_t id = first; id <= last && id < tracked; ++id) {
        block.m_Requested[id] = 1;
    }
    ++block.m_Info.m_nResendRequestCount;
    ++m_Statistics.m_nResendRequests;
    m_SendResend({m_nChannel, block.m_nBlockId, first, last, m_bExtendedIds});
}

void KvStreamAssembler::RequestAllMissing(Block& block) {
    // Everything up to the trailer when the image's size is known, else up
    // to the newest packet seen (the leader, once in, tells the rest).
    const uint32_t tracked = static_cast<uint32_t>(block.m_Received.size());
    // The trailer's id is m_nDataPackets + 1; the range is clamped to the last tracked id.
    uint32_t end = block.m_nDataPackets ? block.m_nDataPackets + 1 : block.m_nNextExpected;
    end = std::min(end, tracked ? tracked - 1 : 0);
    size_t ranges = 0;
    uint32_t id = 0;
    // Each run of consecutive missing ids becomes one request: with ids 0, 1 and 4 received and
    // end 6, it asks for 2 to 3 and 5 to 6.
    while (id <= end && ranges < MAX_RANGES_PER_REQUEST) {
        if (block.m_Received[id]) {
            ++id;
            continue;
        }
        const uint32_t first = id;
        while (id <= end && !block.m_Received[id]) {
            ++id;
        }
        RequestMissing(block, first, id - 1);
        ++ranges;
    }
}

// All payload packets, leader and trailer in, and no overrun.
bool KvStreamAssembler::IsComplete(const Block& block) const {
    return block.m_bLeader && block.m_bTrailer && !block.m_bOverrun &&
           block.m_nPayloadReceived >= block.m_nDataPackets;
}

// A non-zero forced result replaces the one derived from losses.
void KvStreamAssembler::Complete(Block& block, KvResult forced) {
    DriverSharedMemory info = block.m_Info;
    const uint32_t known = block.m_nDataPackets;
    const uint32_t tracked = static_cast<uint32_t>(block.m_Received.size());
    uint32_t lost = 0;
    uint32_t status = info.m_nImageStatus;
    const size_t lineBytes =
        size_t{block.m_Leader.m_nSizeX} * ((block.m_Leader.m_nPixelFormat >> 16) & 0xFF) / 8;
    if (!block.m_bOverrun) {
        // With the packet count unknown, ids up to the newest seen are checked, and the id just
        // after the newest is skipped; one lost packet is added below for the missing trailer.
        const uint32_t end = known ? known + 1 : block.m_nNextExpected;
        for (uint32_t id = 0; id <= end && id < tracked; ++id) {
            if (block.m_Received[id] || (id == end && !known)) {
                continue;
            }
            ++lost;
            // Only payload ids within the known count and a known line length can be mapped to
            // lines.
            if (id == 0 || id > known || !lineBytes) {
                continue;
            }
            // Which lines the missing bytes belong to.
            const size_t first = OffsetOf(id);
            const size_t last = std::min(first + m_nDataPerPacket, block.m_nPayloadSize);
            // The missing bytes are first to last. With 640-byte lines and 1000 bytes per packet,
            // a packet at offset 1000 covers up to 2000; the first whole line starts at 1280 and
            // ends at 1920, so a full line is missing. 1000 is not on a line boundary, so a
            // partial one is missing too.
            const size_t firstFull = (first + lineBytes - 1) / lineBytes * lineBytes;
            if (firstFull + lineBytes <= last) {
                status |= KvImageStatus::FULL_LINE_MISSING;
            }
            if (first % lineBytes || last % lineBytes) {
                status |= KvImageStatus::PARTIAL_LINE_MISSING;
            }
        }
        if (!known) {
            ++lost;  // at least the trailer, and the size is unknown
            status |= KvImageStatus::FULL_LINE_MISSING;
        }
    } else {
        status |= KvImageStatus::FRAME_OVERRUN;
    }
    if (m_Statistics.m_nSocketOverflows != block.m_nOverflowsAtStart) {
        status |= KvImageStatus::GRABBER_FIFO_OVERRUN;
    }
    info.m_nImageID = static_cast<uint32_t>(block.m_nBlockId);
    info.m_nBlockId = block.m_nBlockId;
    info.m_nImageStatus = status;
    info.m_nTimestamp = block.m_Leader.m_nTimestamp;
    info.m_nImageSize = block.m_nBytes;
    if (block.m_bChunks && block.m_nBytes > block.m_nPayloadSize) {
        // The image is what its leader names; the bytes after it are chunks.
        info.m_nImageSize = block.m_nPayloadSize;
        info.m_nChunkOffset = block.m_nPayloadSize;
        info.m_nChunkSize = static_cast<uint32_t>(block.m_nBytes - block.m_nPayloadSize);
    }
    info.m_nPixelType = block.m_Leader.m_nPixelFormat;
    info.m_nWidth = block.m_Leader.m_nSizeX;
    info.m_nHeight = block.m_Leader.m_nSizeY;
    info.m_nLostPacketCount = lost;

    KvResult result = KvCode::OK;
    const bool bad = block.m_bOverrun || lost > 0;
    if (forced) {
        result = forced;
    } else if (bad && !(block.m_Request.m_nFlags & FLAG_PASS_BAD_IMAGES)) {
        result = block.m_bOverrun ? KvCode::BUFFER_TOO_SMALL : KvCode::DATA_LOST;
    }
    ++m_Statistics.m_nImages;
    if (result != KvCode::OK || bad) {
        ++m_Statistics.m_nBadImages;
    }
    m_Statistics.m_nLostPackets += lost;
    // The loss hook does not run for cancelled images.
    if (lost > 0 && forced != KvCode::CANCELLED && m_LossHook) {
        m_LossHook();
    }

    // A ring of recent completed ids; it overwrites the oldest entry.
    m_Completed[m_nCompletedNext++ % m_Completed.size()] = block.m_nBlockId;
    const KvReceiveRequest request = block.m_Request;
    // The request is copied before Release. Info and count are written before the event, so
    // whoever the signal wakes sees them filled in.
    Release(block);
    if (request.m_pInfo) {
        *request.m_pInfo = info;
    }
    if (request.m_pCount) {
        *request.m_pCount = static_cast<uint32_t>(info.m_nImageSize);
    }
    if (request.m_pEvent) {
        request.m_pEvent->Signal(result);
    }
}

void KvStreamAssembler::Release(Block& block) {
    if (block.m_bActive) {
        block.m_bActive = false;
        --m_nActive;
    }
    // The prediction must not keep naming a slot that is no longer this image.
    if (m_pPredicted == &block) {
        m_pPredicted = nullptr;
        m_nPredictedNext = 0;
    }
}

void KvStreamAssembler::OnTimer(Clock::time_point now) {
    // Resend rounds come every quarter of the packet timeout, kept between 2 and 50 ms: 100 ms
    // gives 25 ms, 400 ms gives 50 ms.
    const auto retryInterval = std::clamp(m_tPacketTimeout / 4, std::chrono::milliseconds(2),
                                          std::chrono::milliseconds(50));
    for (Block& block : m_Blocks) {
        if (!block.m_bActive) {
            continue;
        }
        // The request's overall limit wins over any resend still possible.
        if (m_tRequestTimeout.count() > 0 && now - block.m_tRequestStart >= m_tRequestTimeout) {
            ++m_Statistics.m_nTimeouts;
            Complete(block, KvCode::TIMEOUT);
            continue;
        }
        const auto quiet = now - block.m_tLastActivity;
        if (block.m_Request.m_bResend && !block.m_bOverrun) {
            if (quiet < retryInterval) {
                continue;
            }
            if (block.m_nRetries < MAX_RETRIES) {
                RequestAllMissing(block);
                ++block.m_nRetries;
                block.m_tLastActivity = now;
                continue;
            }
            // Resend rounds used up: the image completes with its losses.
            Complete(block);
        } else if (quiet >= m_tPacketTimeout) {
            Complete(block);
        }
    }
    // No image reached the oldest waiting receive in time: it ends, and the
    // next one starts waiting.
    while (!m_Pending.empty() && FrontExpired(now)) {
        ++m_Statistics.m_nTimeouts;
        CompletePending(KvCode::TIMEOUT);
        m_tFrontSince = now;
    }
}

KvStreamAssembler::Clock::time_point KvStreamAssembler::FrontDeadline() const {
    auto deadline = Clock::time_point::max();
    if (m_Pending.empty()) {
        return deadline;
    }
    // The earlier of the first-packet and request limits applies; a zero limit is off, and with
    // neither the deadline is never.
    for (const auto limit : {m_tFirstPacketTimeout, m_tRequestTimeout}) {
        if (limit.count() > 0) {
            deadline = std::min(deadline, m_tFrontSince + limit);
        }
    }
    return deadline;
}

bool KvStreamAssembler::FrontExpired(Clock::time_point now) const {
    return now >= FrontDeadline();
}

KvStreamAssembler::Clock::time_point KvStreamAssembler::NextDeadline() const {
    auto next = Clock::time_point::max();
    // This matches OnTimer's interval, so the deadline falls when OnTimer next has work to do.
    const auto retryInterval = std::clamp(m_tPacketTimeout / 4, std::chrono::milliseconds(2),
                                          std::chrono::milliseconds(50));
    for (const Block& block : m_Blocks) {
        if (block.m_bActive) {
            const auto wait =
                block.m_Request.m_bResend && !block.m_bOverrun ? retryInterval : m_tPacketTimeout;
            next = std::min(next, block.m_tLastActivity + wait);
            if (m_tRequestTimeout.count() > 0) {
                next = std::min(next, block.m_tRequestStart + m_tRequestTimeout);
            }
        }
    }
    return std::min(next, FrontDeadline());
}

void KvStreamAssembler::AddSocketOverflows(uint32_t count) {
    m_Statistics.m_nSocketOverflows += count;
}

// A datagram from elsewhere may already have written into a predicted slot of the caller's buffer;
// those bytes are zeroed. It counts as ignored for the predicted image, or is carried to the next
// one.
void KvStreamAssembler::OnForeign(const Datagram& datagram) {
    const size_t data = datagram.m_nSize > HeaderSize() ? datagram.m_nSize - HeaderSize() : 0;
    if (const size_t written = std::min(data, datagram.m_Slot.size()); written > 0) {
        std::memset(datagram.m_Slot.data(), 0, written);
    }
    ++m_Statistics.m_nForeignPackets;
    if (m_pPredicted) {
        ++m_pPredicted->m_Info.m_nIgnoredPacketCount;
    } else {
        ++m_nCarriedIgnored;
    }
}

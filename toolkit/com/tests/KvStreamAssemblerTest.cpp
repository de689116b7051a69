// The assembler fed the way the channel feeds it: each datagram scattered by
// "the kernel" into the predicted slot and the spill area, in batches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>

#include "KvByteOrder.h"
#include "KvStreamAssembler.h"

namespace {

constexpr uint32_t PACKET_SIZE = 28 + 8 + 16;  // 16 data bytes a packet
constexpr uint32_t DATA = 16;
constexpr uint32_t WIDTH = 16, HEIGHT = 10;  // Mono8: ten payload packets

using Bytes = std::vector<uint8_t>;

uint8_t Pixel(uint64_t block, size_t offset) {
    return static_cast<uint8_t>(offset * 7 + block * 31);
}

// With extended ids the packets carry 12 header bytes more.
Bytes Leader(uint64_t block, bool extended = false, uint16_t payloadType = 1) {
    Gvsp::ImageLeader leader;
    leader.m_nPayloadType = payloadType;
    leader.m_nPixelFormat = 0x01080001;
    leader.m_nSizeX = WIDTH;
    leader.m_nSizeY = HEIGHT;
    leader.m_nTimestamp = block * 1000u;
    Bytes packet(Gvsp::HeaderSize(extended) + 36);
    Gvsp::EncodeImageLeader(packet, 0, block, leader, extended);
    return packet;
}
Bytes Payload(uint64_t block, uint32_t id, uint16_t status = 0, bool extended = false) {
    const size_t header = Gvsp::HeaderSize(extended);
    Bytes packet(header + DATA);
    Gvsp::EncodePayloadHeader(packet, status, block, id, extended);
    for (uint32_t i = 0; i < DATA; ++i) {
        packet[header + i] = Pixel(block, (id - 1) * DATA + i);
    }
    return packet;
}
Bytes Trailer(uint64_t block, bool extended = false, uint32_t id = HEIGHT + 1) {
    Bytes packet(Gvsp::HeaderSize(extended) + 8);
    Gvsp::EncodeTrailer(packet, 0, block, id, {Gvsp::PAYLOAD_TYPE_IMAGE, HEIGHT}, extended);
    return packet;
}
std::vector<Bytes> Frame(uint64_t block, bool extended = false) {
    std::vector<Bytes> packets{Leader(block, extended)};
    for (uint32_t id = 1; id <= HEIGHT; ++id) {
        packets.push_back(Payload(block, id, 0, extended));
    }
    packets.push_back(Trailer(block, extended));
    return packets;
}

class Assembler : public ::testing::Test {
protected:
    Assembler()
        : m_Assembler(0, [this](const Gvcp::PacketResendRequest& r) { m_Requests.push_back(r); }) {
        m_Assembler.SetPacketSize(PACKET_SIZE);
    }

    // What the kernel does with one batch: the header to its own place, the
    // data first into the predicted slot, the rest into the spill area. The
    // datagrams whose index is in foreign came from another sender: the
    // channel hands them over as such before the rest.
    void Deliver(const std::vector<Bytes>& batch, const std::vector<size_t>& foreign = {},
                 KvStreamAssembler::Clock::time_point now = KvStreamAssembler::Clock::now()) {
        std::vector<KvStreamAssembler::Datagram> datagrams(batch.size());
        const size_t headerSize = m_Assembler.HeaderSize();
        m_Headers.assign(batch.size() * headerSize, 0);
        m_Spill.assign(batch.size(), Bytes(256, 0xEE));  // more than any packet here
        for (size_t i = 0; i < batch.size(); ++i) {
            const Bytes& packet = batch[i];
            const std::span<uint8_t> slot = m_Assembler.PredictSlot(i);
            const size_t header = std::min(headerSize, packet.size());
            std::copy_n(packet.begin(), header, m_Headers.begin() + headerSize * i);
            const size_t data = packet.size() - header;
            const size_t inSlot = std::min(data, slot.size());
            std::copy_n(packet.begin() + header, inSlot, slot.begin());
            std::copy_n(packet.begin() + header + inSlot, data - inSlot, m_Spill[i].begin());
            datagrams[i] = {&m_Headers[i * headerSize], packet.size(), slot, m_Spill[i]};
        }
        for (size_t i : foreign) {
            m_Assembler.OnForeign(datagrams[i]);
        }
        std::erase_if(datagrams, [&](const KvStreamAssembler::Datagram& d) {
            return std::ranges::count(foreign, static_cast<size_t>(&d - datagrams.data())) > 0;
        });
        m_Assembler.OnBatch(datagrams, now);
    }

    struct Receive {
        Bytes m_Buffer = Bytes(WIDTH * HEIGHT, 0);
        KvResultEvent m_Event{true, false};
        DriverSharedMemory m_Info;
    };
    void Arm(Receive& r, uint32_t flags = 0, bool resend = true,
             KvStreamAssembler::Clock::time_point now = KvStreamAssembler::Clock::now()) {
        KvReceiveRequest request;
        request.m_pBuffer = r.m_Buffer.data();
        request.m_nSize = r.m_Buffer.size();
        request.m_pEvent = &r.m_Event;
        request.m_pInfo = &r.m_Info;
        request.m_nFlags = flags;
        request.m_bResend = resend;
        ASSERT_EQ(m_Assembler.Arm(request, now), KvCode::OK);
    }
    static bool Intact(const Receive& r, uint64_t block) {
        for (size_t i = 0; i < r.m_Buffer.size(); ++i) {
            if (r.m_Buffer[i] != Pixel(block, i)) {
                return false;
            }
        }
        return true;
    }

    KvStreamAssembler m_Assembler;
    std::vector<Gvcp::PacketResendRequest> m_Requests;
    Bytes m_Headers;
    std::vector<Bytes> m_Spill;
};

}  // namespace

TEST_F(Assembler, ReorderedAndDuplicatedPacketsLandWhereTheyBelong) {
    // Several orders, each split into batches that mispredict in every way:
    // a packet landing in another one's predicted slot before that one was moved.
    const std::vector<std::vector<int>> orders = {
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
        {0, 2, 1, 3, 5, 4, 7, 6, 9, 8, 10, 11},
        {0, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 11},
        {3, 1, 0, 2, 2, 6, 4, 5, 11, 7, 9, 8, 10, 1},
    };
    uint16_t block = 1;
    for (const auto& order : orders) {
        SCOPED_TRACE(block);
        Receive r;
        Arm(r);
        const std::vector<Bytes> frame = Frame(block);
        std::vector<Bytes> sequence;
        for (int index : order) {
            sequence.push_back(frame[index]);
        }
        for (size_t start = 0; start < sequence.size(); start += 5) {
            Deliver({sequence.begin() + start,
                     sequence.begin() + std::min(start + 5, sequence.size())});
        }
        ASSERT_TRUE(r.m_Event.IsSignaled());
        EXPECT_EQ(r.m_Event.GetResult(), KvCode::OK);
        EXPECT_TRUE(Intact(r, block));
        EXPECT_EQ(r.m_Info.m_nImageID, block);
        EXPECT_EQ(r.m_Info.m_nLostPacketCount, 0u);
        ++block;
    }
    EXPECT_GT(m_Assembler.Statistics().m_nMisplacedPackets, 0u);
    EXPECT_GT(m_Assembler.Statistics().m_nIgnoredPackets, 0u) << "the duplicates";
}

// A payload packet longer than the channel's packet size carries nothing of
// its neighbour's: its place is its share of the image, and the bytes counted
// as received never exceed the image.
TEST_F(Assembler, APacketLongerThanItsShareFillsOnlyItsOwnPlace) {
    Receive r;
    Arm(r);
    std::vector<Bytes> frame = Frame(1);
    Bytes longFirst = frame[1];
    longFirst.insert(longFirst.end(), DATA, 0xAA);
    Deliver({frame[0], frame[2], frame[3]});
    Deliver({longFirst});
    Deliver(std::vector<Bytes>(frame.begin() + 4, frame.end()));
    ASSERT_TRUE(r.m_Event.IsSignaled());
    EXPECT_TRUE(Intact(r, 1));
    EXPECT_EQ(r.m_Info.m_nImageSize, WIDTH * HEIGHT);
}

TEST_F(Assembler, AGapIsAskedForAndTheResentPacketCompletesTheImage) {
    Receive r;
    Arm(r);
    std::vector<Bytes> frame = Frame(7);
    const Bytes lost = frame[4];
    frame.erase(frame.begin() + 4);
    Deliver(frame);
    EXPECT_FALSE(r.m_Event.IsSignaled());
    ASSERT_EQ(m_Requests.size(), 1u);
    EXPECT_EQ(m_Requests[0], (Gvcp::PacketResendRequest{0, 7, 4, 4}));
    Deliver({Payload(7, 4, Gvcp::Status::PACKET_RESEND)});
    ASSERT_TRUE(r.m_Event.IsSignaled());
    EXPECT_EQ(r.m_Event.GetResult(), KvCode::OK);
    EXPECT_TRUE(Intact(r, 7));
    EXPECT_EQ(r.m_Info.m_nExpectedResendCount, 1u);
    EXPECT_EQ(r.m_Info.m_nResendRequestCount, 1u);
}

TEST_F(Assembler, ARestartedCameraIsFollowedAndLatePacketsOfOldImagesIgnored) {
    Receive first, second, third;
    Arm(first);
    Deliver(Frame(500));
    ASSERT_EQ(first.m_Event.GetResult(), KvCode::OK);
    // A late duplicate of the completed image takes no receive.
    Arm(second);
    Deliver({Payload(500, 3)});
    EXPECT_FALSE(second.m_Event.IsSignaled());
    // The camera starts again from block 1.
    Deliver(Frame(1));
    ASSERT_TRUE(second.m_Event.IsSignaled());
    EXPECT_EQ(second.m_Info.m_nImageID, 1u);
    EXPECT_TRUE(Intact(second, 1));
    // Flush drops what was half received; the receive waits for the next image.
    Arm(third);
    std::vector<Bytes> half = Frame(2);
    half.resize(5);
    Deliver(half);
    m_Assembler.Flush();
    Deliver(Frame(3));
    ASSERT_TRUE(third.m_Event.IsSignaled());
    EXPECT_EQ(third.m_Info.m_nImageID, 3u);
    EXPECT_TRUE(Intact(third, 3));
}

// A sender that pauses mid-image for longer than the packet time-out: the
// image is asked for again, then given up as bad, and what comes after is
// counted as late, so the statistics tell a pause of the sender from packets
// the receiver lost (nothing overflowed either way).
TEST_F(Assembler, PacketsOfAnImageGivenUpCountAsLate) {
    using namespace std::chrono_literals;
    m_Assembler.SetPacketTimeout(100ms);
    const auto start = KvStreamAssembler::Clock::now();
    Receive r, next;
    Arm(r, 0, true, start);
    Arm(next, 0, true, start);
    std::vector<Bytes> frame = Frame(9);
    const std::vector<Bytes> tail(frame.begin() + 5, frame.end());  // payload 5 on, trailer
    frame.resize(5);
    Deliver(frame, {}, start);
    for (auto now = start + 30ms; !r.m_Event.IsSignaled() && now < start + 1s; now += 30ms) {
        m_Assembler.OnTimer(now);
    }
    ASSERT_TRUE(r.m_Event.IsSignaled());
    EXPECT_EQ(r.m_Event.GetResult(), KvCode::DATA_LOST);
    EXPECT_EQ(m_Requests.size(), 3u) << "asked three times before giving up";
    EXPECT_EQ(r.m_Info.m_nLostPacketCount, 7u);
    Deliver(tail, {}, start + 1s);
    EXPECT_FALSE(next.m_Event.IsSignaled()) << "the rest of a given-up image takes no receive";
    const KvStreamStatistics& statistics = m_Assembler.Statistics();
    EXPECT_EQ(statistics.m_nLostPackets, 7u);
    EXPECT_EQ(statistics.m_nLatePackets, 7u);
    EXPECT_EQ(statistics.m_nSocketOverflows, 0u);
    Deliver(Frame(10), {}, start + 1s);
    ASSERT_TRUE(next.m_Event.IsSignaled());
    EXPECT_EQ(next.m_Event.GetResult(), KvCode::OK);
    m_Assembler.SetContinuous(true);
    Deliver(Frame(11), {}, start + 1s);  // no receive waits for it
    EXPECT_EQ(m_Assembler.Statistics().m_nDroppedImages, 1u);
    EXPECT_EQ(m_Assembler.Statistics().m_nLatePackets, 7u)
        << "neither a new image nor one no receive took is late";
}

// Whatever the network delivers, the assembler stays inside the caller's
// buffers (the sanitizers watch) and every receive still completes.
TEST_F(Assembler, HostileDatagramsNeverEscapeTheBuffers) {
    std::vector<Receive> receives(6);
    for (Receive& r : receives) {
        Arm(r, KvStreamAssembler::FLAG_PASS_BAD_IMAGES);
    }
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    for (int round = 0; round < 400; ++round) {
        std::vector<Bytes> batch;
        for (int i = 0; i < 8; ++i) {
            Bytes packet(next() % 120);
            for (uint8_t& b : packet) {
                b = static_cast<uint8_t>(next());
            }
            if (packet.size() >= 8) {
                // Mostly plausible headers: few blocks, small and huge packet ids.
                packet[0] = next() % 4 == 0 ? 0x01 : 0;
                packet[2] = 0;
                packet[3] = static_cast<uint8_t>(1 + next() % 3);
                packet[4] = static_cast<uint8_t>(1 + next() % 3);
                if (next() % 2) {
                    packet[5] = packet[6] = 0;
                    packet[7] = static_cast<uint8_t>(next() % 14);
                }
            }
            batch.push_back(std::move(packet));
        }
        Deliver(batch);
        m_Assembler.OnTimer(KvStreamAssembler::Clock::now() + std::chrono::seconds(round));
    }
    m_Assembler.Abort();
    for (Receive& r : receives) {
        EXPECT_TRUE(r.m_Event.IsSignaled());
    }
}

TEST_F(Assembler, ANewRunTakesBlocksNumberedFromOneAgainEvenCloseBehindTheLast) {
    Receive first, second;
    Arm(first);
    Deliver(Frame(5));
    ASSERT_EQ(first.m_Event.GetResult(), KvCode::OK);
    // Without word of a new run, block 2 after block 5 reads as a late packet.
    Arm(second);
    Deliver(Frame(2));
    EXPECT_FALSE(second.m_Event.IsSignaled());
    m_Assembler.NewRun();
    Deliver(Frame(1));
    ASSERT_TRUE(second.m_Event.IsSignaled());
    EXPECT_EQ(second.m_Info.m_nImageID, 1u);
    EXPECT_TRUE(Intact(second, 1));
    EXPECT_EQ(m_Assembler.Statistics().m_nRuns, 1u);
}

// A datagram from another sender lands where the next packet was predicted
// before anyone can tell who sent it. Nothing of it may stay there: not when
// the real packet comes and is moved over it, and not when the real packet
// never comes and the image is passed with the gap.
TEST_F(Assembler, AForeignDatagramLeavesNoByteInTheImage) {
    Bytes forged = Payload(3, 5);
    std::fill(forged.begin() + 8, forged.end(), 0xAB);
    const std::vector<Bytes> frame = Frame(3);
    const auto head = [&](size_t n) {
        return std::vector<Bytes>(frame.begin(), frame.begin() + n);
    };
    const auto from = [&](size_t n) { return std::vector<Bytes>(frame.begin() + n, frame.end()); };

    // Packet 5 was predicted at index 0; it comes at index 1 and is moved there.
    Receive whole;
    Arm(whole);
    Deliver(head(5));
    std::vector<Bytes> rest = from(5);
    rest.insert(rest.begin(), forged);
    Deliver(rest, {0});
    ASSERT_TRUE(whole.m_Event.IsSignaled());
    EXPECT_EQ(whole.m_Event.GetResult(), KvCode::OK);
    EXPECT_TRUE(Intact(whole, 3));

    // Packet 5 is lost for good; the image is passed with its gap empty.
    Receive gap;
    Arm(gap, KvStreamAssembler::FLAG_PASS_BAD_IMAGES, false);
    const std::vector<Bytes> next = Frame(4);
    Deliver(std::vector<Bytes>(next.begin(), next.begin() + 5));
    std::vector<Bytes> after(next.begin() + 6, next.end());
    Bytes forgedNext = forged;
    Gvsp::EncodePayloadHeader(forgedNext, 0, 4, 5);
    after.insert(after.begin(), forgedNext);
    Deliver(after, {0});
    ASSERT_TRUE(gap.m_Event.IsSignaled());
    EXPECT_EQ(gap.m_Event.GetResult(), KvCode::OK);
    EXPECT_EQ(gap.m_Info.m_nLostPacketCount, 1u);
    for (size_t i = 0; i < gap.m_Buffer.size(); ++i) {
        const bool inGap = i >= 4 * DATA && i < 5 * DATA;
        ASSERT_EQ(gap.m_Buffer[i], inGap ? 0 : Pixel(4, i)) << "offset " << i;
    }

    EXPECT_EQ(m_Assembler.Statistics().m_nForeignPackets, 2u);
    EXPECT_EQ(m_Assembler.Statistics().m_nPackets, 12u + 11u) << "foreign ones are no packets";
    EXPECT_EQ(whole.m_Info.m_nIgnoredPacketCount + gap.m_Info.m_nIgnoredPacketCount, 2u)
        << "ignored by the images they came among";
}

// A receive waits only so long for its image, counted from when it is the
// next to take one: receives armed ahead of a running camera do not age
// while the images before theirs arrive, and the packets of an image that
// came too late never reach the next receive.
TEST_F(Assembler, AnImageThatDoesNotComeInTimeEndsItsReceiveWithATimeout) {
    using namespace std::chrono_literals;
    const auto t0 = KvStreamAssembler::Clock::now();
    const auto done = [](const Receive& r) { return r.m_Event.IsSignaled(); };

    // No first packet: only the oldest receive ages; the next starts when it ends.
    m_Assembler.SetImageTimeouts(100ms, 0ms);
    Receive first, second;
    Arm(first, 0, true, t0);
    Arm(second, 0, true, t0);
    m_Assembler.OnTimer(t0 + 99ms);
    EXPECT_FALSE(done(first));
    m_Assembler.OnTimer(t0 + 100ms);
    ASSERT_TRUE(done(first));
    EXPECT_EQ(first.m_Event.GetResult(), KvCode::TIMEOUT);
    m_Assembler.OnTimer(t0 + 199ms);
    EXPECT_FALSE(done(second)) << "its wait began when the first one ended";
    // An image that starts in time is no longer held to the first packet.
    std::vector<Bytes> frame = Frame(1);
    Deliver({frame[0], frame[1]}, {}, t0 + 150ms);
    m_Assembler.OnTimer(t0 + 260ms);
    EXPECT_FALSE(done(second));
    Deliver(std::vector<Bytes>(frame.begin() + 2, frame.end()), {}, t0 + 270ms);
    ASSERT_TRUE(done(second));
    EXPECT_EQ(second.m_Event.GetResult(), KvCode::OK);
    EXPECT_TRUE(Intact(second, 1));

    // The whole image within the request time-out, however steadily its
    // packets come; its late packets are ignored, not a new image.
    m_Assembler.SetImageTimeouts(0ms, 300ms);
    const auto t1 = t0 + 1s;
    Receive slow, next;
    Arm(slow, 0, false, t1);
    frame = Frame(2);
    for (uint32_t i = 0; i < 5; ++i) {
        Deliver({frame[i]}, {}, t1 + std::chrono::milliseconds(60 * i));
        m_Assembler.OnTimer(t1 + std::chrono::milliseconds(60 * i + 1));
    }
    EXPECT_FALSE(done(slow));
    m_Assembler.OnTimer(t1 + 300ms);
    ASSERT_TRUE(done(slow));
    EXPECT_EQ(slow.m_Event.GetResult(), KvCode::TIMEOUT);
    Arm(next, 0, false, t1 + 305ms);
    Deliver(std::vector<Bytes>(frame.begin() + 5, frame.end()), {}, t1 + 310ms);
    EXPECT_FALSE(done(next)) << "the rest of the late image takes no receive";
    Deliver(Frame(3), {}, t1 + 320ms);
    ASSERT_TRUE(done(next));
    EXPECT_EQ(next.m_Info.m_nImageID, 3u);
    EXPECT_EQ(m_Assembler.Statistics().m_nTimeouts, 2u);
}

// With extended ids the images past 65535 keep their own numbers (the short
// form would wrap to 1), a gap is asked for in the extended resend form, and
// a packet in the short form is ignored.
TEST_F(Assembler, ExtendedIdsCountOnPast65535) {
    m_Assembler.SetExtendedIds(true);
    m_Assembler.SetPacketSize(PACKET_SIZE + 12);  // still 16 data bytes a packet
    Receive receives[3];
    for (Receive& r : receives) {
        Arm(r);
    }
    Deliver(Frame(65535, true));
    std::vector<Bytes> frame = Frame(65536, true);
    frame.erase(frame.begin() + 4);
    frame.push_back(Payload(65537, 4));  // the short form: not this channel's
    Deliver(frame);
    ASSERT_EQ(m_Requests.size(), 1u);
    EXPECT_EQ(m_Requests[0], (Gvcp::PacketResendRequest{0, 65536, 4, 4, true}));
    Deliver({Payload(65536, 4, Gvcp::Status::PACKET_RESEND, true)});
    Deliver(Frame(0x100000000ull + 2, true));
    for (int i = 0; i < 3; ++i) {
        const uint64_t block = i < 2 ? 65535u + i : 0x100000000ull + 2;
        SCOPED_TRACE(block);
        ASSERT_EQ(receives[i].m_Event.GetResult(), KvCode::OK);
        EXPECT_TRUE(Intact(receives[i], block));
        EXPECT_EQ(receives[i].m_Info.m_nBlockId, block);
        EXPECT_EQ(receives[i].m_Info.m_nImageID, static_cast<uint32_t>(block));
        EXPECT_EQ(receives[i].m_Info.m_nTimestamp, block * 1000);
    }
    EXPECT_EQ(receives[1].m_Info.m_nIgnoredPacketCount + receives[2].m_Info.m_nIgnoredPacketCount,
              1u);
}

// An image with chunks: the payload is the image, then chunk data of a length
// only the trailer tells. The image is delivered as the image; the chunks
// stay after it in the buffer, where the record says.
TEST_F(Assembler, ChunkDataAfterTheImageIsKeptApartFromIt) {
    const uint64_t block = 9;
    Bytes chunks = {1, 2, 3, 4, 5, 6, 7, 8,  0x4B, 0x56, 0, 1, 0, 0, 0, 8,
                    0, 0, 0, 0, 0, 0, 0, 42, 0x4B, 0x56, 0, 2, 0, 0, 0, 8};
    std::vector<Bytes> packets{Leader(block, false, 0x4001)};
    for (uint32_t id = 1; id <= HEIGHT; ++id) {
        packets.push_back(Payload(block, id));
    }
    for (uint32_t id = HEIGHT + 1; id <= HEIGHT + 2; ++id) {
        Bytes packet(8 + DATA);
        Gvsp::EncodePayloadHeader(packet, 0, block, id);
        std::copy_n(chunks.begin() + (id - HEIGHT - 1) * DATA, DATA, packet.begin() + 8);
        packets.push_back(packet);
    }
    packets.push_back(Trailer(block, false, HEIGHT + 3));
    std::swap(packets[11], packets[12]);  // the last packet first: nothing is known early

    Receive r;
    r.m_Buffer.resize(WIDTH * HEIGHT + chunks.size());
    Arm(r);
    Deliver(packets);
    ASSERT_EQ(r.m_Event.GetResult(), KvCode::OK);
    EXPECT_EQ(r.m_Info.m_nImageSize, WIDTH * HEIGHT);
    EXPECT_EQ(r.m_Info.m_nChunkOffset, WIDTH * HEIGHT);
    ASSERT_EQ(r.m_Info.m_nChunkSize, chunks.size());
    EXPECT_EQ(r.m_Info.m_nLostPacketCount, 0u);
    for (size_t i = 0; i < WIDTH * HEIGHT; ++i) {
        ASSERT_EQ(r.m_Buffer[i], Pixel(block, i)) << i;
    }
    const auto found = Gvsp::ParseChunks(std::span(r.m_Buffer).subspan(r.m_Info.m_nChunkOffset));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].m_nId, 0x4B560002u);
    EXPECT_EQ(found[0].m_Data[7], 42);
    EXPECT_EQ(found[1].m_nId, 0x4B560001u);
    EXPECT_EQ(found[1].m_Data[0], 1);

    // Without the room for the chunks the image overruns its buffer.
    Receive small;
    Arm(small);
    for (Bytes& packet : packets) {
        KvBigEndian::Put16(&packet[2], 10);
    }
    Deliver(packets);
    EXPECT_EQ(small.m_Event.GetResult(), KvCode::BUFFER_TOO_SMALL);
}

// The assembler fed the way the channel feeds it: each datagram scattered by
// "the kernel" into the predicted slot and the spill area, in batches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>

#include "KvStreamAssembler.h"

namespace {

constexpr uint32_t PACKET_SIZE = 28 + 8 + 16;  // 16 data bytes a packet
constexpr uint32_t DATA = 16;
constexpr uint32_t WIDTH = 16, HEIGHT = 10;  // Mono8: ten payload packets

using Bytes = std::vector<uint8_t>;

uint8_t Pixel(uint16_t block, size_t offset) {
    return static_cast<uint8_t>(offset * 7 + block * 31);
}

Bytes Leader(uint16_t block) {
    Gvsp::ImageLeader leader;
    leader.m_nPixelFormat = 0x01080001;
    leader.m_nSizeX = WIDTH;
    leader.m_nSizeY = HEIGHT;
    leader.m_nTimestamp = block * 1000u;
    Bytes packet(44);
    Gvsp::EncodeImageLeader(packet, 0, block, leader);
    return packet;
}
Bytes Payload(uint16_t block, uint32_t id, uint16_t status = 0) {
    Bytes packet(8 + DATA);
    Gvsp::EncodePayloadHeader(packet, status, block, id);
    for (uint32_t i = 0; i < DATA; ++i) {
        packet[8 + i] = Pixel(block, (id - 1) * DATA + i);
    }
    return packet;
}
Bytes Trailer(uint16_t block) {
    Bytes packet(16);
    Gvsp::EncodeTrailer(packet, 0, block, HEIGHT + 1, {Gvsp::PAYLOAD_TYPE_IMAGE, HEIGHT});
    return packet;
}
std::vector<Bytes> Frame(uint16_t block) {
    std::vector<Bytes> packets{Leader(block)};
    for (uint32_t id = 1; id <= HEIGHT; ++id) {
        packets.push_back(Payload(block, id));
    }
    packets.push_back(Trailer(block));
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
    void Deliver(const std::vector<Bytes>& batch, const std::vector<size_t>& foreign = {}) {
        std::vector<KvStreamAssembler::Datagram> datagrams(batch.size());
        m_Headers.assign(batch.size() * 8, 0);
        m_Spill.assign(batch.size(), Bytes(256, 0xEE));  // more than any packet here
        for (size_t i = 0; i < batch.size(); ++i) {
            const Bytes& packet = batch[i];
            const std::span<uint8_t> slot = m_Assembler.PredictSlot(i);
            const size_t header = std::min<size_t>(8, packet.size());
            std::copy_n(packet.begin(), header, m_Headers.begin() + 8 * i);
            const size_t data = packet.size() - header;
            const size_t inSlot = std::min(data, slot.size());
            std::copy_n(packet.begin() + header, inSlot, slot.begin());
            std::copy_n(packet.begin() + header + inSlot, data - inSlot, m_Spill[i].begin());
            datagrams[i] = {&m_Headers[i * 8], packet.size(), slot, m_Spill[i]};
        }
        for (size_t i : foreign) {
            m_Assembler.OnForeign(datagrams[i]);
        }
        std::erase_if(datagrams, [&](const KvStreamAssembler::Datagram& d) {
            return std::ranges::count(foreign, static_cast<size_t>(&d - datagrams.data())) > 0;
        });
        m_Assembler.OnBatch(datagrams, KvStreamAssembler::Clock::now());
    }

    struct Receive {
        Bytes m_Buffer = Bytes(WIDTH * HEIGHT, 0);
        KvResultEvent m_Event{true, false};
        DriverSharedMemory m_Info;
    };
    void Arm(Receive& r, uint32_t flags = 0, bool resend = true) {
        KvReceiveRequest request;
        request.m_pBuffer = r.m_Buffer.data();
        request.m_nSize = r.m_Buffer.size();
        request.m_pEvent = &r.m_Event;
        request.m_pInfo = &r.m_Info;
        request.m_nFlags = flags;
        request.m_bResend = resend;
        ASSERT_EQ(m_Assembler.Arm(request), KvCode::OK);
    }
    static bool Intact(const Receive& r, uint16_t block) {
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

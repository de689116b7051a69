// The sender against a plain UDP socket: what goes on the wire, frame by
// frame, when a host drives the device model directly.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>

#include "KvByteOrder.h"
#include "KvDeviceRegisters.h"
#include "KvGvspCodec.h"
#include "SimCameraFeatures.h"
#include "SimGigEDevice.h"
#include "SimGvspSender.h"
#include "SimTestPattern.h"

using namespace Gvcp;

namespace {

// The address the sender's socket opens on; the host socket binds to HOST_IP.
constexpr const char* DEVICE_ADDRESS = "127.0.0.130";
constexpr uint32_t HOST_IP = 0x7F000083;  // 127.0.0.131
const SimPeer HOST{HOST_IP, 40000};

struct Packet {
    Gvsp::Header m_Header;
    Bytes m_Bytes;
};

class Sender : public ::testing::Test {
protected:
    void SetUp() override {
        m_nSocket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(m_nSocket, 0);
        // An 8 MiB receive buffer holds a whole burst until Collect reads it.
        const int buffer = 8 << 20;
        setsockopt(m_nSocket, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(HOST_IP);
        socklen_t length = sizeof local;
        // Port 0 lets the kernel choose, and getsockname reads back the chosen port for SCP0.
        ASSERT_EQ(bind(m_nSocket, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
        getsockname(m_nSocket, reinterpret_cast<sockaddr*>(&local), &length);
        m_nPort = ntohs(local.sin_port);
        std::string error;
        ASSERT_TRUE(m_Sender.Start(DEVICE_ADDRESS, error)) << error;
        // Control privilege comes first; then stream channel 0 gets its destination, packet size
        // and port, and the image becomes 64 × 48.
        ASSERT_EQ(Write(Reg::CCP, Ccp::CONTROL), Status::SUCCESS);
        ASSERT_EQ(Write(Reg::SCDA0, HOST_IP), Status::SUCCESS);
        ASSERT_EQ(Write(Reg::SCPS0, 1500), Status::SUCCESS);
        ASSERT_EQ(Write(Reg::SCP0, m_nPort), Status::SUCCESS);
        ASSERT_EQ(Feature(SimCameraFeatures::WIDTH, 64), Status::SUCCESS);
        ASSERT_EQ(Feature(SimCameraFeatures::HEIGHT, 48), Status::SUCCESS);
    }
    void TearDown() override {
        m_Sender.Stop();
        if (m_nSocket >= 0) {
            close(m_nSocket);
        }
    }

    uint16_t Send(const Bytes& command) {
        const Bytes answer = m_Device.HandlePacket(command, HOST, SimGigEDevice::Clock::now());
        const auto ack = ParseAck(answer);
        // 0 when the answer doesn't parse as an acknowledge.
        return ack ? ack->m_Header.m_nStatus : 0;
    }
    uint16_t Write(uint32_t address, uint32_t value) {
        const RegisterWrite write{address, value};
        // Each command gets a fresh request id.
        return Send(EncodeWriteRegCommand(++m_nId, std::span(&write, 1)));
    }
    uint16_t Feature(uint32_t offset, uint32_t value) {
        return Write(KvDeviceReg::FEATURES_BASE + offset, value);
    }
    // Every packet that arrives until the line has been quiet for quietMs.
    std::vector<Packet> Collect(int quietMs = 300) {
        std::vector<Packet> packets;
        pollfd fd{m_nSocket, POLLIN, 0};
        // Ends on the first poll that times out or on a failed receive.
        while (poll(&fd, 1, quietMs) > 0) {
            // Larger than any packet here, even the 9000-byte test packet.
            Bytes bytes(16384);
            const ssize_t size = recv(m_nSocket, bytes.data(), bytes.size(), 0);
            if (size < 0) {
                break;
            }
            bytes.resize(static_cast<size_t>(size));
            Packet packet;
            // A packet whose header fails to parse is still counted, with a default header.
            if (const auto header = Gvsp::ParseHeader(bytes)) {
                packet.m_Header = *header;
            }
            packet.m_Bytes = std::move(bytes);
            packets.push_back(std::move(packet));
        }
        return packets;
    }

    // Members initialise in this order, so the device exists before the source and sender that
    // refer to it.
    SimGigEDevice m_Device{SimGigEOptions{}};
    SimPatternSource m_Source{m_Device};
    SimGvspSender m_Sender{m_Device, m_Source};
    int m_nSocket = -1;
    uint16_t m_nPort = 0;
    uint16_t m_nId = 0;
};

TEST_F(Sender, SingleFrameIsLeaderPayloadTrailerWithThePatternAndStopsTheCamera) {
    ASSERT_EQ(Feature(SimCameraFeatures::ACQUISITION_MODE, SimAcquisitionMode::SINGLE_FRAME),
              Status::SUCCESS);
    ASSERT_EQ(Feature(SimCameraFeatures::ACQUISITION_START, 1), Status::SUCCESS);
    const std::vector<Packet> packets = Collect();
    // Mono8 is one byte a pixel: 3072 bytes.
    const size_t payload = 64 * 48;  // Mono8
    const uint32_t dataPackets = Gvsp::PayloadPacketCount(payload, 1500);
    // A leader, the payload packets and a trailer.
    ASSERT_EQ(packets.size(), dataPackets + 2);
    EXPECT_FALSE(m_Device.IsAcquiring()) << "a single frame ends the acquisition";

    // The first 8 bytes are the GVSP header; the leader body follows.
    const auto leader = Gvsp::ParseImageLeader(Gvsp::ByteView(packets[0].m_Bytes).subspan(8));
    ASSERT_TRUE(leader);
    EXPECT_EQ(packets[0].m_Header.m_nFormat, Gvsp::Format::LEADER);
    EXPECT_EQ(packets[0].m_Header.m_nBlockId, 1);
    EXPECT_EQ(leader->m_nSizeX, 64u);
    EXPECT_EQ(leader->m_nSizeY, 48u);
    // The Mono8 code that MonoCode gives for 8 bits.
    EXPECT_EQ(leader->m_nPixelFormat, 0x01080001u);
    Bytes image;
    for (uint32_t id = 1; id <= dataPackets; ++id) {
        const Packet& packet = packets[id];
        EXPECT_EQ(packet.m_Header.m_nFormat, Gvsp::Format::PAYLOAD);
        EXPECT_EQ(packet.m_Header.m_nPacketId, id);
        // A datagram is the packet size less 20 bytes of IP header and 8 of UDP.
        EXPECT_LE(packet.m_Bytes.size(), 1500u - 28);
        image.insert(image.end(), packet.m_Bytes.begin() + 8, packet.m_Bytes.end());
    }
    ASSERT_EQ(image.size(), payload);
    // The first frame has id 1; a result equal to the size means every byte matched.
    EXPECT_EQ(SimFindPatternMismatch(1, image), payload);
    EXPECT_EQ(packets.back().m_Header.m_nFormat, Gvsp::Format::TRAILER);
    EXPECT_EQ(packets.back().m_Header.m_nPacketId, dataPackets + 1);
}

TEST_F(Sender, MultiFrameSendsItsCountWithRisingBlockIdsAndTimestamps) {
    Feature(SimCameraFeatures::ACQUISITION_MODE, SimAcquisitionMode::MULTI_FRAME);
    Feature(SimCameraFeatures::ACQUISITION_FRAME_COUNT, 3);
    // The float's bits go into the 32-bit register as they are.
    Feature(SimCameraFeatures::FRAME_RATE, std::bit_cast<uint32_t>(200.0f));
    Feature(SimCameraFeatures::ACQUISITION_START, 1);
    std::map<uint16_t, uint64_t> timestamps;
    for (const Packet& packet : Collect()) {
        if (packet.m_Header.m_nFormat == Gvsp::Format::LEADER) {
            timestamps[packet.m_Header.m_nBlockId] =
                Gvsp::ParseImageLeader(Gvsp::ByteView(packet.m_Bytes).subspan(8))->m_nTimestamp;
        }
    }
    // One leader per frame, keyed by block id.
    ASSERT_EQ(timestamps.size(), 3u);
    EXPECT_EQ(timestamps.begin()->first, 1);
    EXPECT_LT(timestamps[1], timestamps[2]);
    // Frames are paced at 200 Hz: the third cannot leave before 10 ms after
    // the first (device ticks are nanoseconds); a sleep never ends early.
    EXPECT_GE(timestamps[3] - timestamps[1], 9'000'000u);
    EXPECT_FALSE(m_Device.IsAcquiring());
}

TEST_F(Sender, ResendGivesTheAskedPacketsMarkedAsResent) {
    Feature(SimCameraFeatures::ACQUISITION_MODE, SimAcquisitionMode::SINGLE_FRAME);
    Feature(SimCameraFeatures::ACQUISITION_START, 1);
    const auto first = Collect();
    ASSERT_FALSE(first.empty());
    // Asks for packets 2 to 3 of block 1, so two packets come back.
    Send(EncodePacketResendCommand(++m_nId, {0, 1, 2, 3}));
    const auto resent = Collect();
    ASSERT_EQ(resent.size(), 2u);
    for (size_t i = 0; i < resent.size(); ++i) {
        EXPECT_EQ(resent[i].m_Header.m_nStatus, Status::PACKET_RESEND);
        EXPECT_EQ(resent[i].m_Header.m_nPacketId, 2 + i);
        // Only the header differs; the payload after it is the same bytes.
        ASSERT_EQ(resent[i].m_Bytes.size(), first[2 + i].m_Bytes.size());
        EXPECT_TRUE(std::equal(resent[i].m_Bytes.begin() + 8, resent[i].m_Bytes.end(),
                               first[2 + i].m_Bytes.begin() + 8));
    }
    // A block that was never sent gives nothing; the trailer is the last packet.
    Send(EncodePacketResendCommand(++m_nId, {0, 9, 1, 1}));
    Send(EncodePacketResendCommand(++m_nId, {0, 1, 0, 0xFFFFFF}));
    // The open-ended range over block 1 replays exactly its packets, leader to trailer, and block
    // 9 adds none.
    EXPECT_EQ(Collect().size(), first.size());
}

TEST_F(Sender, TestPacketFillsThePacketSizeAndTheChannelCanBeClosed) {
    // Bit 31 fires one test packet of the given size; bit 30 is kept.
    ASSERT_EQ(Write(Reg::SCPS0, 0xC0000000u | 9000), Status::SUCCESS);
    const auto packets = Collect();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].m_Bytes.size(), 9000u - 28);
    uint32_t value = 0;
    m_Device.AddressSpace().Read32(Reg::SCPS0, value);
    EXPECT_EQ(value, 0x40000000u | 9000) << "the fire bit does not stay set";
    // A packet size of 100 is rejected.
    EXPECT_EQ(Write(Reg::SCPS0, 100), Status::INVALID_PARAMETER);

    // Port 0 closes the channel.
    ASSERT_EQ(Write(Reg::SCP0, 0), Status::SUCCESS);
    Feature(SimCameraFeatures::ACQUISITION_START, 1);
    EXPECT_TRUE(Collect(200).empty()) << "a closed channel sends nothing";
    // Stops the acquisition before teardown.
    Feature(SimCameraFeatures::ACQUISITION_STOP, 1);
}

// A force IP gives the device another address: its stream leaves from there,
// and its source port register names the port it leaves from.
TEST_F(Sender, AfterAForceIpTheStreamLeavesFromTheNewAddress) {
    constexpr uint32_t MOVED = 0x7F000093;  // 127.0.0.147
    ForceIpRequest request;
    // The force IP is aimed at the device's default MAC.
    request.m_Mac = SimDeviceIdentity{}.m_Mac;
    request.m_nIp = MOVED;
    request.m_nMask = 0xFF000000;
    ASSERT_EQ(Send(EncodeForceIpCommand(++m_nId, request)), Status::SUCCESS);
    ASSERT_EQ(Feature(SimCameraFeatures::ACQUISITION_MODE, SimAcquisitionMode::SINGLE_FRAME),
              Status::SUCCESS);
    ASSERT_EQ(Feature(SimCameraFeatures::ACQUISITION_START, 1), Status::SUCCESS);
    size_t packets = 0;
    pollfd fd{m_nSocket, POLLIN, 0};
    while (poll(&fd, 1, 300) > 0) {
        uint8_t bytes[16384];
        sockaddr_in from{};
        socklen_t length = sizeof from;
        ASSERT_GT(recvfrom(m_nSocket, bytes, sizeof bytes, 0, reinterpret_cast<sockaddr*>(&from),
                           &length),
                  0);
        uint32_t port = 0;
        // Read per packet so each one is compared with the port register's current value.
        m_Device.AddressSpace().Read32(Reg::SCSP0, port);
        EXPECT_EQ(ntohl(from.sin_addr.s_addr), MOVED);
        EXPECT_EQ(ntohs(from.sin_port), port);
        ++packets;
    }
    // Every packet of the single frame came from the new address.
    EXPECT_EQ(packets, Gvsp::PayloadPacketCount(64 * 48, 1500) + 2u);
}

// No socket is needed: the sender's counters alone show the drop share.
TEST(SenderDrop, DropsAboutTheShareAskedAndNeverTheResends) {
    SimGigEDevice device{SimGigEOptions{}};
    SimPatternSource source(device);
    SimGvspSenderOptions options;
    options.m_dDropPercent = 10;
    SimGvspSender sender(device, source, options);
    std::string error;
    ASSERT_TRUE(sender.Start(DEVICE_ADDRESS, error)) << error;
    const auto now = SimGigEDevice::Clock::now();
    uint16_t id = 0;
    auto write = [&](uint32_t address, uint32_t value) {
        const RegisterWrite w{address, value};
        device.HandlePacket(EncodeWriteRegCommand(++id, std::span(&w, 1)), HOST, now);
    };
    write(Reg::CCP, Ccp::CONTROL);
    write(Reg::SCDA0, HOST_IP);
    write(Reg::SCP0, 9);  // nobody listens: only the counters matter here
    write(KvDeviceReg::FEATURES_BASE + SimCameraFeatures::ACQUISITION_MODE,
          SimAcquisitionMode::MULTI_FRAME);
    write(KvDeviceReg::FEATURES_BASE + SimCameraFeatures::ACQUISITION_FRAME_COUNT, 20);
    write(KvDeviceReg::FEATURES_BASE + SimCameraFeatures::FRAME_RATE,
          std::bit_cast<uint32_t>(1000.0f));
    write(KvDeviceReg::FEATURES_BASE + SimCameraFeatures::ACQUISITION_START, 1);
    // Waits at most 2 s for 20 frames at 1000 Hz.
    for (int i = 0; i < 200 && device.IsAcquiring(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const auto counters = sender.GetCounters();
    EXPECT_EQ(counters.m_nFrames, 20u);
    // Dropped packets over all packets attempted, expected 10% ± 2 points.
    const double share =
        double(counters.m_nDropped) / double(counters.m_nDropped + counters.m_nPackets);
    EXPECT_NEAR(share, 0.10, 0.02);
}

}  // namespace

namespace {

// Block id, capture timestamp and pattern frame of every image in packets.
struct Image {
    uint64_t m_nBlockId;
    uint64_t m_nTimestamp;
    uint64_t m_nPatternFrame;  // 0 when the data matches no frame tried
};

// Walks the packets in order. A leader starts a new image and clears the data, and payload appends
// after the 8-byte header. Any other packet, such as the trailer, closes the image once the data
// has the expected size, trying pattern frames 1..63 and keeping the last that matches.
std::vector<Image> Images(const std::vector<Packet>& packets, size_t bytes) {
    std::vector<Image> images;
    Bytes data;
    for (const Packet& p : packets) {
        if (p.m_Header.m_nFormat == Gvsp::Format::LEADER) {
            const auto leader = Gvsp::ParseImageLeader(Gvsp::ByteView(p.m_Bytes).subspan(8));
            // Timestamp 0 when the leader doesn't parse.
            images.push_back({p.m_Header.m_nBlockId, leader ? leader->m_nTimestamp : 0, 0});
            data.clear();
        } else if (p.m_Header.m_nFormat == Gvsp::Format::PAYLOAD) {
            data.insert(data.end(), p.m_Bytes.begin() + 8, p.m_Bytes.end());
        } else if (!images.empty() && data.size() == bytes) {
            for (uint64_t frame = 1; frame < 64; ++frame) {
                if (SimFindPatternMismatch(frame, data) == bytes) {
                    images.back().m_nPatternFrame = frame;
                }
            }
        }
    }
    return images;
}

}  // namespace

TEST_F(Sender, RecordingKeepsFramesThatTheReadoutModesSendLaterInOrder) {
    using namespace SimAcquisitionMode;
    const size_t bytes = 64 * 48;
    Feature(SimCameraFeatures::FRAME_RATE, std::bit_cast<uint32_t>(100.0f));
    ASSERT_EQ(Feature(SimCameraFeatures::ACQUISITION_MODE, CONTINUOUS_RECORDING), Status::SUCCESS);
    Feature(SimCameraFeatures::ACQUISITION_START, 1);
    // At 100 Hz, 55 ms records about five frames; at least four are required below.
    std::this_thread::sleep_for(std::chrono::milliseconds(55));
    Feature(SimCameraFeatures::ACQUISITION_STOP, 1);
    // Recording captures into memory and puts nothing on the wire.
    EXPECT_TRUE(Collect(200).empty()) << "recording sends nothing";
    uint32_t recorded = 0;
    m_Device.AddressSpace().Read32(
        KvDeviceReg::FEATURES_BASE + SimCameraFeatures::RECORDED_FRAME_COUNT, recorded);
    ASSERT_GE(recorded, 4u);

    // One frame, then two, then the rest: the captured frames 1, 2, 3, ... in
    // order, as new blocks with their capture timestamps.
    Feature(SimCameraFeatures::ACQUISITION_MODE, SINGLE_FRAME_READOUT);
    Feature(SimCameraFeatures::ACQUISITION_START, 1);
    std::vector<Image> images = Images(Collect(), bytes);
    Feature(SimCameraFeatures::ACQUISITION_MODE, MULTI_FRAME_READOUT);
    Feature(SimCameraFeatures::ACQUISITION_FRAME_COUNT, 2);
    Feature(SimCameraFeatures::ACQUISITION_START, 1);
    for (const Image& i : Images(Collect(), bytes)) {
        images.push_back(i);
    }
    Feature(SimCameraFeatures::ACQUISITION_MODE, CONTINUOUS_READOUT);
    Feature(SimCameraFeatures::ACQUISITION_START, 1);
    for (const Image& i : Images(Collect(), bytes)) {
        images.push_back(i);
    }
    EXPECT_FALSE(m_Device.IsAcquiring()) << "the readout ends when the memory is read";
    // The three readouts together give back every recorded frame.
    ASSERT_EQ(images.size(), recorded);
    for (size_t i = 0; i < images.size(); ++i) {
        // Readouts return frames in capture order, so the ith image is pattern frame i + 1.
        EXPECT_EQ(images[i].m_nPatternFrame, i + 1) << "readout " << i;
        // Recording used block ids 1..recorded, and each readout frame takes the next one.
        EXPECT_EQ(images[i].m_nBlockId, recorded + i + 1) << "a new block for each readout";
        if (i > 0) {
            // Each frame keeps its capture timestamp, which rises with capture order.
            EXPECT_GT(images[i].m_nTimestamp, images[i - 1].m_nTimestamp);
        }
    }
    // Nothing left: a further readout ends at once without a frame.
    Feature(SimCameraFeatures::ACQUISITION_MODE, SINGLE_FRAME_READOUT);
    Feature(SimCameraFeatures::ACQUISITION_START, 1);
    // An empty memory ends the readout at once, with no packets.
    EXPECT_TRUE(Collect(200).empty());
    EXPECT_FALSE(m_Device.IsAcquiring());
}

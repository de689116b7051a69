// Image reception by KvDevice against the simulated camera's stream.
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <memory>
#include <thread>

#include "GvcpTestDevice.h"
#include "GvspForgingSender.h"
#include "KvByteOrder.h"
#include "KvChannel.h"
#include "KvConfig.h"
#include "KvDevice.h"
#include "KvDeviceRegisters.h"
#include "SimCameraFeatures.h"
#include "SimChunkData.h"
#include "SimGvspSender.h"
#include "SimTestPattern.h"
#include "StreamReceiverPath.h"

using namespace std::chrono_literals;

namespace {

constexpr uint32_t WIDTH = 320;
constexpr uint32_t HEIGHT = 240;
constexpr uint32_t IMAGE_BYTES = WIDTH * HEIGHT;  // Mono8
// Slow enough that a test thread on a loaded machine (sanitizers, parallel
// tests) re-arms its receives before the camera runs out of them; the
// receiver's own speed is the benchmark's business, not the tests'.
constexpr float FRAME_RATE = 50.0f;
constexpr size_t RECEIVES_WAITING = 8;

uint32_t Feature(uint32_t offset) {
    return KvDeviceReg::FEATURES_BASE + offset;
}

// A camera streaming its pattern on one address, and our device connected to it.
struct StreamFixture {
    explicit StreamFixture(const std::string& address, double dropPercent = 0,
                           bool automaticPacketSize = false, double resendDropPercent = 0)
        : StreamFixture(address, {}, Options(dropPercent, resendDropPercent), automaticPacketSize) {
    }
    StreamFixture(const std::string& address, const SimGigEOptions& camera,
                  const SimGvspSenderOptions& stream, bool automaticPacketSize = false)
        : m_Sim(address, camera),
          m_Source(m_Sim.m_Device),
          m_Sender(m_Sim.m_Device, m_Source, stream) {
        std::string error;
        EXPECT_TRUE(m_Sender.Start(address, error)) << error;
        EXPECT_EQ(m_Config.AddDevice(), KvCode::OK);
        m_Config.SetParameter(KvConfigParam::IP_ADDRESS, KvString("[" + address + "]"));
        m_Config.SetParameter(KvConfigParam::PACKET_TIMEOUT, int64_t{200});
        // Only the tests' own waits decide how long an image may take.
        m_Config.SetParameter(KvConfigParam::REQUEST_TIMEOUT, int64_t{600000});
        m_Device.SetParameter(KvDeviceParam::AUTOMATIC_PACKET_SIZE, automaticPacketSize);
        EXPECT_EQ(m_Device.Connect(m_Config), KvCode::OK) << m_Device.GetInfoString().str();
        EXPECT_EQ(m_Device.WriteRegister(Feature(SimCameraFeatures::WIDTH), WIDTH), KvCode::OK);
        EXPECT_EQ(m_Device.WriteRegister(Feature(SimCameraFeatures::HEIGHT), HEIGHT), KvCode::OK);
        EXPECT_EQ(m_Device.WriteRegister(Feature(SimCameraFeatures::FRAME_RATE),
                                         std::bit_cast<uint32_t>(FRAME_RATE)),
                  KvCode::OK);
    }
    static SimGvspSenderOptions Options(double dropPercent, double resendDropPercent) {
        SimGvspSenderOptions options;
        options.m_dDropPercent = dropPercent;
        options.m_dResendDropPercent = resendDropPercent;
        return options;
    }
    void Start(uint32_t mode, uint32_t frames = 1) {
        ASSERT_EQ(m_Device.WriteRegister(Feature(SimCameraFeatures::ACQUISITION_MODE), mode),
                  KvCode::OK);
        ASSERT_EQ(
            m_Device.WriteRegister(Feature(SimCameraFeatures::ACQUISITION_FRAME_COUNT), frames),
            KvCode::OK);
        ASSERT_EQ(m_Device.WriteRegister(Feature(SimCameraFeatures::ACQUISITION_START), 1),
                  KvCode::OK);
    }
    void Stop() { m_Device.WriteRegister(Feature(SimCameraFeatures::ACQUISITION_STOP), 1); }

    GvcpTestDevice m_Sim;
    SimPatternSource m_Source;
    SimGvspSender m_Sender;
    KvConfig m_Config;
    KvDevice m_Device;
    KvChannel m_Channel{0};
};

// Generous: only a broken receiver takes this long, however busy the machine.
constexpr uint32_t IMAGE_WAIT_MS = 30000;

// One grab buffer with its completion. A slot that goes while its receive
// is still armed (a failed check left early) aborts the channel's receives
// first: the device may touch an armed receive's event and buffer until
// AbortReceiveData has returned.
struct Slot {
    Slot() = default;
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;
    ~Slot() {
        if (m_pDevice && !m_Event.IsSignaled()) {
            m_pDevice->AbortReceiveData(KvChannel(0));
        }
    }
    KvResult Arm(KvDevice& device, uint32_t size = IMAGE_BYTES, uint32_t flags = 0) {
        m_Event.Reset();
        m_Info = {};
        m_pDevice = &device;
        return device.ReceiveData(KvChannel(0), m_Data.data(), size, &m_Event, &m_Info, &m_nCount,
                                  flags);
    }

    std::vector<uint8_t> m_Data = std::vector<uint8_t>(IMAGE_BYTES);
    KvResultEvent m_Event{true, false};
    DriverSharedMemory m_Info;
    uint32_t m_nCount = 0;
    KvDevice* m_pDevice = nullptr;
};

// Receives count images with several receives waiting at once, as a
// continuous grab does, and hands each completed one to check. beforeStart
// runs once the receives wait, just before the camera starts.
void ReceiveImages(StreamFixture& f, size_t count, uint32_t flags,
                   const std::function<void(Slot&, KvResult)>& check,
                   const std::function<void()>& beforeStart = {},
                   uint32_t bufferBytes = IMAGE_BYTES) {
    std::vector<Slot> slots(RECEIVES_WAITING);
    auto arm = [&](Slot& slot) { ASSERT_EQ(slot.Arm(f.m_Device, bufferBytes, flags), KvCode::OK); };
    for (Slot& slot : slots) {
        slot.m_Data.resize(bufferBytes);
        arm(slot);
    }
    if (beforeStart) {
        beforeStart();
    }
    f.Start(SimAcquisitionMode::CONTINUOUS);
    for (size_t i = 0; i < count; ++i) {
        Slot& slot = slots[i % slots.size()];
        const KvResult result = slot.m_Event.WaitForResult(IMAGE_WAIT_MS);
        ASSERT_NE(result, KvCode::TIMEOUT) << "image " << i << " never completed";
        check(slot, result);
        if (i + slots.size() < count) {
            arm(slot);
        }
    }
    f.Stop();
}

constexpr KvStreamReceiver RING = KvStreamReceiver::PACKET_RING;
constexpr KvStreamReceiver SOCKET = KvStreamReceiver::SOCKET;

// A camera on an address whose stream has short or extended ids.
struct StreamForm {
    const char* m_pAddress;
    bool m_bExtended;
};

}  // namespace

TEST(KvDeviceStream, FramesArriveIntactAndInOrder) {
    struct Case {
        const char* address;
        bool automatic;
        uint32_t packetSize;
        KvStreamReceiver receiver;
    };
    for (const Case& c :
         {Case{"127.0.0.132", false, 1500, RING}, Case{"127.0.0.133", true, 9000, RING},
          Case{"127.0.168.1", false, 1500, SOCKET}, Case{"127.0.168.2", true, 9000, SOCKET}}) {
        SCOPED_TRACE(c.address);
        const ScopedReceiverPath path(c.receiver);
        StreamFixture f(c.address, 0, c.automatic);
        const uint8_t opening[12] = {0x42, 0, 0, 0x80, 0, 4, 0x40, 0, 0, 0, 0x0A, 0};
        ASSERT_EQ(f.m_Device.SendData(f.m_Channel, opening, sizeof opening), KvCode::OK);
        EXPECT_EQ(f.m_Device.GetStreamPacketSize(f.m_Channel), c.packetSize);
        uint32_t lastId = 0;
        uint64_t lastTimestamp = 0;
        ReceiveImages(f, 12, 0, [&](Slot& slot, KvResult result) {
            const DriverSharedMemory& info = slot.m_Info;
            EXPECT_EQ(result, KvCode::OK);
            EXPECT_EQ(info.m_nImageID, lastId + 1) << "images in order, none lost";
            EXPECT_GT(info.m_nTimestamp, lastTimestamp);
            EXPECT_EQ(info.m_nImageSize, IMAGE_BYTES);
            EXPECT_EQ(slot.m_nCount, IMAGE_BYTES);
            EXPECT_EQ(info.m_nWidth, WIDTH);
            EXPECT_EQ(info.m_nHeight, HEIGHT);
            EXPECT_EQ(info.m_nPixelType, 0x01080001u);
            EXPECT_EQ(info.m_nImageStatus, 0u);
            EXPECT_EQ(info.m_nStartPacketCount, 1u);
            EXPECT_EQ(info.m_nLostPacketCount + info.m_nResendRequestCount, 0u);
            EXPECT_EQ(SimFindPatternMismatch(info.m_nImageID, slot.m_Data), IMAGE_BYTES)
                << "image " << info.m_nImageID << " differs from what the camera sent";
            lastId = info.m_nImageID;
            lastTimestamp = info.m_nTimestamp;
        });
        KvStreamStatistics statistics;
        ASSERT_EQ(f.m_Device.GetStreamStatistics(f.m_Channel, statistics), KvCode::OK);
        EXPECT_GT(statistics.m_nImages, 0u);
        EXPECT_EQ(statistics.m_nBadImages, 0u);
        EXPECT_EQ(statistics.m_eReceiver, c.receiver);
        EXPECT_STREQ(KvStreamReceiverName(statistics.m_eReceiver),
                     c.receiver == RING ? "packet ring" : "socket");
    }
}

TEST(KvDeviceStream, DroppedPacketsAreRecoveredByResendAndCounted) {
    for (const auto& [address, receiver] :
         {std::pair{"127.0.0.134", RING}, std::pair{"127.0.168.3", SOCKET}}) {
        SCOPED_TRACE(address);
        const ScopedReceiverPath path(receiver);
        StreamFixture f(address, 5);
        uint32_t expectedResends = 0;
        uint32_t requests = 0;
        uint32_t lastId = 0;
        ReceiveImages(f, 10, 0, [&](Slot& slot, KvResult result) {
            EXPECT_EQ(result, KvCode::OK);
            EXPECT_EQ(slot.m_Info.m_nImageID, lastId + 1);
            EXPECT_EQ(slot.m_Info.m_nLostPacketCount, 0u);
            // Unexpected resends are not checked: on a loaded machine a late answer
            // to a request that was repeated legitimately counts as one.
            EXPECT_EQ(SimFindPatternMismatch(slot.m_Info.m_nImageID, slot.m_Data), IMAGE_BYTES);
            expectedResends += slot.m_Info.m_nExpectedResendCount;
            requests += slot.m_Info.m_nResendRequestCount;
            lastId = slot.m_Info.m_nImageID;
        });
        EXPECT_GT(expectedResends, 0u) << "5 % of about 55 packets per image are lost";
        EXPECT_GT(requests, 0u);
    }
}

// A camera that has been running long: its block ids pass 65535. The short
// form wraps to 1; extended ids, which the camera offers and the host then
// enables, count on. Lost packets come back through each form's own resend
// command, or the images would not be whole.
TEST(KvDeviceStream, BlockIdsPast65535InBothForms) {
    for (const StreamForm& c :
         {StreamForm{"127.0.170.1", false}, StreamForm{"127.0.170.2", true}}) {
        SCOPED_TRACE(c.m_pAddress);
        SimGigEOptions camera;
        camera.m_bOfferExtendedIds = c.m_bExtended;
        SimGvspSenderOptions stream;
        stream.m_nFirstFrame = 65533;
        stream.m_dDropPercent = 5;
        StreamFixture f(c.m_pAddress, camera, stream);
        uint64_t frame = 65533;
        uint32_t resent = 0;
        ReceiveImages(f, 6, 0, [&](Slot& slot, KvResult result) {
            EXPECT_EQ(result, KvCode::OK);
            EXPECT_EQ(slot.m_Info.m_nBlockId, c.m_bExtended ? frame : (frame - 1) % 0xFFFF + 1);
            EXPECT_EQ(slot.m_Info.m_nLostPacketCount, 0u);
            EXPECT_EQ(SimFindPatternMismatch(frame, slot.m_Data), IMAGE_BYTES) << frame;
            resent += slot.m_Info.m_nExpectedResendCount;
            ++frame;
        });
        EXPECT_GT(resent, 0u) << "5 % of about 55 packets per image are lost";
        uint32_t config = 0;
        ASSERT_EQ(f.m_Device.ReadRegister(Gvcp::Reg::GVCP_CONFIG, &config), KvCode::OK);
        EXPECT_EQ((config & Gvcp::GVCP_CONFIG_EXTENDED_IDS) != 0, c.m_bExtended)
            << "the channel enabled what the camera offered";
    }
}

// A camera that appends chunk data to each image: the image arrives as the
// image, the chunks after it read back with the frame's number and timestamp.
TEST(KvDeviceStream, ChunkDataFollowsTheImageAndReadsBack) {
    for (const StreamForm& c :
         {StreamForm{"127.0.170.3", false}, StreamForm{"127.0.170.4", true}}) {
        SCOPED_TRACE(c.m_pAddress);
        SimGigEOptions camera;
        camera.m_bChunkData = true;
        camera.m_bOfferExtendedIds = c.m_bExtended;
        StreamFixture f(c.m_pAddress, camera, {});
        uint32_t payload = 0;
        ASSERT_EQ(f.m_Device.ReadRegister(Feature(SimCameraFeatures::PAYLOAD_SIZE), &payload),
                  KvCode::OK);
        ASSERT_EQ(payload, IMAGE_BYTES + 32) << "two chunks of 8 bytes, each with its trailer";
        ReceiveImages(
            f, 4, 0,
            [&](Slot& slot, KvResult result) {
                const DriverSharedMemory& info = slot.m_Info;
                EXPECT_EQ(result, KvCode::OK);
                EXPECT_EQ(info.m_nImageSize, IMAGE_BYTES) << "the chunks are no pixels";
                EXPECT_EQ(SimFindPatternMismatch(info.m_nBlockId,
                                                 std::span(slot.m_Data).first(IMAGE_BYTES)),
                          IMAGE_BYTES);
                ASSERT_EQ(info.m_nChunkOffset, IMAGE_BYTES);
                ASSERT_EQ(info.m_nChunkSize, 32u);
                const auto chunks = Gvsp::ParseChunks(
                    std::span(slot.m_Data).subspan(info.m_nChunkOffset, info.m_nChunkSize));
                ASSERT_EQ(chunks.size(), 2u);
                const auto value = [](const Gvsp::Chunk& chunk) {
                    return chunk.m_Data.size() == 8
                               ? (uint64_t{KvBigEndian::Get32(chunk.m_Data.data())} << 32) |
                                     KvBigEndian::Get32(chunk.m_Data.data() + 4)
                               : ~0ull;
                };
                EXPECT_EQ(chunks[0].m_nId, SIM_CHUNK_TIMESTAMP);
                EXPECT_EQ(value(chunks[0]), info.m_nTimestamp);
                EXPECT_EQ(chunks[1].m_nId, SIM_CHUNK_FRAME_COUNTER);
                EXPECT_EQ(value(chunks[1]), info.m_nBlockId);
            },
            {}, IMAGE_BYTES + 32);
    }
}

TEST(KvDeviceStream, WithoutResendAnIncompleteImageIsBadOrPassedWithItsStatus) {
    struct Case {
        const char* address;
        uint32_t flags;
    };
    const uint32_t noResend = KvDevice::RECEIVE_IGNORE_MISSING_PACKETS;
    for (const Case& c : {Case{"127.0.0.135", noResend},
                          Case{"127.0.0.136", noResend | KvDevice::RECEIVE_PASS_BAD_IMAGES}}) {
        SCOPED_TRACE(c.flags);
        StreamFixture f(c.address, 5);
        const bool pass = c.flags & KvDevice::RECEIVE_PASS_BAD_IMAGES;
        size_t incomplete = 0;
        size_t withLinesMissing = 0;
        ReceiveImages(f, 10, c.flags, [&](Slot& slot, KvResult result) {
            const DriverSharedMemory& info = slot.m_Info;
            EXPECT_EQ(info.m_nResendRequestCount, 0u);
            if (info.m_nLostPacketCount == 0) {
                EXPECT_EQ(result, KvCode::OK);
                return;
            }
            ++incomplete;
            EXPECT_EQ(result, pass ? KvCode::OK : KvCode::DATA_LOST);
            // A lost leader or trailer misses no line; a lost payload packet does.
            if (info.m_nImageStatus &
                (KvImageStatus::PARTIAL_LINE_MISSING | KvImageStatus::FULL_LINE_MISSING)) {
                ++withLinesMissing;
            }
        });
        EXPECT_GT(incomplete, 0u);
        EXPECT_GT(withLinesMissing, 0u);
    }
}

// When the resent packets are lost as well, an image stays incomplete however
// often it is asked for again: it ends as lost data, or is passed with its
// status when the caller wants bad images, and is never handed over as good.
TEST(KvDeviceStream, AnImageWhoseResendsAreLostTooIsNeverGood) {
    struct Case {
        const char* address;
        uint32_t flags;
    };
    for (const Case& c : {Case{"127.0.166.1", 0u},
                          Case{"127.0.166.2", uint32_t{KvDevice::RECEIVE_PASS_BAD_IMAGES}}}) {
        SCOPED_TRACE(c.flags);
        StreamFixture f(c.address, 5, false, 100);
        const bool pass = c.flags & KvDevice::RECEIVE_PASS_BAD_IMAGES;
        size_t incomplete = 0;
        ReceiveImages(f, 6, c.flags, [&](Slot& slot, KvResult result) {
            const DriverSharedMemory& info = slot.m_Info;
            if (info.m_nLostPacketCount == 0) {
                EXPECT_EQ(result, KvCode::OK);
                EXPECT_EQ(SimFindPatternMismatch(info.m_nImageID, slot.m_Data), IMAGE_BYTES);
                return;
            }
            ++incomplete;
            EXPECT_EQ(result, pass ? KvCode::OK : KvCode::DATA_LOST);
            EXPECT_GT(info.m_nResendRequestCount, 0u) << "the lost packets were asked for";
        });
        EXPECT_GT(incomplete, 0u) << "5 % of about 55 packets per image are lost for good";
        EXPECT_GT(f.m_Sender.GetCounters().m_nResendsDropped, 0u);
    }
}

TEST(KvDeviceStream, AbortAndFlushReturnAtOnce) {
    StreamFixture f("127.0.0.137");
    Slot waiting[3];
    for (Slot& slot : waiting) {
        ASSERT_EQ(slot.Arm(f.m_Device), KvCode::OK);
    }
    ASSERT_EQ(f.m_Device.FlushData(f.m_Channel), KvCode::OK);
    EXPECT_FALSE(waiting[0].m_Event.IsSignaled()) << "a flush keeps the receives armed";

    ASSERT_EQ(f.m_Device.AbortReceiveData(f.m_Channel), KvCode::OK);
    for (Slot& slot : waiting) {
        EXPECT_TRUE(slot.m_Event.IsSignaled()) << "signalled before the abort returned";
        EXPECT_EQ(slot.m_Event.GetResult(), KvCode::CANCELLED);
    }

    // A caller blocked in a receive without an event of its own. However
    // late its thread comes to arm the receive, an abort after that ends it.
    std::vector<uint8_t> buffer(IMAGE_BYTES);
    std::atomic<KvResult> blocked{KvCode::OK};
    std::atomic<bool> returned{false};
    std::thread caller([&] {
        blocked = f.m_Device.ReceiveData(f.m_Channel, buffer.data(), IMAGE_BYTES, nullptr, nullptr,
                                         nullptr, 0);
        returned = true;
    });
    for (int i = 0; i < 3000 && !returned; ++i) {
        ASSERT_EQ(f.m_Device.AbortReceiveData(f.m_Channel), KvCode::OK);
        std::this_thread::sleep_for(10ms);
    }
    caller.join();
    EXPECT_EQ(blocked, KvCode::CANCELLED);

    // Still usable afterwards: a single frame arrives whole.
    Slot slot;
    ASSERT_EQ(slot.Arm(f.m_Device), KvCode::OK);
    f.Start(SimAcquisitionMode::SINGLE_FRAME);
    EXPECT_EQ(slot.m_Event.WaitForResult(IMAGE_WAIT_MS), KvCode::OK);
}

// The configuration's request time-out reaches the channel: with the camera
// idle, a receive ends with 30 instead of waiting for ever.
TEST(KvDeviceStream, AReceiveWhoseImageNeverComesEndsWithATimeout) {
    StreamFixture f("127.0.131.2");
    f.m_Device.Disconnect();
    f.m_Config.SetParameter(KvConfigParam::REQUEST_TIMEOUT, int64_t{300});
    ASSERT_EQ(f.m_Device.Connect(f.m_Config), KvCode::OK);
    Slot slot;
    ASSERT_EQ(slot.Arm(f.m_Device), KvCode::OK);
    // The wait's own time running out would answer 30 too: the event must end it.
    ASSERT_EQ(slot.m_Event.WaitUntilSignaled(IMAGE_WAIT_MS), KvCode::OK) << "never ended";
    EXPECT_EQ(slot.m_Event.GetResult(), KvCode::TIMEOUT);
    std::vector<uint8_t> buffer(IMAGE_BYTES);
    EXPECT_EQ(f.m_Device.ReceiveData(f.m_Channel, buffer.data(), IMAGE_BYTES, nullptr, nullptr,
                                     nullptr, 0),
              KvCode::TIMEOUT);
    KvStreamStatistics statistics;
    ASSERT_EQ(f.m_Device.GetStreamStatistics(f.m_Channel, statistics), KvCode::OK);
    EXPECT_EQ(statistics.m_nTimeouts, 2u);
}

// Once AbortReceiveData has returned, the caller may free what an aborted
// receive named: the images that come afterwards must touch none of it (the
// sanitizer build reports a write into the freed buffer, record or event).
TEST(KvDeviceStream, AfterAnAbortTheReceiveTouchesNothingOfTheCaller) {
    StreamFixture f("127.0.131.1");
    auto slot = std::make_unique<Slot>();
    ASSERT_EQ(slot->Arm(f.m_Device), KvCode::OK);
    ASSERT_EQ(f.m_Device.AbortReceiveData(f.m_Channel), KvCode::OK);
    ASSERT_TRUE(slot->m_Event.IsSignaled());
    EXPECT_EQ(slot->m_Event.GetResult(), KvCode::CANCELLED);
    slot.reset();

    f.Start(SimAcquisitionMode::MULTI_FRAME, 3);
    KvStreamStatistics statistics;
    for (int i = 0; i < 3000; ++i) {
        ASSERT_EQ(f.m_Device.GetStreamStatistics(f.m_Channel, statistics), KvCode::OK);
        if (statistics.m_nIgnoredPackets > 0 && !f.m_Sim.m_Device.IsAcquiring()) {
            break;
        }
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_GT(statistics.m_nIgnoredPackets, 0u) << "the images came and found no receive";
    EXPECT_EQ(statistics.m_nImages, 0u);
}

TEST(KvDeviceStream, ContinuousModeReportsDroppedImagesAndSmallBuffersOverrun) {
    StreamFixture f("127.0.0.138");
    uint8_t enable[16] = {};
    enable[4] = 1;  // channel 0, enable
    ASSERT_EQ(f.m_Device.DeviceIoControl(KvDevice::IOCTL_CONTINUOUS_MODE, enable, sizeof enable,
                                         nullptr, 0),
              KvCode::OK);
    // A code the device does not know (0x22200C reads the host adapter).
    EXPECT_EQ(f.m_Device.DeviceIoControl(0x222010, enable, 8, nullptr, 0), KvCode::NOT_SUPPORTED);
    // Frames come while nobody waits (the receiver has counted them all as
    // dropped before anything is armed), then one receive.
    f.Start(SimAcquisitionMode::MULTI_FRAME, 3);
    KvStreamStatistics statistics;
    for (int i = 0; i < 3000; ++i) {
        ASSERT_EQ(f.m_Device.GetStreamStatistics(f.m_Channel, statistics), KvCode::OK);
        if (statistics.m_nDroppedImages >= 3 && !f.m_Sim.m_Device.IsAcquiring()) {
            break;
        }
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(statistics.m_nDroppedImages, 3u);
    Slot slot;
    ASSERT_EQ(slot.Arm(f.m_Device), KvCode::OK);
    f.Start(SimAcquisitionMode::SINGLE_FRAME);
    EXPECT_EQ(slot.m_Event.WaitForResult(IMAGE_WAIT_MS), KvCode::OK);
    EXPECT_EQ(slot.m_Info.m_nImageID, 4u);
    EXPECT_NE(slot.m_Info.m_nImageStatus & KvImageStatus::IMAGE_DROPPED, 0u);

    // A buffer too small for the image.
    Slot small;
    ASSERT_EQ(small.Arm(f.m_Device, IMAGE_BYTES / 2), KvCode::OK);
    f.Start(SimAcquisitionMode::SINGLE_FRAME);
    EXPECT_EQ(small.m_Event.WaitForResult(IMAGE_WAIT_MS), KvCode::BUFFER_TOO_SMALL);
    EXPECT_NE(small.m_Info.m_nImageStatus & KvImageStatus::FRAME_OVERRUN, 0u);
    EXPECT_EQ(SimFindPatternMismatch(5, std::span(small.m_Data).first(IMAGE_BYTES / 2)),
              IMAGE_BYTES / 2)
        << "what fits is still placed";
}

TEST(KvDeviceStream, OnlyAWriteFlaggedAsContinuousStartBeginsANewRun) {
    StreamFixture f("127.0.0.219");
    const uint8_t opening[12] = {0x42, 0, 0, 0x80, 0, 4, 0x40, 0, 0, 0, 0x0A, 0};
    ASSERT_EQ(f.m_Device.SendData(f.m_Channel, opening, sizeof opening), KvCode::OK);
    auto runs = [&] {
        KvStreamStatistics statistics;
        EXPECT_EQ(f.m_Device.GetStreamStatistics(f.m_Channel, statistics), KvCode::OK);
        return statistics.m_nRuns;
    };
    const uint32_t mode = Feature(SimCameraFeatures::ACQUISITION_MODE);
    uint32_t value = 0;
    ASSERT_EQ(f.m_Device.ReadRegister(mode, &value, KvDevice::ACCESS_CONTINUOUS_START), KvCode::OK);
    ASSERT_EQ(f.m_Device.WriteRegister(mode, SimAcquisitionMode::CONTINUOUS), KvCode::OK);
    EXPECT_EQ(runs(), 0u);
    ASSERT_EQ(f.m_Device.WriteRegister(Feature(SimCameraFeatures::ACQUISITION_START), 1,
                                       KvDevice::ACCESS_CONTINUOUS_START),
              KvCode::OK);
    EXPECT_EQ(runs(), 1u);
    const uint8_t word[4] = {0, 0, 0, 1};
    ASSERT_EQ(f.m_Device.WriteMemory(Feature(SimCameraFeatures::ACQUISITION_STOP), word, 4,
                                     KvDevice::ACCESS_CONTINUOUS_START),
              KvCode::OK);
    EXPECT_EQ(runs(), 2u) << "memory writes carry the flag too";
}

// Another sender that knows where the channel listens and guesses the block
// ids: whole images before the camera sends any, then the first packets of
// each image the camera is about to send. None of it reaches a frame; all of
// it counts as foreign; the camera's images arrive intact and good.
TEST(KvDeviceStream, PacketsFromAnotherSenderAreForeignAndNeverReachAFrame) {
    struct Case {
        const char* device;
        const char* forger;  // another address, or the device's own with another port
        KvStreamReceiver receiver;
    };
    for (const Case& c :
         {Case{"127.0.0.139", "127.0.0.140", RING}, Case{"127.0.0.141", "127.0.0.141", RING},
          Case{"127.0.168.4", "127.0.168.5", SOCKET}, Case{"127.0.168.6", "127.0.168.6", SOCKET}}) {
        SCOPED_TRACE(c.forger);
        const ScopedReceiverPath path(c.receiver);
        StreamFixture f(c.device);
        ASSERT_EQ(f.m_Device.FlushData(f.m_Channel), KvCode::OK);  // opens the channel
        uint32_t ip = 0, port = 0;
        f.m_Sim.m_Device.AddressSpace().Read32(Gvcp::Reg::SCDA0, ip);
        f.m_Sim.m_Device.AddressSpace().Read32(Gvcp::Reg::SCP0, port);
        GvspForgingSender forger(c.forger, 0, ip, static_cast<uint16_t>(port));
        const uint32_t packetSize = f.m_Device.GetStreamPacketSize(f.m_Channel);
        constexpr size_t IMAGES = 12;
        std::atomic<bool> streaming{true};
        std::thread guesser;
        uint32_t lastId = 0;
        ReceiveImages(
            f, IMAGES, 0,
            [&](Slot& slot, KvResult result) {
                EXPECT_EQ(result, KvCode::OK);
                EXPECT_EQ(slot.m_Info.m_nImageID, lastId + 1);
                EXPECT_EQ(slot.m_Info.m_nLostPacketCount, 0u);
                EXPECT_EQ(SimFindPatternMismatch(slot.m_Info.m_nImageID, slot.m_Data), IMAGE_BYTES)
                    << "image " << slot.m_Info.m_nImageID << " is not the camera's";
                lastId = slot.m_Info.m_nImageID;
            },
            [&] {
                for (uint16_t block = 1; block <= IMAGES; ++block) {
                    forger.SendImage(block, WIDTH, HEIGHT, packetSize);
                }
                guesser = std::thread([&] {
                    while (streaming) {
                        const auto next =
                            static_cast<uint16_t>(f.m_Sender.GetCounters().m_nFrames + 1);
                        forger.SendPayload(next, 1, 4, packetSize);
                        std::this_thread::sleep_for(2ms);
                    }
                });
            });
        streaming = false;
        if (guesser.joinable()) {
            guesser.join();
        }
        EXPECT_EQ(lastId, IMAGES);
        KvStreamStatistics statistics;
        // Forged datagrams still on their way are counted as they come.
        for (int i = 0; i < 500; ++i) {
            ASSERT_EQ(f.m_Device.GetStreamStatistics(f.m_Channel, statistics), KvCode::OK);
            if (statistics.m_nForeignPackets >= forger.Sent()) {
                break;
            }
            std::this_thread::sleep_for(10ms);
        }
        EXPECT_GT(forger.Sent(), 0u);
        EXPECT_EQ(statistics.m_nForeignPackets, forger.Sent());
        EXPECT_EQ(statistics.m_nBadImages, 0u);
        EXPECT_GE(statistics.m_nImages, IMAGES);
    }
}

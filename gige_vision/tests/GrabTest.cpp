// Single grabs, triggers, recording and buffer setup against the simulated
// camera's pattern stream.
#include <gtest/gtest.h>

#include <thread>

#include "AcquisitionFixture.h"
#include "GrabbingThread.h"
#include "KvConversionFlags.h"
#include "KvImageBuffer.h"
#include "KvPerfMonitor.h"
#include "KvPixelType.h"
#include "KvUserBuffer.h"

namespace P = KvGigEVisionParam;
using namespace std::chrono_literals;

namespace {

// Returns only the text of the device's last recorded error and drops the code ErrorCode gives
// back; the tests compare it with exact driver strings, so rewording a driver message means
// changing the expectation here too.
std::string Message(const KvErrorInterface& e) {
    std::string message;
    ErrorCode(e, &message);
    return message;
}

}  // namespace

// Tries both grab forms: the raw-pointer overload, which reports into a DriverSharedMemory, and
// the KvUserBuffer overload, which reports through the buffer's own image info and result event.
TEST(KvGigEVisionGrab, SingleGrabsStartTheCameraEachTimeAndBringWholeFrames) {
    AcquisitionFixture f("127.0.0.200");
    std::vector<uint8_t> pixels(AcquisitionFixture::IMAGE_BYTES);
    // Filled by the grab with the image's width, height and id; nothing else reads it.
    DriverSharedMemory info;
    // No event of the caller's: the grab waits although NO_WAIT is given.
    ASSERT_EQ(f.m_Device.Grab(f.m_Channel, pixels.data(), static_cast<uint32_t>(pixels.size()),
                              nullptr, &info, KvGrabFlag::NO_WAIT, nullptr),
              KvCode::OK)
        << f.m_Device.GetInfoString().str();
    EXPECT_EQ(info.m_nWidth, 64u);
    EXPECT_EQ(info.m_nHeight, 48u);
    // PatternFrame reads the frame number painted into the pixels, and the camera paints its image
    // id modulo 256. An image with id 300 must therefore carry pattern 44, which shows that the
    // bytes belong to this image and not to an earlier one left in the buffer.
    EXPECT_EQ(PatternFrame(pixels), info.m_nImageID % 256);

    KvUserBuffer buffer(pixels.data(), pixels.size());
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(f.m_Device.Grab(f.m_Channel, buffer, 0), KvCode::OK)
            << f.m_Device.GetInfoString().str();
        // With flags 0 the grab returns only after the receive completes, so the event is already
        // signaled here and needs no wait.
        EXPECT_TRUE(buffer.GetResultEvent().IsSignaled());
        EXPECT_EQ(PatternFrame(pixels), buffer.GetImageInfo().GetImageID() % 256);
    }
    // SingleFrame each time, never a continuous run, and the camera ended.
    EXPECT_EQ(f.m_Camera.m_Device.Acquisition().m_nMode, SimAcquisitionMode::SINGLE_FRAME);
    // Runs counts only camera starts flagged as continuous, so four SingleFrame starts still leave
    // it at zero.
    EXPECT_EQ(f.Runs(), 0u) << "single frames are not flagged as continuous starts";
    EXPECT_EQ(f.m_Device.GetPerformanceMonitor(f.m_Channel).GetBadImageCount(), 0u);
}

// Each call must both return its code and leave that same code and text recorded on the device,
// where ErrorCode and Message read them back.
TEST(KvGigEVisionGrab, ArgumentAndStateFailuresAreRecordedWithTheirTexts) {
    AcquisitionFixture f("127.0.0.201");
    KvGigEVisionDevice& d = f.m_Device;
    uint8_t byte = 0;
    // Any channel other than 0 fails the channel check. The same object also serves the
    // spare-monitor checks below.
    const KvChannel invalid(1);  // the camera has one stream channel
    struct Case {
        const char* m_pWhat;
        std::function<KvResult()> m_Call;
        KvResult m_nCode;
        const char* m_pMessage;
    };
    const Case cases[] = {
        {"null buffer",
         [&] { return d.Grab(f.m_Channel, nullptr, 1, nullptr, nullptr, 0, nullptr); }, 18,
         "Buffer cannot be NULL!"},
        {"zero size", [&] { return d.Grab(f.m_Channel, &byte, 0, nullptr, nullptr, 0, nullptr); },
         18, "Buffer must be larger that 0 bytes!"},
        {"invalid channel", [&] { return d.Grab(invalid, &byte, 1, nullptr, nullptr, 0, nullptr); },
         18, "Invalid channel"},
        {"trigger 0", [&] { return d.Trigger(f.m_Channel, 0, 0); }, 18,
         "Trigger quantity must be between 1 and 255."},
        {"stop unstarted", [&] { return d.StopGrabbing(f.m_Channel); }, 28,
         "The acquisition is already stopped"},
        {"stop recording", [&] { return d.StopRecording(f.m_Channel); }, 28,
         "Recording is not started!"},
        {"continuous, invalid", [&] { return d.StartContinuous(invalid, false, 0); }, 18,
         "Invalid channel"},
    };
    // SCOPED_TRACE labels any failure with the case name, since the loop body is shared by every
    // case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_pWhat);
        EXPECT_EQ(c.m_Call(), c.m_nCode);
        EXPECT_EQ(ErrorCode(d), c.m_nCode);
        EXPECT_EQ(Message(d), c.m_pMessage);
    }
    // An invalid channel's statistics: one spare monitor, the same every time.
    KvPerfMonitor& spare = d.GetPerformanceMonitor(invalid);
    EXPECT_EQ(&spare, &d.GetPerformanceMonitor(KvChannel(7)));
    EXPECT_NE(&spare, &d.GetPerformanceMonitor(f.m_Channel));
    // A plain query on an invalid channel also records an error, as the next line shows.
    EXPECT_FALSE(d.IsRecording(invalid));
    EXPECT_EQ(Message(d), "Invalid channel");

    // Once the device is disconnected, the single-grab and buffer-setup paths answer with one code
    // and "Device is not connected!". Starting, triggering and continuous control answer with
    // another code and different texts, so the table keeps each pair exactly.
    ASSERT_EQ(d.Disconnect(), KvCode::OK);
    KvBufferQueue queue(16);
    const struct {
        const char* m_pWhat;
        std::function<KvResult()> m_Call;
        KvResult m_nCode;
        const char* m_pMessage;
    } unconnected[] = {
        {"grab", [&] { return d.Grab(f.m_Channel, &byte, 1, nullptr, nullptr, 0, nullptr); }, 28,
         "Device is not connected!"},
        {"queue grab", [&] { return d.Grab(f.m_Channel, queue, 0); }, 28,
         "Device is not connected!"},
        {"setup", [&] { return d.SetupBuffer(queue, 0); }, 28, "Device is not connected!"},
        {"start grabbing", [&] { return d.StartGrabbing(f.m_Channel, queue, 0); }, 23,
         "Device is not connected to device"},
        {"trigger", [&] { return d.Trigger(f.m_Channel, 0, 1); }, 23,
         "Device is not connected to device"},
        {"continuous", [&] { return d.StartContinuous(f.m_Channel, true, 0); }, 23,
         "Device is not connected"},
        {"stop continuous", [&] { return d.StopContinuous(f.m_Channel); }, 23,
         "Device is not connected"},
    };
    for (const auto& c : unconnected) {
        SCOPED_TRACE(c.m_pWhat);
        EXPECT_EQ(c.m_Call(), c.m_nCode);
        EXPECT_EQ(Message(d), c.m_pMessage);
    }
    // IsGrabbing just answers false, but it still records the not-connected text, which overwrites
    // the previous message.
    EXPECT_FALSE(d.IsGrabbing(f.m_Channel));
    EXPECT_EQ(Message(d), "Device is not connected!");
}

// The rename leaves the camera without a SingleFrame entry, so selecting the mode fails before any
// receive is armed or the camera started.
TEST(KvGigEVisionGrab, AModeTheCameraLacksFailsBeforeAnyReceiveIsArmed) {
    AcquisitionFixture f(
        "127.0.0.202", SimXmlWith("<EnumEntry Name=\"SingleFrame\"", "<EnumEntry Name=\"Single\""));
    std::vector<uint8_t> pixels(AcquisitionFixture::IMAGE_BYTES);
    KvResultEvent event;
    EXPECT_EQ(f.m_Device.Grab(f.m_Channel, pixels.data(), static_cast<uint32_t>(pixels.size()),
                              &event, nullptr, KvGrabFlag::NO_WAIT, nullptr),
              KvCode::INVALID_ARGUMENT);
    EXPECT_EQ(Message(f.m_Device),
              "The acquisition mode \"SingleFrame\" is not supported by the device!");
    EXPECT_FALSE(f.m_Camera.m_Device.Acquisition().m_bAcquiring);
    // Nothing waits in the channel: an abort completes no receive.
    EXPECT_EQ(f.m_Device.AbortGrab(f.m_Channel), KvCode::OK);
    EXPECT_FALSE(event.IsSignaled());
    // A trigger of one frame needs SingleFrame as well, so it fails the same way.
    EXPECT_EQ(f.m_Device.Trigger(f.m_Channel, 0, 1), KvCode::INVALID_ARGUMENT);
}

// Arms four receives directly on the underlying device, so they wait in the channel with no grab
// around them. A trigger of 3 selects MultiFrame with AcquisitionFrameCount 3 and fills the first
// three in order; the fourth stays pending until a trigger of 1, which uses SingleFrame.
TEST(KvGigEVisionGrab, TriggerChoosesSingleOrMultiFrameAndArmsNoReceive) {
    AcquisitionFixture f("127.0.0.203");
    KvDevice& device = f.m_Device.GetDevice();
    std::vector<std::vector<uint8_t>> images(4,
                                             std::vector<uint8_t>(AcquisitionFixture::IMAGE_BYTES));
    std::vector<KvResultEvent> events(4);
    std::vector<DriverSharedMemory> infos(4);
    for (size_t i = 0; i < images.size(); ++i) {
        ASSERT_EQ(device.ReceiveData(f.m_Channel, images[i].data(), AcquisitionFixture::IMAGE_BYTES,
                                     &events[i], &infos[i], nullptr, 0),
                  KvCode::OK);
    }
    ASSERT_EQ(f.m_Device.Trigger(f.m_Channel, 0, 3), KvCode::OK) << Message(f.m_Device);
    EXPECT_EQ(f.Int("AcquisitionFrameCount"), 3);
    EXPECT_EQ(f.m_Camera.m_Device.Acquisition().m_nMode, SimAcquisitionMode::MULTI_FRAME);
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(events[i].WaitForResult(5000), KvCode::OK) << i;
        EXPECT_EQ(PatternFrame(images[i]), infos[i].m_nImageID % 256);
        if (i > 0) {
            // Ids rise by exactly one, so the three frames of one MultiFrame run arrive in order
            // with none lost.
            EXPECT_EQ(infos[i].m_nImageID, infos[i - 1].m_nImageID + 1) << "in order";
        }
    }
    ASSERT_EQ(f.m_Device.Trigger(f.m_Channel, 0, 1), KvCode::OK) << Message(f.m_Device);
    EXPECT_EQ(events[3].WaitForResult(5000), KvCode::OK);
    EXPECT_EQ(f.m_Camera.m_Device.Acquisition().m_nMode, SimAcquisitionMode::SINGLE_FRAME);
    EXPECT_EQ(f.Runs(), 0u);

    // A continuous channel whose camera already runs has no mode to start.
    ASSERT_EQ(f.m_Device.StartContinuous(f.m_Channel, false, 0), KvCode::OK);
    std::vector<uint8_t> pixels(AcquisitionFixture::IMAGE_BYTES);
    KvUserBuffer buffer(pixels.data(), pixels.size());
    ASSERT_EQ(f.m_Device.Grab(f.m_Channel, buffer, 0), KvCode::OK) << Message(f.m_Device);
    EXPECT_EQ(f.m_Camera.m_Device.Acquisition().m_nMode, SimAcquisitionMode::CONTINUOUS);
    EXPECT_EQ(f.Runs(), 1u) << "the continuous start carries the flag";
    EXPECT_EQ(f.Int("TLParamsLocked"), 1);
    // While the continuous channel runs, Trigger has no mode to select, and its message names an
    // empty mode.
    EXPECT_EQ(f.m_Device.Trigger(f.m_Channel, 0, 1), KvCode::INVALID_ARGUMENT);
    EXPECT_EQ(Message(f.m_Device), "The acquisition mode \"\" is not supported by the device!");
    EXPECT_EQ(f.m_Device.StopContinuous(f.m_Channel), KvCode::OK);
    EXPECT_FALSE(f.m_Camera.m_Device.Acquisition().m_bAcquiring);
    EXPECT_EQ(f.Int("TLParamsLocked"), 0);
}

// Renaming AcquisitionFrameCount removes the node that MultiFrame needs. A trigger of 2 is refused
// with WRONG_STATE, while a trigger of 1 still works because SingleFrame needs no frame count.
TEST(KvGigEVisionGrab, MultiFrameNeedsAFrameCountNode) {
    AcquisitionFixture f("127.0.0.204", SimXmlWith("<Integer Name=\"AcquisitionFrameCount\"",
                                                   "<Integer Name=\"FrameCountOfTheCamera\""));
    EXPECT_EQ(f.m_Device.Trigger(f.m_Channel, 0, 2), KvCode::WRONG_STATE);
    EXPECT_EQ(Message(f.m_Device), "The device does not support multi-frame acquisition mode!");
    EXPECT_EQ(f.m_Device.Trigger(f.m_Channel, 0, 1), KvCode::OK);
}

TEST(KvGigEVisionGrab, ARecordingIsReadOutLaterWithItsOwnPixels) {
    AcquisitionFixture f("127.0.0.205");
    // A second StartRecording is refused while the first one is running. The 100 ms sleep lets the
    // camera record frames, and at least two are needed for the two readouts below.
    ASSERT_EQ(f.m_Device.StartRecording(f.m_Channel, 0), KvCode::OK) << Message(f.m_Device);
    EXPECT_TRUE(f.m_Device.IsRecording(f.m_Channel));
    EXPECT_EQ(f.m_Device.StartRecording(f.m_Channel, 0), KvCode::WRONG_STATE);
    EXPECT_EQ(Message(f.m_Device), "Recording is already started!");
    std::this_thread::sleep_for(100ms);
    ASSERT_EQ(f.m_Device.StopRecording(f.m_Channel), KvCode::OK);
    EXPECT_FALSE(f.m_Device.IsRecording(f.m_Channel));
    // Stopping the recording unlocks the transport-layer parameters again.
    EXPECT_EQ(f.Int("TLParamsLocked"), 0);
    const int64_t recorded = f.Int("RecordedFrameCount");
    ASSERT_GE(recorded, 2);

    std::vector<uint8_t> pixels(AcquisitionFixture::IMAGE_BYTES);
    KvUserBuffer buffer(pixels.data(), pixels.size());
    std::optional<uint32_t> previous;
    for (int i = 0; i < 2; ++i) {
        // With READOUT, each grab uses SingleFrameReadout and fetches the next recorded frame from
        // the camera instead of capturing a new one.
        ASSERT_EQ(f.m_Device.Grab(f.m_Channel, buffer, KvGrabFlag::READOUT), KvCode::OK)
            << Message(f.m_Device);
        EXPECT_EQ(f.m_Camera.m_Device.Acquisition().m_nMode,
                  SimAcquisitionMode::SINGLE_FRAME_READOUT);
        const std::optional<uint32_t> frame = PatternFrame(pixels);
        ASSERT_TRUE(frame.has_value()) << "a recorded frame, intact";
        if (previous) {
            // Patterns wrap at 256, so a frame carrying 255 is followed by one carrying 0.
            EXPECT_EQ(*frame, (*previous + 1) % 256) << "read out in recording order";
        }
        previous = frame;
    }
}

TEST(KvGigEVisionGrab, SetupBufferSizesQueuesForTheCameraFormat) {
    AcquisitionFixture f("127.0.0.206");
    const struct {
        const char* m_pFormat;
        uint64_t m_nPixelType;
        size_t m_nBytes;
        uint32_t m_nBayer;
    } cases[] = {
        {"Mono8", KvPixelID::GRAY8, 64 * 48, 0},
        {"Mono16", KvPixelID::GRAY16, 64 * 48 * 2, 0},
        {"BayerBG8", KvPixelID::BAYER8, 64 * 48, KvConversion::BAYER_BGGR},
        {"RGB8Packed", KvPixelID::RGB24_PACKED, 64 * 48 * 3, 0},
    };
    // A user's own bit survives; the Bayer layout follows the camera.
    f.m_Device.EnableReadOnlyChecking(false);
    // Read-only checking is switched off only for this write. The 0x100 bit must survive every
    // SetupBuffer, while the Bayer bits written here are replaced by the camera's layout.
    f.m_Device.SetParameter(P::CONVERSION_FLAGS, int64_t{0x100 | KvConversion::BAYER_GRBG});
    f.m_Device.EnableReadOnlyChecking(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_pFormat);
        f.SetPixelFormat(c.m_pFormat);
        // Starts at 1×1 GRAY8. SetupBuffer overwrites size and type from the camera format, so
        // RGB8Packed becomes 64×48 RGB24_PACKED of 9216 bytes.
        KvImageBuffer images(1, 1, KvPixelID::GRAY8);
        ASSERT_EQ(f.m_Device.SetupBuffer(images, 0), KvCode::OK) << Message(f.m_Device);
        EXPECT_EQ(images.GetWidth(), 64u);
        EXPECT_EQ(images.GetHeight(), 48u);
        EXPECT_EQ(images.GetPixelType(), c.m_nPixelType);
        EXPECT_EQ(images.GetBufferSize(), c.m_nBytes);
        // A queue built without a size gets the same byte count from SetupBuffer.
        KvBufferQueue queue;
        ASSERT_EQ(f.m_Device.SetupBuffer(queue, 0), KvCode::OK);
        EXPECT_EQ(queue.GetBufferSize(), c.m_nBytes);
        // For BayerBG8 the flags become 0x100 | BAYER_BGGR. For the other formats the Bayer bits
        // are cleared, leaving 0x100, and the earlier BAYER_GRBG never remains.
        EXPECT_EQ(f.m_Device.GetPixelConversionFlags(), 0x100u | c.m_nBayer);
    }
}

TEST(KvGigEVisionGrab, AFailedImageCountsOnceAsBad) {
    AcquisitionFixture f("127.0.0.215");
    const KvPerfMonitor& monitor = f.m_Device.GetPerformanceMonitor(f.m_Channel);
    // Buffers one line short: every image ends with 4 (larger than the buffer).
    std::vector<uint8_t> pixels(AcquisitionFixture::IMAGE_BYTES - AcquisitionFixture::WIDTH);
    KvUserBuffer buffer(pixels.data(), pixels.size());
    EXPECT_EQ(f.m_Device.Grab(f.m_Channel, buffer, 0), KvCode::BUFFER_TOO_SMALL);
    EXPECT_EQ(Message(f.m_Device), "Error while grabbing image");
    EXPECT_EQ(monitor.GetBadImageCount(), 1u);
    // The queue counts each image it hands back itself: the grab adds none.
    KvBufferQueue queue(pixels.size());
    // The queue grab records no bad image itself. The count only reaches 2 after GetAndClearStatus
    // hands the failed buffer back, so the checks below must follow that call.
    EXPECT_EQ(f.m_Device.Grab(f.m_Channel, queue, 0), KvCode::BUFFER_TOO_SMALL);
    queue.GetAndClearStatus();  // the queue takes the failed buffer back
    EXPECT_EQ(monitor.GetBadImageCount(), 2u);
    EXPECT_EQ(monitor.GetImageCount(), 2u);
}

TEST(KvGigEVisionGrab, AMulticastSlaveNeitherTriggersNorRecords) {
    AcquisitionFixture f("127.0.0.217");
    // A second connection to the camera, as a slave that only watches.
    KvConfig watching;
    watching.AddDevice();
    watching.SetParameter(KvConfigParam::IP_ADDRESS, KvString("[127.0.0.217]"));
    watching.SetParameter(KvConfigParam::MULTI_TARGET_MODE, int64_t{1});
    watching.SetParameter(KvConfigParam::MASTER, int64_t{0});
    KvGigEVisionDevice slave;
    ASSERT_EQ(slave.Connect(watching, 0), KvCode::OK) << slave.GetInfoString().str();
    // A slave may not drive acquisition: triggering and recording are both refused with
    // WRONG_STATE, each with its own text, and the camera is never started.
    EXPECT_EQ(slave.Trigger(f.m_Channel, 0, 1), KvCode::WRONG_STATE);
    EXPECT_EQ(Message(slave), "Cannot trigger in multicast slave mode");
    EXPECT_EQ(slave.StartRecording(f.m_Channel, 0), KvCode::WRONG_STATE);
    EXPECT_EQ(Message(slave), "A slave application cannot trigger the device for recording");
    EXPECT_FALSE(slave.IsRecording(f.m_Channel));
    EXPECT_FALSE(f.m_Camera.m_Device.Acquisition().m_bAcquiring);

    // A grab only arms a receive for what the master's acquisition sends: it
    // neither sets the mode nor starts the camera, so nothing arrives here.
    const uint32_t mode = f.m_Camera.m_Device.Acquisition().m_nMode;
    std::vector<uint8_t> pixels(AcquisitionFixture::IMAGE_BYTES);
    KvUserBuffer buffer(pixels.data(), pixels.size());
    ASSERT_EQ(slave.Grab(f.m_Channel, buffer, KvGrabFlag::NO_WAIT), KvCode::OK) << Message(slave);
    // NO_WAIT returns at once. With the master idle no image comes, so the buffer's event times
    // out after 300 ms.
    EXPECT_EQ(buffer.GetResultEvent().WaitForResult(300), KvCode::TIMEOUT) << "no image came";
    EXPECT_FALSE(f.m_Camera.m_Device.Acquisition().m_bAcquiring);
    EXPECT_EQ(f.m_Camera.m_Device.Acquisition().m_nMode, mode);
    // Every register write the simulated camera logged is checked: none may hit the
    // AcquisitionStart register.
    for (const auto& [address, value] : f.m_Camera.m_Device.RegisterWrites()) {
        EXPECT_NE(address, KvAcquisitionReg::START) << "AcquisitionStart was executed";
    }
    // Aborting ends the pending receive with a result other than OK within 5 seconds instead of
    // leaving it waiting.
    EXPECT_EQ(slave.AbortGrab(f.m_Channel), KvCode::OK);
    EXPECT_NE(buffer.GetResultEvent().WaitForResult(5000), KvCode::OK) << "the receive ended";
}

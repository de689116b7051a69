// Grabbing from another party's camera: arv-fake-gv-camera-0.8 on a loopback
// address of the private network name space.
#include <gtest/gtest.h>

#include <thread>

#include "GigEVisionTestCamera.h"
#include "GrabbingThread.h"
#include "KvDevice.h"
#include "KvImageBuffer.h"
#include "KvPerfMonitor.h"
#include "KvPixelType.h"
#include "KvUserBuffer.h"
#include "KvXMLDocument.h"
#include "SimChildProcess.h"

using namespace GenApi;
using namespace std::chrono_literals;

namespace {

// The address differs from the other peer test's, so the two fake cameras never share one.
constexpr const char* kPeer = "127.0.0.211";

}  // namespace

TEST(KvGigEVisionPeer, GrabsSingleAndContinuousFramesAndKeepsAConfiguration) {
    // The test is skipped, not failed, when the fake camera is not installed or the address cannot
    // be added.
    if (!SimHaveProgram("arv-fake-gv-camera-0.8") || !SimAddLoopbackAddress(kPeer)) {
        GTEST_SKIP() << "peer camera not installed or not in the private namespace";
    }
    SimChildProcess fake;
    ASSERT_TRUE(fake.Start({"arv-fake-gv-camera-0.8", "-i", kPeer}));
    KvConfig config;
    config.AddDevice();
    config.SetParameter(KvConfigParam::IP_ADDRESS, KvString(std::string("[") + kPeer + "]"));
    config.SetParameter(KvConfigParam::ANSWER_TIMEOUT, int64_t{500});
    // The queue outlives the device object and its worker.
    KvImageBuffer queue(1, 1, KvPixelID::GRAY8, 8);
    KvGigEVisionDevice device;
    KvResult connected = KvCode::NETWORK;
    // The test makes up to 50 attempts 100 ms apart, giving the child process about 5 s to start
    // answering.
    for (int attempt = 0; attempt < 50 && connected != KvCode::OK; ++attempt) {
        std::this_thread::sleep_for(100ms);  // until the camera serves
        connected = device.Connect(config, 0);
    }
    ASSERT_EQ(connected, KvCode::OK) << device.GetInfoString().str();
    EXPECT_EQ(TextParam(device, KvGigEVisionParam::XML_LOCATION), "local")
        << "the XML came from its memory";
    CNodeMapRef* map = nullptr;
    ASSERT_EQ(device.GetNodeMap(&map), KvCode::OK);
    CIntegerPtr width = map->_GetNode("Width");
    CIntegerPtr height = map->_GetNode("Height");
    CEnumerationPtr format = map->_GetNode("PixelFormat");
    ASSERT_TRUE(width.IsValid() && height.IsValid() && format.IsValid());
    // These values set the expected image size: 320 × 240 Mono8 is 76800 bytes, the size every
    // check below uses.
    width->SetValue(320);
    height->SetValue(240);
    format->FromString("Mono8");
    // The frame rate is set only if the camera's file has that node.
    if (CFloatPtr rate = map->_GetNode("AcquisitionFrameRate"); rate.IsValid()) {
        rate->SetValue(50.0);
    }

    // The queue was created at 1 × 1, and SetupBuffer must resize it from the camera's features to
    // 320 × 240 GRAY8.
    ASSERT_EQ(device.SetupBuffer(queue, 0), KvCode::OK) << device.GetInfoString().str();
    EXPECT_EQ(queue.GetPixelType(), KvPixelID::GRAY8);
    EXPECT_EQ(queue.GetBufferSize(), 320u * 240u);

    const KvChannel channel(0);
    std::vector<uint8_t> pixels(320 * 240);
    KvUserBuffer buffer(pixels.data(), pixels.size());
    // A single frame goes into a user buffer that is exactly one image long.
    ASSERT_EQ(device.Grab(channel, buffer, 0), KvCode::OK) << device.GetInfoString().str();
    EXPECT_EQ(buffer.GetImageInfo().GetWidth(), 320u);
    EXPECT_EQ(buffer.GetImageInfo().GetHeight(), 240u);
    EXPECT_EQ(buffer.GetImageInfo().GetImageSize(), pixels.size());

    ASSERT_EQ(device.StartGrabbing(channel, queue, 0), KvCode::OK) << device.GetInfoString().str();
    uint32_t previous = 0;
    for (int i = 0; i < 10; ++i) {
        KvReadSlot slot;
        // Each of the ten frames must arrive within 5000 of the time unit GetNextFilledBuffer
        // uses.
        ASSERT_EQ(queue.GetNextFilledBuffer(slot, 5000), KvCode::OK) << "image " << i;
        EXPECT_EQ(slot.m_Info.GetWidth(), 320u);
        EXPECT_EQ(slot.m_Info.GetImageSize(), pixels.size());
        // Image IDs must strictly increase. Because previous starts at 0, the first ID must be at
        // least 1.
        EXPECT_GT(slot.m_Info.GetImageID(), previous) << "in order";
        previous = slot.m_Info.GetImageID();
        // Every slot is released, so the eight-slot queue never fills while the ten frames are
        // taken.
        queue.ReleaseBuffer(slot.m_nSlot);
    }
    KvStreamStatistics stream;
    // The statistics are read only to explain a failure of the check below.
    device.GetDevice().GetStreamStatistics(channel, stream);
    EXPECT_EQ(device.GetPerformanceMonitor(channel).GetBadImageCount(), 0u)
        << "lost packets " << stream.m_nLostPackets << ", resend requests "
        << stream.m_nResendRequests << ", resent " << stream.m_nResentPackets << ", ignored "
        << stream.m_nIgnoredPackets << " (late " << stream.m_nLatePackets << "), overflows "
        << stream.m_nSocketOverflows << ", time-outs " << stream.m_nTimeouts << ", receiver "
        << static_cast<int>(stream.m_eReceiver);
    ASSERT_EQ(device.StopGrabbing(channel), KvCode::OK) << device.GetInfoString().str();

    // A configuration saved and restored on the peer's camera.
    KvXMLDocument doc;
    ASSERT_EQ(doc.CreateDocument("Camera_Interface_Application"), KvCode::OK);
    ASSERT_EQ(device.SaveToXML(doc), KvCode::OK) << device.GetInfoString().str();
    // The geometry is moved away from the saved values so that the load has something to restore.
    width->SetValue(640);
    height->SetValue(480);
    ASSERT_EQ(device.LoadFromXML(doc), KvCode::OK) << device.GetInfoString().str();
    EXPECT_EQ(width->GetValue(), 320);
    EXPECT_EQ(height->GetValue(), 240);
    EXPECT_EQ(format->ToString(), "Mono8");
    // A second SetupBuffer after the restore must again give 76800 bytes, showing the buffer
    // follows the restored features.
    ASSERT_EQ(device.SetupBuffer(queue, 0), KvCode::OK);
    EXPECT_EQ(queue.GetBufferSize(), 320u * 240u);
    EXPECT_EQ(device.Disconnect(), KvCode::OK);
}

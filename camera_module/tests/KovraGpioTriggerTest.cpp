// The look-up table programs of the camera object, run by the simulated ZE
// Redeze: its output Q0 triggers the camera, whose frames then arrive on the
// stream (127.0.164.2, inside scripts/netns).

#include <gtest/gtest.h>

#include "KovraDeviceBench.h"
#include "KvImageBuffer.h"
#include "KvPixelType.h"
#include "SimGvspSender.h"
#include "SimKovraFrames.h"

namespace {

constexpr uint32_t INPUT_A0 = 0x1;

// The bench with the device's stream running beside it.
struct StreamingBench {
    explicit StreamingBench(const std::string& address)
        : m_Bench(address, "VKR-Q1"),
          m_Source([this] { return m_Bench.m_Sim.VideoView(); }),
          m_Sender(m_Bench.m_Sim.Device(), m_Source) {
        std::string error;
        EXPECT_TRUE(m_Sender.Start(address, error)) << error;
    }
    ~StreamingBench() { m_Sender.Stop(); }

    int64_t Triggers() { return m_Bench.m_Sim.VideoView().m_nTriggeredFrames; }

    KovraDeviceBench m_Bench;
    SimKovraImageSource m_Source;
    SimGvspSender m_Sender;
};

}  // namespace

// The external trigger without delay (program 3): the edge the user chose on
// input A0 is the one that brings a frame, whichever it is.
TEST(KovraGpioTrigger, TheProgramRoutesTheChosenEdgeOfInputA0ToTheCamera) {
    StreamingBench rig("127.0.164.2");
    KvImageBuffer buffer(4, 1, KvPixelID::GRAY8);  // outlives the camera's grabbing
    auto camera = rig.m_Bench.Create("VKR-Q1");
    ASSERT_TRUE(camera);
    // A free-running camera owes nothing for the line's edges (program 0 routes A0 too).
    rig.m_Bench.m_Sim.SetInputs(INPUT_A0);
    rig.m_Bench.m_Sim.SetInputs(0);
    EXPECT_EQ(rig.Triggers(), 0);

    ASSERT_EQ(camera->SetParameter(KvString("Trigger Type"), int64_t{1}), KvCode::OK);
    ASSERT_EQ(camera->SetParameter(KvString("External Trigger Edge"), int64_t{1}), KvCode::OK);
    ASSERT_EQ(camera->SetParameter(KvString("Kovra GPIO Program"), int64_t{3}), KvCode::OK);
    ASSERT_EQ(camera->UpdateToCamera(false), KvCode::OK) << camera->GetInfoString().str();

    ASSERT_EQ(camera->SetupBuffer(&buffer), KvCode::OK);
    ASSERT_EQ(camera->StartGrabbing(0, &buffer), KvCode::OK);
    const int64_t before = rig.Triggers();
    KvReadSlot slot;

    rig.m_Bench.m_Sim.SetInputs(INPUT_A0);  // rising edge: one frame
    EXPECT_EQ(rig.Triggers(), before + 1);
    ASSERT_EQ(buffer.GetNextFilledBuffer(slot, 5000), KvCode::OK);
    EXPECT_EQ(slot.m_Info.GetImageSize(), 640u * 480);
    buffer.ReleaseBuffer(slot.m_nSlot);
    rig.m_Bench.m_Sim.SetInputs(0);  // falling edge: none
    EXPECT_EQ(rig.Triggers(), before + 1);

    // Falling edge: the push writes the program again, not inverted.
    ASSERT_EQ(camera->SetParameter(KvString("External Trigger Edge"), int64_t{0}), KvCode::OK);
    ASSERT_EQ(camera->UpdateToCamera(false), KvCode::OK) << camera->GetInfoString().str();
    const int64_t falling = rig.Triggers();
    rig.m_Bench.m_Sim.SetInputs(INPUT_A0);
    EXPECT_EQ(rig.Triggers(), falling);
    rig.m_Bench.m_Sim.SetInputs(0);
    EXPECT_EQ(rig.Triggers(), falling + 1);
    ASSERT_EQ(buffer.GetNextFilledBuffer(slot, 5000), KvCode::OK);
    buffer.ReleaseBuffer(slot.m_nSlot);
    EXPECT_EQ(camera->StopGrabbing(0), KvCode::OK);
}

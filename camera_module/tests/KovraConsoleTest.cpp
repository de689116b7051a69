// The console of a camera object against the simulated device: commands,
// refusals, the terminal pass-through, listeners and hidden polls
// (127.0.0.128, inside scripts/netns).

#include <gtest/gtest.h>

#include <chrono>

#include "KovraDeviceBench.h"
#include "SimIoBlocks.h"

namespace {

struct Recorder final : VarkelKovra::IConsoleListener {
    KvString m_sSeen;
    void OnConsoleText(KvString text) override { m_sSeen += text.view(); }
};

}  // namespace

TEST(KovraConsole, CommandsQueriesTerminalAndListenersOverTheDevice) {
    KovraDeviceBench bench("127.0.0.128", "VKR-R2");
    bench.Type("sst 1234");
    bench.Type("sem off");
    auto camera = bench.Create("VKR-R2");
    ASSERT_TRUE(camera);
    // The read-back turned the echo on again ("sem on").
    EXPECT_TRUE(bench.m_Sim.WithCamera([](KvSimKovraCamera& sim) { return sim.State().m_bEcho; }));

    // Construction read the camera's state.
    int64_t shutter = 0;
    bool enabled = false;
    camera->GetParameter(KvString("Shutter Time"), shutter);
    camera->GetParameter(KvString("Shutter Enable"), enabled);
    EXPECT_EQ(shutter, 1234);
    EXPECT_TRUE(enabled);
    KvString name, serial;
    camera->GetParameter(KvCameraParam::CAMERA_NAME, name);
    camera->GetParameter(KvCameraParam::SERIAL_NUMBER, serial);
    EXPECT_EQ(name, "VKR-R2-GE-1M");
    EXPECT_FALSE(serial.IsEmpty());

    // The read-back programmed the free-running GPIO program into the device.
    EXPECT_EQ(bench.m_Sim.IoBlocks().Program(), "Q1 = I5\r\nQ5 = I1\r\nQ4 = I7\r\nQ0 = I7\r\n");
    // An external trigger on the rising edge through the direct program.
    camera->SetParameter(KvString("Trigger Type"), int64_t{1});
    camera->SetParameter(KvString("Kovra GPIO Program"), int64_t{3});
    ASSERT_EQ(camera->UpdateToCamera(false), KvCode::OK) << camera->GetInfoString().str();
    EXPECT_EQ(bench.m_Sim.IoBlocks().Program(), "Q1 = I5\r\nQ5 =!I1\r\nQ0 =!I1\r\n");

    // The CC pulse generator runs with the free-running and the CC programs.
    EXPECT_EQ(camera->StartCCPulseGenerator(), KvCode::NOT_SUPPORTED) << "program 3";
    camera->SetParameter(KvString("Trigger Type"), int64_t{0});
    camera->SetParameter(KvString("Kovra GPIO Program"), int64_t{0});
    ASSERT_EQ(camera->UpdateToCamera(false), KvCode::OK) << camera->GetInfoString().str();
    ASSERT_EQ(camera->SetCCPulseGeneratorData(3000, 3000, 0, 10), KvCode::OK)
        << camera->GetInfoString().str();
    int64_t width = 0, delay = 0;
    uint32_t granularity = 9;
    unsigned long count = 0;
    ASSERT_EQ(camera->GetCCPulseGeneratorData(width, delay, granularity, count), KvCode::OK);
    EXPECT_EQ(width, 3000);
    EXPECT_EQ(delay, 3000);
    EXPECT_EQ(granularity, 0u);
    EXPECT_EQ(count, 10u);
    bool running = true;
    ASSERT_EQ(camera->IsCCPulseGeneratorStarted(running), KvCode::OK);
    EXPECT_FALSE(running);
    ASSERT_EQ(camera->StartCCPulseGenerator(), KvCode::OK) << camera->GetInfoString().str();
    ASSERT_EQ(camera->IsCCPulseGeneratorStarted(running), KvCode::OK);
    EXPECT_TRUE(running);
    ASSERT_EQ(camera->StopCCPulseGenerator(), KvCode::OK);
    ASSERT_EQ(camera->IsCCPulseGeneratorStarted(running), KvCode::OK);
    EXPECT_FALSE(running);

    int64_t microseconds = 0;
    ASSERT_EQ(camera->SetExtTriggerProgDelay(10), KvCode::OK) << camera->GetInfoString().str();
    ASSERT_EQ(camera->GetExtTriggerProgDelay(microseconds), KvCode::OK);
    EXPECT_EQ(microseconds, 10);
    unsigned long ticks = 0;
    ASSERT_EQ(camera->SetExtTriggerEncoderTicks(123), KvCode::OK);
    ASSERT_EQ(camera->GetExtTriggerEncoderTicks(ticks), KvCode::OK);
    EXPECT_EQ(ticks, 123u);

    // A judged command; a refusal is 17 and its text is the last error, once.
    // Its bytes reach the device one by one, at least 1 ms apart (a camera
    // takes no faster typing).
    EXPECT_EQ(camera->SendKovraCommand("std 5\r"), KvCode::OK);
    const auto frames = bench.m_Sim.SerialPorts().ReceivedFrames(1);
    ASSERT_GE(frames.size(), 6u);
    for (size_t i = frames.size() - 6; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].second, 1u) << "byte " << i;
        if (i > frames.size() - 6) {
            EXPECT_GE(frames[i].first - frames[i - 1].first, 1000000) << "byte " << i;
        }
    }
    EXPECT_EQ(camera->SendKovraCommand("std 999\r"), KvCode::REFUSED);
    KvString last;
    camera->GetParameter(KvString("Last Error String"), last);
    EXPECT_TRUE(last.Contains("Error: value out of range")) << last.str();
    camera->GetParameter(KvString("Last Error String"), last);
    EXPECT_EQ(last, "");

    // The terminal gets the raw reply, echo included, and nothing is judged.
    KvString reply;
    ASSERT_EQ(camera->SendTerminalCmd("gtd\r", reply, 0), KvCode::OK);
    EXPECT_TRUE(reply.StartsWith("gtd\r\n")) << reply.str();
    EXPECT_TRUE(reply.Contains("\r\n5\r\n")) << reply.str();
    ASSERT_EQ(camera->SendTerminalCmd("", reply, 0), KvCode::OK);
    EXPECT_EQ(reply, "") << "nothing was pending";

    // The listener sees all traffic except a hidden poll.
    Recorder recorder;
    camera->SetConsoleListener(&recorder);
    camera->ShowTemperaturePoll(false);
    double temperature = -1;
    EXPECT_EQ(camera->GetParameter(KvString("Current Temperature"), temperature), KvCode::OK);
    EXPECT_DOUBLE_EQ(temperature, 35.0);
    EXPECT_EQ(recorder.m_sSeen, "") << "the hidden poll: " << recorder.m_sSeen.str();
    double speed = -1;
    EXPECT_EQ(camera->GetParameter(KvString("Camera Speed"), speed), KvCode::OK);
    EXPECT_GT(speed, 0.0) << "free running again";
    EXPECT_TRUE(recorder.m_sSeen.Contains("gcs")) << recorder.m_sSeen.str();
    camera->SetConsoleListener(nullptr);

    // Setting sets: out of range without a word on the line; a user set
    // saved and loaded again brings its values back.
    EXPECT_EQ(camera->LoadFrom(3), KvCode::INVALID_ARGUMENT);
    EXPECT_EQ(camera->SaveTo(-1), KvCode::INVALID_ARGUMENT);
    ASSERT_EQ(camera->SetParameter(KvString("Trigger Duration"), int64_t{42}), KvCode::OK);
    ASSERT_EQ(camera->UpdateToCamera(false), KvCode::OK) << camera->GetInfoString().str();
    ASSERT_EQ(camera->SaveTo(1), KvCode::OK);
    ASSERT_EQ(camera->LoadFrom(0), KvCode::OK);
    int64_t duration = 0;
    camera->GetParameter(KvString("Trigger Duration"), duration);
    EXPECT_EQ(duration, 1) << "the factory set";
    ASSERT_EQ(camera->LoadFrom(1), KvCode::OK);
    camera->GetParameter(KvString("Trigger Duration"), duration);
    EXPECT_EQ(duration, 42) << "user set 1";
}

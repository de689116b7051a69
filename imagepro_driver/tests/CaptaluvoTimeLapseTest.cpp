// Time lapses through the host: the series of the shipped example on the
// host's virtual clock (files, names, contents and the timer's schedule),
// and, on the real clock, a camera that vanishes half-way.
#include "CaptaluvoBench.h"

using namespace captaluvo_test;

TEST(CaptaluvoTimeLapse, TheExampleSeriesTicksEachMinuteAndWritesEveryFrameAsATiffFile) {
    Folder folder("time-lapse");
    const std::vector<Picture> frames = KvtoolFrames("127.0.21.4", folder, "VKR-Q1", 4);
    ASSERT_EQ(frames.size(), 4u);

    Kvsim kvsim("127.0.21.3");
    // The configuration file as a user makes it without the camera programs.
    int status = -1;
    const std::string saved =
        SimRunProgram({KVTOOL_PATH, "--address", "127.0.21.3", "camera", "--type", "VKR-Q1",
                       "save-config", folder / "Config.xml"},
                      status, 60s);
    ASSERT_EQ(status, 0) << saved;
    WriteIni(folder / "host.ini", folder / "Config.xml");
    std::filesystem::create_directories(folder.m_Path / "series");
    const HostRun run = RunHost(folder, ReadText(IMAGEPRO_EXAMPLES_DIR "/time-lapse.ipscript"),
                                {"--virtual-clock", "--trace-timers"});
    ASSERT_EQ(run.m_nStatus, 0) << run.m_sOutput;

    // 125 s: a tick each minute, then the timer once more for 5 s, then the frame.
    const std::string schedule =
        "  timer 4112 set 60000 ms at 0 ms\n"
        "  time lapse frame 7 taking at 0 ms (user 0)\n"
        "  time lapse frame 7 saved at 0 ms (user 0)\n"
        "  timer 4112 tick at 60000 ms\n"
        "  timer 4112 tick at 120000 ms\n"
        "  timer 4112 set 5000 ms at 120000 ms\n"
        "  timer 4112 tick at 125000 ms\n"
        "  timer 4112 kill at 125000 ms\n"
        "  time lapse frame 8 taking at 125000 ms (user 0)\n"
        "  time lapse frame 8 saved at 125000 ms (user 0)\n"
        "  timer 4112 set 60000 ms at 125000 ms\n"
        "  timer 4112 tick at 185000 ms\n";
    EXPECT_TRUE(Shows(run, schedule)) << run.m_sOutput;
    // The last frame is taken once the timer is killed, and not set again.
    EXPECT_TRUE(Shows(run,
                      "  timer 4112 kill at 250000 ms\n"
                      "  time lapse frame 9 taking at 250000 ms (user 0)\n"
                      "  time lapse frame 9 saved at 250000 ms (user 0)\n"
                      "AcqTimeLapse = 0\n"))
        << run.m_sOutput;

    for (int i = 0; i < 3; ++i) {
        const std::string name = folder / ("series/frame" + std::to_string(7 + i) + ".TIF");
        EXPECT_EQ(Differences(ReadTiff(name), frames[static_cast<size_t>(i)]), 0u) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "series/frame10.TIF"));

    // The region 100..227 x 50..177 (right and bottom included) of the fourth frame.
    const Picture part = ReadTiff(folder / "series/part1.TIF");
    ASSERT_EQ(part.m_nWidth, 128u);
    ASSERT_EQ(part.m_nHeight, 128u);
    size_t wrong = 0;
    for (uint32_t y = 0; y < 128; ++y) {
        for (uint32_t x = 0; x < 128; ++x) {
            wrong += part.At(x, y) != frames[3].At(100 + x, 50 + y);
        }
    }
    EXPECT_EQ(wrong, 0u);
}

TEST(CaptaluvoTimeLapse, ACameraThatVanishesEndsTheSeriesAndKeepsTheFilesWritten) {
    Folder folder("vanishing");
    auto kvsim = std::make_unique<Kvsim>("127.0.21.5");
    WriteSetup(folder, "127.0.21.5", "VKR-Q1");
    WriteText(folder / "script.ipscript",
              "AcqOpen\n"
              "AcqTimeLapse frame 3 1 2 pause-after=1\n"
              "AcqControl 50 2\n"
              "AcqErrorMsg\n"
              "AcqClose\n");
    SimChildProcess host;
    ASSERT_TRUE(
        host.Start({IMAGEPRO_HOST_PATH, "--driver", CAPTALUVO_PATH, "--ini", folder / "host.ini",
                    "--output", folder.m_Path.string(), folder / "script.ipscript"},
                   false, true));
    ASSERT_TRUE(host.WaitForOutput("  paused\n", 60s)) << host.Output();
    kvsim.reset();
    host.WriteInput("\n");
    const int status = host.Finish(120s);
    const std::string& out = host.Output();

    EXPECT_EQ(status, 1) << out;
    // The grab of the second frame fails: no file for it, no word of it to the
    // callback, and the series ends with the saving's status.
    const size_t saved = out.find("  time lapse frame 1 saved");
    const size_t box = out.find("  box \"Aluvo RD7040-CL(tm)\": Could not grab image, because ");
    const size_t ended = out.find("AcqTimeLapse = 3 failed\n");
    ASSERT_NE(saved, std::string::npos) << out;
    ASSERT_NE(ended, std::string::npos) << out;
    EXPECT_LT(saved, box) << out;
    EXPECT_LT(box, ended) << out;
    EXPECT_EQ(out.find("  time lapse frame 2"), std::string::npos) << out;
    // The host carries on with the next calls: the single grab fails as well.
    EXPECT_NE(out.find("AcqControl = 1 failed\n> AcqErrorMsg"), std::string::npos) << out;
    EXPECT_NE(out.find("AcqClose = 0\n"), std::string::npos) << out;
    const Picture first = ReadTiff(folder / "frame1.TIF");
    EXPECT_EQ(first.m_nWidth, 640u);
    EXPECT_EQ(first.m_nHeight, 480u);
    EXPECT_FALSE(std::filesystem::exists(folder / "frame2.TIF"));
}

// The host's control codes answered as the host expects them, live and
// single grabbing, clearing, and the settings written to the host's ini file.
#include "CaptaluvoBench.h"

using namespace captaluvo_test;

TEST(CaptaluvoControls, TheHostsCodesAreAnswered) {
    Kvsim kvsim("127.0.21.12");
    Folder folder("controls");
    WriteSetup(folder, "127.0.21.12", "VKR-Q1");
    const HostRun run = RunHost(folder,
                                "AcqOpen\n"
                                "AcqControl 2\n"
                                "AcqControl 7\n"
                                "AcqControl 51\n"
                                "AcqControl 37\n"
                                "AcqControl 1001\n"
                                "AcqControl 0x8005\n"
                                "AcqControl 25 0 60\n"
                                "AcqControl 25 0 67\n"
                                "AcqControl 55\n"
                                "AcqControl 67\n"
                                "AcqControl 0x8034\n"
                                "AcqControl 50 1\n"
                                "AcqGetLine live.tif\n"
                                "AcqControl 50 0\n"
                                "AcqControl 50 2\n"
                                "AcqGetImage single.tif\n"
                                "AcqSnap\n"
                                "AcqClearScreen\n"
                                "AcqGetLine cleared.tif\n"
                                "AcqControl 54 0\n"
                                "AcqClose\n");
    const std::pair<const char*, const char*> answers[] = {
        {"AcqControl 2", "AcqControl = 1"},
        {"AcqControl 7", "AcqControl = 3"},
        {"AcqControl 51", "AcqControl = 3"},
        {"AcqControl 37", "AcqControl = 4095"},
        {"AcqControl 1001", "AcqControl = 0"},
        {"AcqControl 0x8005", "  name \"\"\nAcqControl = 33"},  // a query copies nothing
        {"AcqControl 25 0 60",
         "  capability at 28 = 8\n  capability at 84 = 1\n  capability at 192 = 1\n"
         "  capability at 200 = 1\n  capability at 208 = 1\n  capability at 220 = 1\n"
         "AcqControl = 0"},
        {"AcqControl 25 0 67",
         "  capability at 28 = 8\n  capability at 84 = 1\n  capability at 192 = 1\n"
         "  capability at 200 = 1\n  capability at 208 = 1\n  capability at 220 = 1\n"
         "  capability at 264 = 16\nAcqControl = 0"},
        {"AcqControl 55", "  rect 0 0 640 480\nAcqControl = 0"},
        {"AcqControl 67", "  values 1 1\nAcqControl = 0"},
        {"AcqControl 0x8034", "  binning 1 1\nAcqControl = 0"},
        {"AcqControl 50 1", "AcqControl = 2"},
        {"AcqGetLine live.tif", "AcqGetLine = 0"},
        {"AcqControl 50 0", "AcqControl = 2"},
        {"AcqControl 50 2", "AcqControl = 3"},
        {"AcqGetImage single.tif", "AcqGetImage = "},
        {"AcqSnap", "AcqSnap = 0"},
        {"AcqClearScreen", "AcqClearScreen = 0"},
        // Cleared: the frame that was there is gone, none is left to deliver.
        {"AcqGetLine cleared.tif", "  line 0 not delivered\nAcqGetLine = 1 failed"},
        {"AcqControl 54 0", "AcqControl = 0"},
    };
    size_t from = 0;
    for (const auto& [call, answer] : answers) {
        const std::string expected = "> " + std::string(call) + "\n" + answer;
        const size_t at = run.m_sOutput.find(expected, from);
        EXPECT_NE(at, std::string::npos) << expected << "\nin\n" << run.m_sOutput.substr(from);
        from = at == std::string::npos ? from : at + expected.size();
    }
    EXPECT_EQ(ReadTiff(folder / "live.tif").m_nWidth, 640u);
    EXPECT_EQ(ReadTiff(folder / "single.tif").m_nHeight, 480u);
    // Code 54 with 0 writes the settings into the driver's section, keeping the rest.
    EXPECT_EQ(ReadText(folder / "host.ini"), "[" + std::string(SECTION) + "]\nConfig=" +
                                                 (folder / "Config.xml") + "\nDevice=Default\n");
}

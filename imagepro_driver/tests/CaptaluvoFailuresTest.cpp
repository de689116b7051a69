// Every failure the driver reports, through the host: its message box (text
// and caption) and the code the entry answers.
#include "CaptaluvoBench.h"

using namespace captaluvo_test;

namespace {

// Every message box the driver shows is printed by the host with this caption; the expected texts
// below are appended after it and end with the button list and the button chosen.
const std::string BOX = "  box \"Aluvo RD7040-CL(tm)\": ";

struct OpenFailure {
    const char* m_pName;
    std::string m_sConfig;  // the file's text; empty: no file
    // Lines given to the host before AcqOpen, such as "Answer No", that pick the button of a
    // question; with none, the boxes below end in Yes or Ok.
    std::string m_sAnswers;
    std::vector<std::string> m_Boxes;  // after BOX; "FILE" stands for the file's name
};

// Only the first "FILE" is replaced, which is enough since each box text names the file at most
// once; a text without it comes back unchanged.
std::string WithFile(std::string text, const std::string& file) {
    const size_t at = text.find("FILE");
    if (at != std::string::npos) {
        text.replace(at, 4, file);
    }
    return text;
}

}  // namespace

TEST(CaptaluvoFailures, AConfigurationFileThatCannotBeUsedLeavesTheDriverClosed) {
    // A configuration element with no device in it, which the driver reads as an empty file.
    const std::string noDevice =
        "<Camera_Interface_Application><KvConfig version=\"1\" current=\"0\"/>"
        "</Camera_Interface_Application>";
    const OpenFailure cases[] = {
        {"missing, no new file",
         "",
         "Answer No\n",
         {"Could not load configuration file FILE: File or entry not found. Create new file? "
          "[Yes No] -> No"}},
        {"missing, a new file asked for",
         "",
         "",
         {"Could not load configuration file FILE: File or entry not found. Create new file? "
          "[Yes No] -> Yes",
          "Could not detect device because Not available or not supported [Ok] -> Ok"}},
        {"cut off",
         ReadText(KV_TEST_DATA_DIR "/cut-config.xml"),
         "Answer No\n",
         {"Could not load configuration file FILE: Malformed XML document. Create new file? "
          "[Yes No] -> No"}},
        {"no configuration in it",
         "<Camera_Interface_Application/>",
         "",
         {"Could not load configuration file FILE: File or entry not found [Ok] -> Ok"}},
        {"no device in it", noDevice, "", {"Configuration file FILEis empty. [Ok] -> Ok"}},
    };
    // If the cut-off file were read as empty text, the loop would skip writing it and the case
    // would quietly test a missing file instead.
    ASSERT_FALSE(cases[2].m_sConfig.empty());
    for (const OpenFailure& c : cases) {
        SCOPED_TRACE(c.m_pName);
        // Each case gets a folder of its own, so a file from one case cannot be found by the next.
        Folder folder("open-failure");
        const std::string file = folder / "Config.xml";
        // An empty text stands for a missing file, so nothing is written; the ini file below still
        // names it.
        if (!c.m_sConfig.empty()) {
            WriteText(file, c.m_sConfig);
        }
        WriteIni(folder / "host.ini", file);
        // AcqSnap and AcqControl 0 after the failed open show the driver stayed closed: the grab
        // answers 0 without grabbing, and code 0 is refused with -1.
        const HostRun run = RunHost(folder, c.m_sAnswers + "AcqOpen\nAcqSnap\nAcqControl 0\n");
        EXPECT_EQ(run.m_nStatus, 1) << run.m_sOutput;
        std::string expected;
        // The boxes are joined in the order shown, since the host prints them one after another
        // between the call and its result.
        for (const std::string& box : c.m_Boxes) {
            expected += BOX + WithFile(box, file) + "\n";
        }
        // Nothing may come between the echoed call, its boxes and the failure code, so an extra or
        // missing box breaks the match.
        EXPECT_TRUE(Shows(run, "> AcqOpen\n" + expected + "AcqOpen = 1 failed\n")) << run.m_sOutput;
        // Closed, the driver grabs nothing and answers no control but the host's two.
        EXPECT_TRUE(Shows(run, "AcqSnap = 0\n> AcqControl 0\nAcqControl = -1 failed\n"))
            << run.m_sOutput;
    }
}

TEST(CaptaluvoFailures, ADeviceThatDoesNotAnswerIsNamedWithItsFile) {
    Folder folder("unreachable");
    // No simulator listens at this address, and the setup names the device "Camera 9" even though
    // the file holds no device of that name.
    WriteSetup(folder, "127.0.21.7", "VKR-Q1", "Camera 9");
    const HostRun run = RunHost(folder, "AcqOpen\n");
    EXPECT_EQ(run.m_nStatus, 1) << run.m_sOutput;
    // No device of that name: the file's first one is tried, under the name asked for.
    EXPECT_TRUE(Shows(run, BOX + "Could not connect to device Camera 9 in file " +
                               (folder / "Config.xml") + ": "))
        << run.m_sOutput;
    EXPECT_TRUE(Shows(run, "AcqOpen = 1 failed\n")) << run.m_sOutput;
}

// Two devices are written to the file, and only the second, "Camera 2", has a simulator at its
// address, so opening succeeds only if the ini's device setting picks it over the first.
TEST(CaptaluvoFailures, TheDeviceSettingChoosesAmongTheDevicesOfTheFile) {
    Kvsim kvsim("127.0.21.9");
    Folder folder("device-choice");
    KvConfig config;
    // Each group of parameters is set right after the AddDevice of its device, so the order of
    // these calls decides which device gets which address and name.
    config.AddDevice();
    config.SetParameter(KvConfigParam::IP_ADDRESS, KvString("[127.0.21.7]"));
    config.SetParameter(KvConfigParam::DEVICE_NAME, KvString("Default"));
    config.SetParameter(KvConfigParam::CAMERA_TYPE, KvString("VKR-Q1"));
    config.AddDevice();
    config.SetParameter(KvConfigParam::IP_ADDRESS, KvString("[127.0.21.9]"));
    config.SetParameter(KvConfigParam::DEVICE_NAME, KvString("Camera 2"));
    config.SetParameter(KvConfigParam::CAMERA_TYPE, KvString("VKR-Q1"));
    KvXMLDocument doc;
    // The document's root has the same name as in the failure cases above.
    ASSERT_EQ(doc.CreateDocument("Camera_Interface_Application"), KvCode::OK);
    ASSERT_EQ(config.SaveToXML(doc), KvCode::OK);
    ASSERT_EQ(doc.SaveDocument(folder / "Config.xml"), KvCode::OK);
    // The third argument writes the device setting that the driver looks up in the file.
    WriteIni(folder / "host.ini", folder / "Config.xml", "Camera 2");
    const HostRun run = RunHost(folder, "AcqOpen\nAcqControl 0\nAcqClose\n");
    EXPECT_EQ(run.m_nStatus, 0) << run.m_sOutput;
    EXPECT_TRUE(Shows(run, "AcqOpen = 0\n> AcqControl 0\nAcqControl = 640\n")) << run.m_sOutput;
}

TEST(CaptaluvoFailures, ACameraTheRegistryCannotMakeOrLoadIsReported) {
    Kvsim kvsim("127.0.21.10");
    Folder folder("camera-failure");
    const std::string file = folder / "Config.xml";
    WriteIni(folder / "host.ini", file);

    // A camera type the registry has no module for, so the open fails before any connection.
    WriteConfig(file, "127.0.21.10", "VKR-ZZ");
    HostRun run = RunHost(folder, "AcqOpen\n");
    EXPECT_EQ(run.m_nStatus, 1) << run.m_sOutput;
    EXPECT_TRUE(Shows(run, BOX + "Could not load camera module for VKR-ZZ [Ok] -> Ok\n"
                                 "AcqOpen = 1 failed\n"))
        << run.m_sOutput;

    // A value the camera refuses spoils its whole section.
    WriteConfig(file, "127.0.21.10", "VKR-Q1");
    // With one refused value in the camera's section, the driver asks whether to use a default
    // configuration instead.
    ReplaceValue(file, "Shutter Time", "-5");
    // The two spaces before the button list are part of the driver's text and must be kept for the
    // match.
    const std::string question = BOX + "Could not load camera configuration from " + file +
                                 ". Use default config instead?  [Yes No] -> ";
    // Answering No leaves the driver closed, while Yes opens it with the defaults, which the
    // following run checks together with a grab and a close.
    run = RunHost(folder, "Answer No\nAcqOpen\n");
    EXPECT_EQ(run.m_nStatus, 1) << run.m_sOutput;
    EXPECT_TRUE(Shows(run, question + "No\nAcqOpen = 1 failed\n")) << run.m_sOutput;
    run = RunHost(folder, "Answer Yes\nAcqOpen\nAcqSnap\nAcqClose\n");
    EXPECT_EQ(run.m_nStatus, 0) << run.m_sOutput;
    EXPECT_TRUE(Shows(run, question + "Yes\nAcqOpen = 0\n")) << run.m_sOutput;
}

TEST(CaptaluvoFailures, RefusedCallsAnswerTheirCodes) {
    Kvsim kvsim("127.0.21.6");
    Folder folder("refused");
    WriteSetup(folder, "127.0.21.6", "VKR-Q1");
    // With 300000 given as the host's image memory, a full 640 x 480 frame of 307200 pixels does
    // not fit, which is what makes "big.tif" fail with -999.
    const HostRun run = RunHost(folder,
                                "AcqGetImage closed.tif\n"
                                "AcqAdd 2 2 closed.tif\n"
                                "AcqTimeLapse closed 2 1 2\n"
                                "AcqSoftPassThruOpen 0 0\n"
                                "AcqOpen\n"
                                "AcqOpen\n"
                                "AcqTimeLapse tl 2 1 1\n"
                                "AcqTimeLapse tl 2 1 2 0 0 640 479\n"
                                "AcqAdd 257 1 sum.tif\n"
                                "AcqAdd 2 0 sum.tif\n"
                                "AcqSnap\n"
                                "AcqGetImage big.tif\n"
                                "AcqGetImage wrong.tif image 999\n"
                                "AcqGetImage small.tif 64 64 6\n"
                                "AcqControl 55 0 null\n"
                                "AcqControl 66 0 null\n"
                                "AcqControl 67 0 null\n"
                                "AcqControl 0x8030 0 null\n"
                                "AcqControl 52 0 0 1\n"
                                "AcqControl 12345\n"
                                "AcqControl 21\n"
                                "AcqConfigDlgProc\n"
                                "AcqHardPassThruOpen\n"
                                "AcqSetPalette\n"
                                "AcqErrorMsg\n"
                                "AcqClose\n",
                                {"--image-memory", "300000"});
    // The overall status is 1 because several calls fail, even though AcqClose succeeds at the
    // end.
    EXPECT_EQ(run.m_nStatus, 1);
    // The first four calls come before AcqOpen and show the codes each entry answers while the
    // driver is closed.
    const std::pair<const char*, const char*> answers[] = {
        {"AcqGetImage closed.tif", "AcqGetImage = -1 failed"},
        {"AcqAdd 2 2 closed.tif", "AcqAdd = -1 failed"},
        {"AcqTimeLapse closed 2 1 2", "AcqTimeLapse = 1 failed"},
        {"AcqSoftPassThruOpen 0 0", "AcqSoftPassThruOpen = 1 failed"},
        {"AcqOpen", "AcqOpen = 0"},
        {"AcqOpen", "AcqOpen = 1 failed"},  // already open
        {"AcqTimeLapse tl 2 1 1", "AcqTimeLapse = 6 failed"},
        {"AcqTimeLapse tl 2 1 2 0 0 640 479", "AcqTimeLapse = 6 failed"},  // past the right edge
        {"AcqAdd 257 1 sum.tif", "AcqAdd = -6 failed"},
        {"AcqAdd 2 0 sum.tif", "AcqAdd = -6 failed"},
        {"AcqGetImage big.tif", "AcqGetImage = -999 failed"},  // beyond the host's memory
        {"AcqGetImage wrong.tif image 999", "AcqGetImage = -998 failed"},
        // 16-bit pixels cannot take the camera's 8-bit lines; the image stays the host's.
        {"AcqGetImage small.tif 64 64 6", "AcqGetImage = -998 failed"},
        {"AcqControl 55 0 null", "AcqControl = 6 failed"},
        {"AcqControl 66 0 null", "AcqControl = 6 failed"},
        {"AcqControl 67 0 null", "AcqControl = 6 failed"},
        {"AcqControl 0x8030 0 null", "AcqControl = 6 failed"},
        {"AcqControl 52 0 0 1", "AcqControl = 6 failed"},
        {"AcqControl 12345", "AcqControl = -1 failed"},
        {"AcqControl 21", "AcqControl = 26 failed"},
        {"AcqConfigDlgProc", "  dialog 100: no interface available\nAcqConfigDlgProc = -1 failed"},
        {"AcqHardPassThruOpen", "AcqHardPassThruOpen = 5 failed"},
        {"AcqSetPalette", "AcqSetPalette = 5 failed"},
        {"AcqErrorMsg", "  text \"\"\nAcqErrorMsg = 0"},
        {"AcqClose", "AcqClose = 0"},
    };
    size_t from = 0;
    for (const auto& [call, answer] : answers) {
        // Unlike the controls test, a newline follows the answer, so each code must match in full
        // rather than as a prefix.
        const std::string expected = "> " + std::string(call) + "\n" + answer + "\n";
        const size_t at = run.m_sOutput.find(expected, from);
        EXPECT_NE(at, std::string::npos) << expected << "in\n" << run.m_sOutput.substr(from);
        from = at == std::string::npos ? from : at + expected.size();
    }
    // None of these refusals shows a message box; they answer with codes only.
    EXPECT_FALSE(Shows(run, "  box ")) << run.m_sOutput;
}

TEST(CaptaluvoFailures, ACaptureWindowMustBeAMultipleOfFourAndItsAreaOfThirtyTwo) {
    // The simulator and the setup both use model VKR-S1, so the camera accepts a capture window
    // wider than 640.
    Kvsim kvsim("127.0.21.8", {"--model", "VKR-S1"});
    Folder folder("capture-rect");
    WriteSetup(folder, "127.0.21.8", "VKR-S1");
    const HostRun run = RunHost(folder,
                                "AcqOpen\n"
                                "AcqControl 48 0 0 0 642 480\n"
                                "AcqControl 48 0 0 0 640 482\n"
                                "AcqControl 48 0 0 0 644 484\n"
                                "AcqControl 48 0 0 0 648 484\n"
                                "AcqControl 0x8030\n"
                                "AcqControl 0\n"
                                "AcqControl 52 0 1 2\n"
                                "AcqControl 48 0 0 0 1000 480\n"
                                "AcqControl 0\n"
                                "AcqClose\n");
    // The three refused windows make the run's status 1, even though the later calls succeed.
    EXPECT_EQ(run.m_nStatus, 1) << run.m_sOutput;
    const std::string width = "Capture rect width (after binning) must be a multiple of 4!";
    const std::string height = "Capture rect height (after binning) must be a multiple of 4!";
    const std::string area =
        "Capture rect area (width * height, after binning) must be a multiple of 32!";
    // A width of 642 is 4 x 160 + 2, so it is refused before the height is checked.
    EXPECT_TRUE(Shows(run, "> AcqControl 48 0 0 0 642 480\n" + BOX + width +
                               " [Ok] -> Ok\nAcqControl = 6 failed\n"))
        << run.m_sOutput;
    EXPECT_TRUE(Shows(run, "> AcqControl 48 0 0 0 640 482\n" + BOX + height +
                               " [Ok] -> Ok\nAcqControl = 6 failed\n"))
        << run.m_sOutput;
    // A window of 644 x 484 has both sides divisible by 4, but its area of 311696 is 9740.5 times
    // 32, so only the area rule refuses it.
    EXPECT_TRUE(Shows(run, "> AcqControl 48 0 0 0 644 484\n" + BOX + area +
                               " [Ok] -> Ok\nAcqControl = 6 failed\n"))
        << run.m_sOutput;
    // A window of 648 x 484 has an area of 313632, which is 9801 times 32, so it is accepted, and
    // both code 0x8030 and code 0 then report it.
    EXPECT_TRUE(Shows(run,
                      "> AcqControl 48 0 0 0 648 484\nAcqControl = 0\n"
                      "> AcqControl 0x8030\n  rect 0 0 648 484\nAcqControl = 0\n"
                      "> AcqControl 0\nAcqControl = 648\n"))
        << run.m_sOutput;
    // After code 52 sets the binning, a width of 1000 is accepted and code 0 answers 500, so the
    // width is reported after binning: 500 and 480 are multiples of 4, and 240000 is 7500 times
    // 32.
    EXPECT_TRUE(Shows(run,
                      "> AcqControl 48 0 0 0 1000 480\nAcqControl = 0\n"
                      "> AcqControl 0\nAcqControl = 500\n"))
        << run.m_sOutput;
}

// kvtool camera against kvsim as a process (127.0.0.20 to .24): the Kovra
// camera created through the registry, its parameters read, set and pushed,
// its model identified over the console.
#include <gtest/gtest.h>

#include "KvToolKvsim.h"
#include "SimChildProcess.h"

namespace {

// Standard output and standard error together, in their order.
std::string Camera(const std::string& address, const std::vector<std::string>& words, int& status) {
    // exec keeps kvtool's own exit status, and 2>&1 merges standard error into standard output in
    // order. KVTOOL_PATH becomes $0 and the remaining words become $@.
    std::vector<std::string> argv = {
        "sh", "-c", "exec \"$0\" \"$@\" 2>&1", KVTOOL_PATH, "--address", address, "camera"};
    argv.insert(argv.end(), words.begin(), words.end());
    return SimRunProgram(argv, status);
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

TEST(KvtoolCamera, ListsGetsAndSetsThroughThePush) {
    Kvsim sim("127.0.0.20", {"--model", "VKR-T2"});
    int status = -1;
    std::string out = Camera("127.0.0.20", {"--type", "VKR-T2", "list"}, status);
    EXPECT_EQ(status, 0) << out;
    // Each row is name = value, then the range and type, then read-only where it applies. The
    // leading newline anchors the match at a row start.
    EXPECT_TRUE(Has(out, "\nShutter Time = 620  [620 .. 655350]  int64\n")) << out;
    EXPECT_TRUE(Has(out, "\nCamera Name = VKR-T2-GE-1M  text read-only\n")) << out;
    EXPECT_TRUE(Has(out, "\nConversion Flags = 0  [0 .. 4294967295]  int64 read-only\n")) << out;
    EXPECT_TRUE(Has(out, "\nKovra Test Point = ")) << "the last row";

    // The value is pushed to the camera: the reply's Result 0 line precedes the value read back.
    out = Camera("127.0.0.20", {"--type", "VKR-T2", "set", "Trigger Duration", "17"}, status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_TRUE(Has(out, "Result 0 (Success)\nTrigger Duration = 17\n")) << out;
    // The camera holds it: its own working settings, and a new object reads it back.
    out = SimRunProgram({KVTOOL_PATH, "--address", "127.0.0.20", "console", "gws"}, status);
    EXPECT_TRUE(Has(out, "td 17")) << out;
    // A new kvtool process builds a new object, which reads the value back from the camera.
    out = Camera("127.0.0.20", {"--type", "VKR-T2", "get", "Trigger Duration"}, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "17\n");

    // Clear above set: the camera refuses, the object puts both back.
    out =
        Camera("127.0.0.20", {"--type", "VKR-T2", "set", "Temperature Alarm Clear", "90"}, status);
    EXPECT_EQ(status, 1) << out;
    EXPECT_TRUE(Has(out, "Result 17 (")) << out;
    EXPECT_TRUE(Has(out, "Camera: stt 80 90")) << out;
    EXPECT_TRUE(Has(out, "Error")) << out;
    EXPECT_TRUE(Has(out, "Temperature Alarm Clear = 75\n")) << out;
    // The refused push must leave the Trigger Duration set earlier in place.
    out = SimRunProgram({KVTOOL_PATH, "--address", "127.0.0.20", "console", "gws"}, status);
    EXPECT_TRUE(Has(out, "td 17")) << "the earlier setting stays: " << out;
    out = Camera("127.0.0.20", {"--type", "VKR-T2", "get", "Temperature Alarm Clear"}, status);
    EXPECT_EQ(out, "75\n");
}

TEST(KvtoolCamera, RefusesWhatTheObjectCannotHoldBeforeTheCameraSeesIt) {
    Kvsim sim("127.0.0.21");
    struct Case {
        std::vector<std::string> m_Words;
        std::string m_sError;
    };
    // Type names match exactly, so the lower-case vkr-q1 is refused. Every case fails inside
    // kvtool, through a bad type, missing words, an unknown parameter, an out-of-range value or an
    // unparsable one.
    const Case cases[] = {
        {{"--type", "VKR-ZZ", "list"}, "Unknown camera type VKR-ZZ (known: VKR-T1, VKR-S1"},
        {{"--type", "vkr-q1", "list"}, "Unknown camera type vkr-q1"},
        {{"--type"}, "--type needs a model name"},
        {{"--type", "VKR-Q1"}, "camera needs a command"},
        {{"fly"}, "unknown camera command fly"},
        {{"get"}, "camera get takes 1 argument(s)"},
        {{"--type", "VKR-Q1", "get", "Wobble"}, "The camera has no parameter \"Wobble\""},
        {{"--type", "VKR-Q1", "set", "Shutter Time", "1"}, "out of range"},
        {{"--type", "VKR-Q1", "set", "Shutter Time", "fast"}, "Cannot set \"Shutter Time\""},
    };
    for (const Case& c : cases) {
        int status = -1;
        const std::string out = Camera("127.0.0.21", c.m_Words, status);
        EXPECT_EQ(status, 1) << out;
        EXPECT_TRUE(Has(out, c.m_sError)) << out;
        // No Result line means no command reached the camera.
        EXPECT_FALSE(Has(out, "Result")) << "nothing pushed: " << out;
    }
}

TEST(KvtoolCamera, IdentifiesTheModelOverTheConsole) {
    struct Case {
        std::vector<std::string> m_Sim;
        std::string m_sModel;
        std::string m_sName;
    };
    // Without --type the model is identified first, and that line precedes the value. A lower-case
    // simulator model is still reported in upper case.
    const Case cases[] = {
        {{}, "VKR-Q1", "VKR-Q1-GE-1M"},
        {{"--model", "VKR-S1", "--color"}, "VKR-S1", "VKR-S1-GE-1C"},
        {{"--model", "vkr-r4"}, "VKR-R4", "VKR-R4-GE-1M"},
    };
    for (const Case& c : cases) {
        // Each case's simulator is destroyed at the end of its iteration, before the next one
        // takes the same address.
        Kvsim sim("127.0.0.22", c.m_Sim);
        int status = -1;
        const std::string out = Camera("127.0.0.22", {"get", "Camera Name"}, status);
        EXPECT_EQ(status, 0) << out;
        EXPECT_EQ(out, "Identified camera model " + c.m_sModel + "\n" + c.m_sName + "\n");
    }

    // A plain GigE Vision camera has no Kovra console behind it.
    Kvsim plain("127.0.0.22", {"--gige"});
    // With --gige the simulator has no console, so identification fails and kvtool exits with 1
    // and its own prefix.
    int status = -1;
    const std::string out = Camera("127.0.0.22", {"list"}, status);
    EXPECT_EQ(status, 1) << out;
    EXPECT_TRUE(Has(out, "kvtool: ")) << out;
    EXPECT_FALSE(Has(out, "Identified")) << out;
}

TEST(KvtoolCamera, TerminalSendsEachLineAndPrintsTheReply) {
    Kvsim sim("127.0.0.23", {"--model", "VKR-R2"});
    int status = -1;
    // printf supplies four lines on standard input; the terminal sends each one and prints the
    // reply with its CR LF line ends.
    const std::string out =
        SimRunProgram({"sh", "-c",
                       std::string("printf 'gmn\\nstd 300\\nstd 12\\ngws\\n' | ") + KVTOOL_PATH +
                           " --address 127.0.0.23 camera --type VKR-R2 terminal"},
                      status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_TRUE(Has(out, "gmn\r\n\r\nVKR-R2-GE-1M\r\n\r\n:")) << out;
    EXPECT_TRUE(Has(out, "std 300\r\n\r\nError")) << "refusals are passed through: " << out;
    // The refused 300 leaves the following 12 in force, as gws then shows.
    EXPECT_TRUE(Has(out, "td 12")) << out;
}

// kvtool's console and serial link against kvsim as a process (127.0.0.110 to .114).
#include <gtest/gtest.h>

#include <regex>

#include "KvToolKvsim.h"
#include "SimChildProcess.h"

using namespace std::chrono_literals;

namespace {

// Runs kvtool's console on one command line made from the given words, which come after "console"
// as separate arguments. The cases show the echo joined with spaces: {"sst", "5"} comes back as
// "sst 5". status gets the exit status, and the captured output is returned.
std::string Console(const std::string& address, const std::vector<std::string>& line, int& status) {
    std::vector<std::string> argv = {KVTOOL_PATH, "--address", address, "console"};
    argv.insert(argv.end(), line.begin(), line.end());
    return SimRunProgram(argv, status);
}

}  // namespace

TEST(KvtoolConsole, OneLineAtATime) {
    // The answers follow these flags: the lower-case model comes back as "VKR-T2-GE-1C", with the
    // colour suffix "1C" where other tests see "1M", and gct reads "50.0 C" from --temperature 50.
    Kvsim sim("127.0.0.110", {"--model", "vkr-t2", "--color", "--temperature", "50"});
    struct Case {
        std::vector<std::string> m_Line;
        std::string m_sExpected;
    };
    // Each expectation only has to be a substring of the output. Some check the whole frame (echo,
    // CRLF pairs, ":" prompt), others only the value. gst sees 1000 because the separate sst call
    // before it changed the simulated camera, which lives as long as sim.
    const Case cases[] = {
        {{"gmn"}, "gmn\r\n\r\nVKR-T2-GE-1C\r\n\r\n:"},
        {{"sst", "5"}, "sst 5\r\n\r\nError: value out of range\r\n\r\n:"},
        {{"sst 1000"}, "OK"},
        {{"gst"}, "\r\n1000\r\n"},
        {{"gct"}, "50.0 C"},
        {{"slt", "1"}, "slt 1\r\n\r\nOK\r\n\r\n:"},  // 300 ms of work before the answer
    };
    int status = -1;
    const std::string info =
        SimRunProgram({KVTOOL_PATH, "--address", "127.0.0.110", "info"}, status);
    EXPECT_NE(info.find("Camera id:  1.2"), std::string::npos)
        << "the Kovra family and VKR-T2's place among the models: " << info;
    for (const Case& c : cases) {
        const std::string out = Console("127.0.0.110", c.m_Line, status);
        // The exit status is 0 even for "sst 5", whose out-of-range error comes back only as text
        // in the output.
        EXPECT_EQ(status, 0) << c.m_Line[0];
        EXPECT_NE(out.find(c.m_sExpected), std::string::npos) << c.m_Line[0] << ": " << out;
    }
}

TEST(KvtoolConsole, InteractiveFromStandardInput) {
    Kvsim sim("127.0.0.111");
    int status = -1;
    // The three lines reach kvtool's standard input through a pipe, and each one gets its answer
    // before end of input ends the run.
    const std::string out = SimRunProgram({"sh", "-c",
                                           std::string("printf 'gmn\\nsem off\\ngsv\\n' | ") +
                                               KVTOOL_PATH + " --address 127.0.0.111 console"},
                                          status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("VKR-Q1-GE-1M"), std::string::npos) << out;
    // The gsv answer starts on a new line with "SW ".
    EXPECT_NE(out.find("\r\nSW "), std::string::npos) << out;
}

TEST(KvtoolConsole, RefusesWhatItCannotDo) {
    int status = -1;
    SimRunProgram({KVSIM_PATH, "--address", "127.0.0.112", "--model", "VKR-ZZ"}, status);
    EXPECT_EQ(status, 2);
    SimRunProgram({KVSIM_PATH, "--address", "127.0.0.112", "--noise", "2"}, status);
    EXPECT_EQ(status, 2);
    // Nothing answers at this address.
    Console("127.0.0.112", {"gmn"}, status);
    // With no answer at the address, the console exits with 1, not 2.
    EXPECT_EQ(status, 1);
    SimRunProgram({KVTOOL_PATH, "--address", "127.0.0.112", "link-serial", "2"}, status);
    EXPECT_EQ(status, 1);
}

TEST(KvtoolConsole, PicocomThroughThePseudoTerminalLink) {
    if (!SimHaveProgram("picocom")) {
        GTEST_SKIP() << "picocom is not installed";
    }
    Kvsim sim("127.0.0.113", {"--model", "VKR-S1"});
    SimChildProcess link;
    ASSERT_TRUE(link.Start({KVTOOL_PATH, "--address", "127.0.0.113", "link-serial"}));
    // link-serial's first output line names the pseudo-terminal, and the regex below takes its
    // /dev/pts path from it.
    ASSERT_TRUE(link.WaitForOutput("\n", 10s)) << link.Output();
    std::smatch match;
    const std::string said = link.Output();
    ASSERT_TRUE(std::regex_search(said, match, std::regex("/dev/pts/[0-9]+"))) << said;
    int status = -1;
    const std::string out =
        SimRunProgram({"sh", "-c",
                       "picocom -q -b 9600 --exit-after 1500 --initstring \"$(printf 'gmn\\r')\" " +
                           match.str() + " </dev/null"},
                      status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("gmn\r\n\r\nVKR-S1-GE-1M\r\n\r\n:"), std::string::npos) << out;
    // A second session on the same link sees the camera remember the first.
    const std::string again = SimRunProgram(
        {"sh", "-c",
         "picocom -q -b 9600 --exit-after 1500 --initstring \"$(printf 'sem off\\r')\" " +
             match.str() + " </dev/null"},
        status);
    EXPECT_NE(again.find("OK"), std::string::npos) << again;
    // Kill returns the child's exit status, so 0 means link-serial ended normally on the signal.
    EXPECT_EQ(link.Kill(SIGTERM), 0) << "link-serial stops cleanly on SIGTERM";
}

TEST(KvtoolConsole, LineNoiseFromKvsimReachesTheHost) {
    Kvsim sim("127.0.0.114", {"--noise", "1", "--model", "VKR-R1"});
    int status = -1;
    const std::string out = Console("127.0.0.114", {"gmn"}, status);
    EXPECT_EQ(status, 0);
    // Every byte the camera sends is followed by a random one.
    const std::string clean = "gmn\r\n\r\nVKR-R1-GE-1M\r\n\r\n:";
    // The random bytes can't be matched, so only the length is checked: the clean answer is 24
    // bytes, so at least 48 must arrive.
    EXPECT_GE(out.size(), 2 * clean.size()) << out;
}

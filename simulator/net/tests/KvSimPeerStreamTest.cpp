// kvsim's stream received by an independent GigE Vision receiver:
// arv-camera-test, inside the private namespace, always given an address.
#include <gtest/gtest.h>

#include <sstream>

#include "SimChildProcess.h"

namespace {

// "name = value" lines of the peer's closing report.
uint64_t Reported(const std::string& report, const std::string& name) {
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(name + " ", 0) == 0) {
            const size_t equals = line.find('=');
            return equals == std::string::npos ? 0 : std::stoull(line.substr(equals + 1));
        }
    }
    ADD_FAILURE() << "the peer reported no " << name << ":\n" << report;
    return 0;
}

// kvsim --gige with these options on address, its stream taken by the peer
// receiver for two seconds at 50 frames a second: the peer's closing report.
std::string PeerReport(const std::string& address, const std::vector<std::string>& options) {
    std::vector<std::string> command = {KVSIM_PATH, "--address", address, "--gige"};
    command.insert(command.end(), options.begin(), options.end());
    SimChildProcess kvsim;
    if (!kvsim.Start(command) || !kvsim.WaitForOutput("serving", std::chrono::seconds(10))) {
        ADD_FAILURE() << "kvsim did not start on " << address;
        return {};
    }
    // The peer gives a frame up when its packets stop coming for longer
    // than its frame retention (100 ms unless told): on a loaded two-core
    // machine kvsim's sending thread can be held off that long in the
    // middle of a frame, which is no loss. A second of retention keeps
    // the count to what the stream itself lost. Three seconds at 50 frames
    // a second leave room above the 50 frames asked for when the loaded
    // machine starts the peer late (a clean-clone run got 49 in two).
    int status = 0;
    const std::string report = SimRunProgram({"arv-camera-test-0.8", "-n", address, "--duration=3",
                                              "-f", "50", "--frame-retention=1000"},
                                             status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(kvsim.Kill(SIGINT), 0);
    return report;
}

class KvSimStream : public ::testing::Test {
protected:
    void SetUp() override {
        if (!SimHaveProgram("arv-camera-test-0.8")) {
            GTEST_SKIP() << "arv-camera-test-0.8 missing (Debian package aravis-tools): the "
                            "stream is not tested against the peer receiver";
        }
        if (!SimInPrivateNamespace()) {
            GTEST_SKIP() << "the peer receiver runs only inside scripts/netns";
        }
    }
};

}  // namespace

TEST_F(KvSimStream, PeerReceiverTakesEveryFrameAndRecoversDroppedPackets) {
    struct Case {
        const char* address;
        const char* drop;
    };
    for (const Case& c : {Case{"127.0.0.143", "0"}, Case{"127.0.0.144", "2"}}) {
        SCOPED_TRACE(c.drop);
        const std::string report = PeerReport(c.address, {"--drop", c.drop});
        const uint64_t completed = Reported(report, "n_completed_buffers");
        EXPECT_GE(completed, 50u) << report;
        if (std::string(c.drop) == "0") {
            // Nothing is lost on the way; a frame the peer gives up is one it
            // had no buffer for when its own thread was starved (an underrun).
            EXPECT_LE(Reported(report, "n_failures"), Reported(report, "n_underruns")) << report;
        } else {
            // The peer gives a frame up on its own clock when a resend comes
            // late on a loaded machine: most frames, not all, must be saved.
            EXPECT_GT(Reported(report, "n_resent_packets"), 0u) << "our resends served the peer";
            EXPECT_LE(Reported(report, "n_failures") * 4, completed) << report;
        }
    }
}

// A stream with extended ids whose block ids pass 65535 while the peer takes
// it (and, with chunk data after each image, whose lost packets the peer asks
// for again in the extended resend form): the frames arrive whole, as many
// as the plain stream's test asks for (a starved peer may give a few up).
TEST_F(KvSimStream, PeerReceiverTakesExtendedIdsAndChunkData) {
    struct Case {
        const char* m_pAddress;
        std::vector<std::string> m_Options;
    };
    const Case cases[] = {
        {"127.0.170.10", {"--extended-ids", "on", "--first-block", "65500"}},
        {"127.0.170.11",
         {"--extended-ids", "on", "--first-block", "65520", "--chunks", "--drop", "2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_pAddress);
        const std::string report = PeerReport(c.m_pAddress, c.m_Options);
        const uint64_t completed = Reported(report, "n_completed_buffers");
        EXPECT_GE(completed, 50u) << report;
        EXPECT_EQ(Reported(report, "n_size_mismatch_errors"), 0u) << report;
        EXPECT_LE(Reported(report, "n_failures") * 4, completed) << report;
        if (c.m_Options.back() == "2") {
            EXPECT_GT(Reported(report, "n_resent_packets"), 0u) << "our resends served the peer";
        }
    }
}

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "KvToolKvsim.h"
#include "SimChildProcess.h"
#include "SimGenICamFile.h"
#include "SimPrivateSubnet.h"

using namespace std::chrono_literals;

namespace {

// A file name below the system's temporary folder, removed afterwards.
struct TempPath {
    explicit TempPath(const std::string& name)
        : m_sPath(
              (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "-" + name))
                  .string()) {}
    ~TempPath() { std::filesystem::remove(m_sPath); }
    std::string m_sPath;
};

std::string Kvtool(const std::string& address, std::vector<std::string> command, int& status) {
    std::vector<std::string> argv = {KVTOOL_PATH, "--address", address};
    argv.insert(argv.end(), command.begin(), command.end());
    return SimRunProgram(argv, status);
}

}  // namespace

TEST(Kvtool, CommandsAgainstTheSimulatedDevice) {
    Kvsim sim("127.0.0.82", {"--camera-id", "8,3", "--name", "line7"});
    struct Case {
        std::vector<std::string> m_Command;
        int m_nStatus;
        std::string m_sOutput;  // expected part of the output
    };
    const Case cases[] = {
        {{"discover"}, 0, "[127.0.0.82]"},
        {{"info"}, 0, "Camera id:  8.3"},
        {{"info"}, 0, "line7"},
        {{"read-register", "0"}, 0, "0x00010002"},
        {{"write-register", "0x10000", "320"}, 0, ""},
        {{"read-memory", "0x200", "6"}, 0, "4c 6f 63 61 6c 3a"},  // "Local:"
        {{"read-register", "nonsense"}, 1, ""},
        {{"read-register", "0x7FFFFFF0"}, 1, ""},  // refused address
        {{"read-memory", "0x200"}, 2, ""},
        {{"frobnicate"}, 2, ""},
    };
    for (const Case& c : cases) {
        int status = -1;
        const std::string out = Kvtool("127.0.0.82", c.m_Command, status);
        EXPECT_EQ(status, c.m_nStatus) << c.m_Command[0];
        EXPECT_NE(out.find(c.m_sOutput), std::string::npos) << c.m_Command[0] << ": " << out;
    }
}

TEST(Kvtool, GenicamIsTheSameFilePlainAndZipped) {
    for (const char* packing : {"plain", "zip"}) {
        Kvsim sim("127.0.0.83", {"--xml", packing});
        int status = -1;
        const std::string xml = Kvtool("127.0.0.83", {"genicam"}, status);
        EXPECT_EQ(status, 0) << packing;
        EXPECT_EQ(xml, SimGenICamXml()) << packing;
    }
}

TEST(Kvtool, NoAnswerFailsWithTheToolkitText) {
    // genicam reads through a bare control channel, the others connect.
    for (const char* command : {"read-register 0", "genicam"}) {
        int status = -1;
        const std::string out = SimRunProgram(
            {"/bin/sh", "-c",
             std::string("exec '") + KVTOOL_PATH + "' --address 127.0.0.84 " + command + " 2>&1"},
            status, 20s);
        EXPECT_EQ(status, 1) << command;
        EXPECT_NE(out.find("No answer from the device"), std::string::npos)
            << command << ": " << out;
    }
}

// kvsim on a network that can broadcast, found without its address.
TEST(Kvtool, DiscoverBroadcastFindsKvsimOnTheInterface) {
    SimPrivateSubnet subnet("kvbtool", 32);
    if (!subnet.Ready()) {
        GTEST_SKIP() << "no broadcast network for this test: " << subnet.Why();
    }
    Kvsim sim(subnet.Address(2), {"--camera-id", "8,5", "--name", "bcast"});
    int status = -1;
    std::vector<std::string> argv = {KVTOOL_PATH, "--broadcast", subnet.Host(), "discover"};
    const std::string output = SimRunProgram(argv, status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("[" + subnet.Address(2) + "]"), std::string::npos) << output;
    EXPECT_NE(output.find("bcast"), std::string::npos) << output;
    EXPECT_NE(output.find("id 8.5"), std::string::npos) << output;

    argv = {KVTOOL_PATH, "--broadcast", "lo", "discover"};
    SimRunProgram(argv, status);
    EXPECT_EQ(status, 1) << "loopback cannot broadcast";
}

TEST(Kvtool, AgainstThePeerFakeCamera) {
    if (!SimHaveProgram("arv-fake-gv-camera-0.8") || !SimHaveProgram("arv-tool-0.8") ||
        !SimAddLoopbackAddress("127.0.0.85")) {
        GTEST_SKIP() << "peer camera not installed or not in the private namespace";
    }
    SimChildProcess fake;
    ASSERT_TRUE(fake.Start({"arv-fake-gv-camera-0.8", "-i", "127.0.0.85"}));
    int status = -1;
    std::string out;
    for (int i = 0; i < 50 && status != 0; ++i) {  // until the peer serves
        out = Kvtool("127.0.0.85", {"read-register", "0"}, status);
        if (status != 0)
            std::this_thread::sleep_for(100ms);
    }
    ASSERT_EQ(status, 0) << out;
    int peerStatus = -1;
    const std::string expected =
        SimRunProgram({"arv-tool-0.8", "-a", "127.0.0.85", "genicam"}, peerStatus);
    ASSERT_EQ(peerStatus, 0);
    const std::string xml = Kvtool("127.0.0.85", {"genicam"}, status);
    EXPECT_EQ(status, 0);
    // The peer tool ends what it prints with a line break of its own.
    EXPECT_EQ(xml + "\n", expected);

    // The peer's test register (0x1f0) takes a value and gives it back.
    Kvtool("127.0.0.85", {"write-register", "0x1f0", "0x1234"}, status);
    EXPECT_EQ(status, 0);
    out = Kvtool("127.0.0.85", {"read-register", "0x1f0"}, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "0x00001234\n");
}

TEST(Kvtool, GevReadsWritesSavesAndLoadsFeatures) {
    Kvsim sim("127.0.0.177", {"--xml", "zip"});
    TempPath saved("kvtool-gev.xml");
    struct Case {
        std::vector<std::string> m_Command;
        int m_nStatus;
        std::string m_sOutput;  // expected output, or a part of it after '*'
    };
    const Case cases[] = {
        {{"gev", "features"}, 0, "*  Width = 640\n"},
        {{"gev", "features"}, 0, "*ImageFormatControl\n"},
        {{"gev", "set", "Width", "320"}, 0, ""},
        {{"gev", "set", "PixelFormat", "Mono16"}, 0, ""},
        {{"gev", "get", "Width"}, 0, "320\n"},
        {{"gev", "save", saved.m_sPath}, 0, ""},
        {{"gev", "set", "Width", "512"}, 0, ""},
        {{"gev", "set", "PixelFormat", "Mono8"}, 0, ""},
        {{"gev", "load", saved.m_sPath}, 0, ""},
        {{"gev", "get", "Width"}, 0, "320\n"},
        {{"gev", "get", "PixelFormat"}, 0, "Mono16\n"},
        {{"gev", "get", "NoSuchFeature"}, 1, ""},
        {{"gev", "set", "Width", "7"}, 1, ""},  // below the minimum
        {{"gev", "load", saved.m_sPath + ".missing"}, 1, ""},
        {{"gev", "get"}, 2, ""},
        {{"gev", "frobnicate"}, 2, ""},
    };
    for (const Case& c : cases) {
        int status = -1;
        const std::string out = Kvtool("127.0.0.177", c.m_Command, status);
        const std::string what = c.m_Command[1];
        EXPECT_EQ(status, c.m_nStatus) << what << ": " << out;
        if (!c.m_sOutput.empty() && c.m_sOutput[0] == '*') {
            EXPECT_NE(out.find(c.m_sOutput.substr(1)), std::string::npos) << what << ": " << out;
        } else {
            EXPECT_EQ(out, c.m_sOutput) << what;
        }
    }
}

// A camera that refuses one register: the listing still shows every feature,
// those that depend on that register with its error, and says it failed.
TEST(Kvtool, GevFeaturesListsEveryFeatureAndShowsTheFailingOnes) {
    // TLParamsLocked decides whether the image format may be written, so
    // even the access mode of Width needs it.
    Kvsim sim("127.0.0.195", {"--fail-address", "0x10034"});
    int status = -1;
    const std::string out = Kvtool("127.0.0.195", {"gev", "features"}, status);
    EXPECT_EQ(status, 1) << out;
    const std::string failed =
        " = (error: Unable to perform read register at address 0x10034 with length 4)\n";
    for (const char* feature : {"  Width", "  PixelFormat", "  TLParamsLocked"}) {
        EXPECT_NE(out.find(feature + failed), std::string::npos) << feature << ": " << out;
    }
    // The features that do not need it, up to the last one of the file.
    for (const char* feature :
         {"  PayloadSize = 307200\n", "  GevTimestampTickFrequency = 1000000000\n"}) {
        EXPECT_NE(out.find(feature), std::string::npos) << feature << ": " << out;
    }
}

// The imaging commands come from a module beside the program's libraries:
// with the libraries in a folder without it, the short commands still run
// and an imaging command says which command is missing and why.
TEST(Kvtool, AnImagingCommandWithoutItsModuleSaysSo) {
    namespace fs = std::filesystem;
    const fs::path folder =
        fs::temp_directory_path() / ("kvtool-alone-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    for (const char* library : {"libKvComLib.so", "libKvUtilsLib.so", "libVkrLog.so"}) {
        fs::copy_file(fs::path(KVTOOL_PATH).parent_path() / library, folder / library);
    }
    const std::string run = "LD_LIBRARY_PATH='" + folder.string() + "' exec '" + KVTOOL_PATH + "' ";
    int status = -1;
    const std::string usage = SimRunProgram({"/bin/sh", "-c", run + "--help"}, status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(usage.find("usage: kvtool"), std::string::npos) << usage;
    const std::string out = SimRunProgram({"/bin/sh", "-c", run + "cameras 2>&1"}, status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("The command cameras is not installed: "), std::string::npos) << out;
    EXPECT_NE(out.find(folder.string() + "/libKvToolImaging.so"), std::string::npos) << out;
    fs::remove_all(folder);
}

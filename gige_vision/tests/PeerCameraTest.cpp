// Our device library against another party's camera: arv-fake-gv-camera-0.8
// on a loopback address of the private network name space, its values read
// back with arv-tool-0.8.
#include <gtest/gtest.h>

#include <thread>

#include "GigEVisionTestCamera.h"
#include "KvDevice.h"
#include "PeerControlOutput.h"
#include "SimChildProcess.h"

using namespace GenApi;
using namespace std::chrono_literals;
namespace P = KvGigEVisionParam;

namespace {

// The fake camera and the tool are both given this address, which SimAddLoopbackAddress must first
// be able to add.
constexpr const char* kPeer = "127.0.0.178";

// The argument text is split on whitespace and added after "-a <peer>". The tool's output is
// returned with a 30 s limit, and its exit status is ignored.
std::string PeerTool(const std::string& arguments) {
    std::vector<std::string> argv = {"arv-tool-0.8", "-a", kPeer};
    std::istringstream words(arguments);
    for (std::string w; words >> w;) {
        argv.push_back(w);
    }
    int status = -1;
    return SimRunProgram(argv, status, 30s);
}

// Without control (a multicast slave's connection) the peer's client can
// read the camera while we hold our connection.
void PeerConfig(KvConfig& config, bool control) {
    // MULTI_TARGET_MODE and MASTER are set to opposite values, so exactly one of them is 1 in each
    // configuration. The address is passed in square brackets.
    config.AddDevice();
    config.SetParameter(KvConfigParam::MULTI_TARGET_MODE, int64_t{control ? 0 : 1});
    config.SetParameter(KvConfigParam::MASTER, int64_t{control ? 1 : 0});
    config.SetParameter(KvConfigParam::IP_ADDRESS, KvString(std::string("[") + kPeer + "]"));
    config.SetParameter(KvConfigParam::ANSWER_TIMEOUT, int64_t{500});
}

}  // namespace

TEST(KvGigEVisionPeer, FeaturesReadAndWriteAsThePeersClientSeesThem) {
    // The test is skipped, not failed, if either program is missing or the loopback address cannot
    // be added.
    if (!SimHaveProgram("arv-fake-gv-camera-0.8") || !SimHaveProgram("arv-tool-0.8") ||
        !SimAddLoopbackAddress(kPeer)) {
        GTEST_SKIP() << "peer camera not installed or not in the private namespace";
    }
    SimChildProcess fake;
    ASSERT_TRUE(fake.Start({"arv-fake-gv-camera-0.8", "-i", kPeer}));
    KvConfig watching, controlling;
    PeerConfig(watching, false);
    PeerConfig(controlling, true);
    KvGigEVisionDevice device;
    KvResult connected = KvCode::NETWORK;
    // The test makes up to 50 attempts 100 ms apart, about 5 s in all, to give the child process
    // time to start serving.
    for (int attempt = 0; attempt < 50 && connected != KvCode::OK; ++attempt) {
        std::this_thread::sleep_for(100ms);  // until the camera serves
        connected = device.Connect(watching, 0);
    }
    ASSERT_EQ(connected, KvCode::OK) << device.GetInfoString().str();
    EXPECT_EQ(TextParam(device, P::XML_LOCATION), "local") << "the XML came from its memory";
    // Packet resend as the camera announces it.
    uint32_t capability = 0;
    ASSERT_EQ(device.GetDevice().ReadRegister(0x0934, &capability), KvCode::OK);
    uint32_t attributes = 0;
    device.GetAttributes(P::IGNORE_MISSING_PACKETS, attributes);
    // The option must be read-only exactly when bit 0x4 of the register read above is clear.
    EXPECT_EQ((attributes & KV_ATTRIBUTE_READ_ONLY) != 0, (capability & 0x4) == 0);
    CNodeMapRef* map = nullptr;
    ASSERT_EQ(device.GetNodeMap(&map), KvCode::OK);

    CCategoryPtr root = map->_GetNode("Root");
    ASSERT_TRUE(root.IsValid());
    std::vector<INode*> features;
    std::set<INode*> seen;
    CollectFeatures(*root, features, seen);
    std::map<std::string, std::string> ours;
    for (INode* node : features) {
        SCOPED_TRACE(node->GetName());
        std::string text;
        ASSERT_NO_THROW(text = PeerStyleValue(*node));
        const EAccessMode mode = node->GetAccessMode();
        // Only readable features are compared, since the tool can report values only for those.
        if (mode == RO || mode == RW) {
            ours[node->GetName()] = text;
        }
    }
    // Requiring more than 20 features keeps the comparison from passing on an almost empty tree.
    ASSERT_GT(ours.size(), 20u);
    std::string names;
    for (const auto& entry : ours) {
        names += " " + entry.first;
    }
    // All names go to the tool in one call, for example "control Width Height".
    ExpectSameAsPeer(*map, ours, ParseControl(PeerTool("control" + names)));
    ASSERT_EQ(device.Disconnect(), KvCode::OK);

    // Writes through our node map are what the peer's client reads.
    ASSERT_EQ(device.Connect(controlling, 0), KvCode::OK) << device.GetInfoString().str();
    ASSERT_EQ(device.GetNodeMap(&map), KvCode::OK);
    CIntegerPtr(map->_GetNode("Width"))->SetValue(320);
    CIntegerPtr(map->_GetNode("Height"))->SetValue(240);
    CEnumerationPtr format = map->_GetNode("PixelFormat");
    StringList_t symbolics;
    format->GetSymbolics(symbolics);
    ASSERT_GE(symbolics.size(), 2u);
    // If the first symbolic is the current value, the second one is used, so the write always
    // changes the format.
    const std::string other = symbolics[0] == format->ToString() ? symbolics[1] : symbolics[0];
    format->FromString(other);
    // The controlling connection is closed before the tool reads, since only a connection without
    // control leaves the camera readable for the peer's client.
    ASSERT_EQ(device.Disconnect(), KvCode::OK);
    const auto peer = ParseControl(PeerTool("control Width Height PixelFormat"));
    ASSERT_EQ(peer.count("Width"), 1u);
    // Only the text before the first space is compared, because the tool's value may have more
    // text after the number.
    EXPECT_EQ(peer.at("Width").substr(0, peer.at("Width").find(' ')), "320");
    EXPECT_EQ(peer.at("Height").substr(0, peer.at("Height").find(' ')), "240");
    EXPECT_EQ(peer.at("PixelFormat"), other);
}

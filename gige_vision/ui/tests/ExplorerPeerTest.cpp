// The explorer on real devices: our simulated camera and the peer's fake
// camera on loopback addresses of the private network name space, read and
// written behind the explorer's back by the peer's client, arv-tool-0.8.
#include <thread>

#include "ErrorProvider.h"
#include "ExplorerFixture.h"
#include "GigEVisionTestCamera.h"
#include "KvMessageBoxRecorder.h"
#include "PeerControlOutput.h"
#include "SimChildProcess.h"
#include "ValIntWnd.h"

using namespace std::chrono_literals;

namespace {

// The simulated camera's loopback address, kept apart from every other address these tests use so
// that each camera listens on its own.
constexpr const char* kSimulated = "127.0.142.10";
constexpr const char* kPeerCamera = "127.0.142.11";

// Runs the peer's client in control mode against one device, with feature names to read or
// register writes appended. It waits up to 30 seconds and parses the output into name-to-text
// pairs. The exit status is never looked at, so callers judge success only by what was parsed.
std::map<std::string, std::string> PeerControl(const std::string& address,
                                               const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"arv-tool-0.8", "-a", address, "control"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    int status = -1;
    return ParseControl(SimRunProgram(argv, status, 30s));
}

// "320 min:16 max:1024" -> "320"
std::string ValueOf(const std::map<std::string, std::string>& values, const std::string& name) {
    const auto found = values.find(name);
    return found == values.end() ? "<missing>" : found->second.substr(0, found->second.find(' '));
}

}  // namespace

// The explorer edits four features of different kinds. The device is disconnected before the
// peer's client reads them back, so the check sees what reached the camera and not what this
// process holds.
TEST(ExplorerOnDevices, FeatureEditedInTheTreeIsWhatThePeersClientReads) {
    // Skips rather than fails where the client is absent or the private loopback addresses do not
    // exist.
    if (!SimHaveProgram("arv-tool-0.8") || !SimInPrivateNamespace()) {
        GTEST_SKIP() << "peer client not installed or not in the private namespace";
    }
    GigEVisionTestCamera camera(kSimulated);
    KvGigEVisionDevice device;
    ASSERT_EQ(device.Connect(camera.m_Config, 0), KvCode::OK) << device.GetInfoString().str();
    GenApi::CNodeMapRef* map = nullptr;
    ASSERT_EQ(device.GetNodeMap(&map), KvCode::OK);
    {
        // The recorder and the page live in this block, so both are gone before Disconnect tears
        // down the node map they use.
        KvMessageBoxRecorder boxes;
        ExplorerPageDriver driver(*map);
        ApplyText(driver.Select("Root/ImageFormatControl/Width"), 1054, "320");
        QWidget* format = driver.Select("Root/ImageFormatControl/PixelFormat");
        ExplorerPageDriver::Choose(EditorControl<QComboBox>(format, 1058), "Mono16");
        EXPECT_TRUE(KvClick(format, 1059));
        ApplyText(driver.Select("Root/AcquisitionControl/ExposureTime"), 1054, "2500");
        ApplyText(driver.Select("Root/DeviceControl/DeviceUserID"), 1029, "explorer");
        // Google Test builds the streamed message only when the expectation fails, so front() is
        // read only when at least one box was shown.
        EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown().front().m_sText.str();
    }
    ASSERT_EQ(device.Disconnect(), KvCode::OK);

    // A single client run reads all four features; ValueOf strips the limits the client prints
    // after each value.
    const auto peer =
        PeerControl(kSimulated, {"Width", "PixelFormat", "ExposureTime", "DeviceUserID"});
    EXPECT_EQ(ValueOf(peer, "Width"), "320");
    EXPECT_EQ(ValueOf(peer, "PixelFormat"), "Mono16");
    EXPECT_EQ(ValueOf(peer, "ExposureTime"), "2500");
    EXPECT_EQ(ValueOf(peer, "DeviceUserID"), "explorer");
}

// The register behind a feature is set past its limits without the explorer knowing. The explorer
// must then list the feature, show the raw value with an error in its editor, and drop the entry
// once a value in range is applied.
TEST(ExplorerOnDevices, ValueThePeersClientPutOutOfRangeIsListedAndMended) {
    // SimAddLoopbackAddress also sets up the peer camera's address; if it fails, the test is
    // outside the private namespace.
    if (!SimHaveProgram("arv-fake-gv-camera-0.8") || !SimHaveProgram("arv-tool-0.8") ||
        !SimAddLoopbackAddress(kPeerCamera)) {
        GTEST_SKIP() << "peer camera not installed or not in the private namespace";
    }
    SimChildProcess fake;
    ASSERT_TRUE(fake.Start({"arv-fake-gv-camera-0.8", "-i", kPeerCamera}));
    // BinningHorizontal (1 to 16) lies in the register at 0x108, which the
    // camera takes whatever is written.
    std::map<std::string, std::string> written;
    // The fake camera starts in the background, so the write is retried every 100 ms, up to 50
    // times. The loop ends at the first run whose output parsed to anything.
    for (int attempt = 0; attempt < 50 && written.empty(); ++attempt) {
        std::this_thread::sleep_for(100ms);  // until the camera serves
        written = PeerControl(kPeerCamera, {"R[0x108]=50"});
    }
    ASSERT_FALSE(written.empty()) << "the peer camera did not answer";

    KvConfig config;
    config.AddDevice();
    config.SetParameter(KvConfigParam::IP_ADDRESS, KvString(std::string("[") + kPeerCamera + "]"));
    config.SetParameter(KvConfigParam::ANSWER_TIMEOUT, int64_t{500});
    KvGigEVisionDevice device;
    ASSERT_EQ(device.Connect(config, 0), KvCode::OK) << device.GetInfoString().str();
    GenApi::CNodeMapRef* map = nullptr;
    ASSERT_EQ(device.GetNodeMap(&map), KvCode::OK);
    {
        KvMessageBoxRecorder boxes;
        ExplorerPageDriver driver(*map);
        // The list is checked straight after the page is built, with no refresh, so the entry must
        // come from building the page.
        const auto listed = ExplorerPageDriver::Entries(driver.Errors());
        EXPECT_NE(std::find(listed.begin(), listed.end(), "BinningHorizontal out of bounds"),
                  listed.end());
        EXPECT_TRUE(driver.Errors()->isEnabled());

        // Choosing the entry selects BinningHorizontal in the tree. That makes its editor the
        // visible one, still showing the raw 50 beside the out-of-bounds error.
        ExplorerPageDriver::Choose(driver.Errors(), "BinningHorizontal out of bounds");
        QWidget* binning = driver.VisibleEditor();
        ASSERT_NE(binning, nullptr);
        EXPECT_EQ(EditorControl<QLineEdit>(binning, 1054)->text(), "50");
        EXPECT_EQ(EditorControl<ErrorProvider>(binning, 1088)->GetError(),
                  ValIntWnd::OUT_OF_BOUNDS_TEXT);

        // 2 lies within 1 to 16. Applying it must clear both the list entry and the editor's error
        // without raising any message box.
        ApplyText(binning, 1054, "2");
        const auto after = ExplorerPageDriver::Entries(driver.Errors());
        EXPECT_EQ(std::find(after.begin(), after.end(), "BinningHorizontal out of bounds"),
                  after.end());
        EXPECT_TRUE(EditorControl<ErrorProvider>(binning, 1088)->GetError().isEmpty());
        EXPECT_TRUE(boxes.Shown().empty());
    }
    ASSERT_EQ(device.Disconnect(), KvCode::OK);
    // The value is read back after disconnecting, which shows the mend was written to the camera
    // and not only shown.
    EXPECT_EQ(ValueOf(PeerControl(kPeerCamera, {"BinningHorizontal"}), "BinningHorizontal"), "2");
}

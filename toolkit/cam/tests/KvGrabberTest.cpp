// Grabbers against simulated devices on loopback (run inside scripts/netns).
// Addresses: 127.0.0.120 to 127.0.0.124.

#include <gtest/gtest.h>

#include "KvConfig.h"
#include "KvGrabberMedium.h"
#include "SimUdpFrontEnd.h"

using namespace KvConfigParam;

namespace {

// A simulated GigE device served over UDP at the given address on the GVCP port for as long as the
// object lives. m_Device is declared before m_FrontEnd, so it is built first and is ready when the
// front end takes it.
struct SimDevice {
    explicit SimDevice(const std::string& address)
        : m_Device(Options(address)), m_FrontEnd(m_Device) {
        std::string error;
        // A front end that cannot start is recorded as a failure, but the object is still built
        // and the test goes on.
        EXPECT_TRUE(m_FrontEnd.Start(address, Gvcp::PORT, error)) << error;
    }
    static SimGigEOptions Options(const std::string& address) {
        SimGigEOptions options;
        options.m_Identity.m_nIp = *Gvcp::ParseIp(address);
        return options;
    }
    SimGigEDevice m_Device;
    SimUdpFrontEnd m_FrontEnd;
};

// ASSERT in this void helper returns only from the helper, not from the calling test. With one
// resend after the first try, an address with no device gives up after about two waits of 150 ms.
void AddEntry(KvConfig& config, const std::string& address) {
    ASSERT_EQ(config.AddDevice(), KvCode::OK);
    ASSERT_EQ(config.SetParameter(IP_ADDRESS, KvString("[" + address + "]")), KvCode::OK);
    ASSERT_EQ(config.SetParameter(ANSWER_TIMEOUT, int64_t{150}), KvCode::OK);
    ASSERT_EQ(config.SetParameter(RETRY_COUNT, int64_t{1}), KvCode::OK);
}

}  // namespace

TEST(KvGrabber, ConnectsItsDeviceAndCopiesTheDevicesErrorOnFailure) {
    SimDevice sim("127.0.0.120");
    KvConfig config;
    AddEntry(config, "127.0.0.120");

    KvGrabber grabber;
    ASSERT_EQ(grabber.Connect(config), KvCode::OK) << grabber.GetInfoString().str();
    EXPECT_TRUE(grabber.IsConnected());
    EXPECT_TRUE(grabber.GetDevice()->IsConnected());
    // A second Connect while connected is refused, not treated as a reconnect.
    EXPECT_EQ(grabber.Connect(config), KvCode::ALREADY_CONNECTED);
    EXPECT_EQ(grabber.Disconnect(), KvCode::OK);
    EXPECT_FALSE(grabber.GetDevice()->IsConnected());

    KvConfig nobody;
    AddEntry(nobody, "127.0.0.121");
    const KvResult result = grabber.Connect(nobody);
    EXPECT_NE(result, KvCode::OK);
    EXPECT_EQ(grabber.GetErrorInfo(), result);
    EXPECT_EQ(grabber.GetInfoString(), grabber.GetDevice()->GetInfoString());
}

// The medium grabber joins the configuration's current entry and the one after it.
TEST(KvGrabberMedium, JoinsTheCurrentEntryAndTheNextOrNeither) {
    SimDevice first("127.0.0.122");
    SimDevice second("127.0.0.123");
    KvConfig config;
    AddEntry(config, "127.0.0.122");
    AddEntry(config, "127.0.0.123");
    ASSERT_EQ(config.GoFirst(), KvCode::OK);

    KvGrabberMedium grabber;
    ASSERT_EQ(grabber.Connect(config), KvCode::OK) << grabber.GetInfoString().str();
    EXPECT_TRUE(grabber.GetDevice(0)->IsConnected());
    EXPECT_TRUE(grabber.GetDevice(1)->IsConnected());
    // Only two devices are joined, so a third index gives null.
    EXPECT_EQ(grabber.GetDevice(2), nullptr);
    EXPECT_EQ(grabber.GetDevice(), grabber.GetDevice(0)) << "the first carries the console";
    // Connect reads the entries without moving the caller's current position.
    EXPECT_EQ(config.GetCurrentDevice(), 0u) << "the caller's configuration did not move";
    EXPECT_EQ(grabber.Disconnect(), KvCode::OK);
    EXPECT_FALSE(grabber.GetDevice(1)->IsConnected());

    // From the last entry there is no second one.
    ASSERT_EQ(config.GoLast(), KvCode::OK);
    // With no entry after the current one, Connect fails with WRONG_STATE and device 0 is not left
    // connected.
    EXPECT_EQ(grabber.Connect(config), KvCode::WRONG_STATE);
    EXPECT_FALSE(grabber.GetDevice(0)->IsConnected());

    // A second device that does not answer leaves the first disconnected too.
    KvConfig half;
    AddEntry(half, "127.0.0.122");
    AddEntry(half, "127.0.0.124");
    ASSERT_EQ(half.GoFirst(), KvCode::OK);
    EXPECT_NE(grabber.Connect(half), KvCode::OK);
    EXPECT_FALSE(grabber.GetDevice(0)->IsConnected());
    EXPECT_FALSE(grabber.IsConnected());
}

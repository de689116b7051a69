// Receiving as members of a multicast group: a master aims the device's stream
// at the group, and a monitoring connection joins it. The camera runs on
// 127.0.164.4 and 127.0.164.5, inside scripts/netns, and its group is one of
// 239.255.0.0/16, which nothing outside the namespace ever sees.
#include <gtest/gtest.h>

#include "KvConfig.h"
#include "StreamingTestCamera.h"

using namespace KvConfigParam;

namespace {

constexpr uint32_t GROUP = 0xEFFFA401;  // 239.255.164.1
constexpr size_t IMAGE_BYTES = 320 * 240;

// The ASSERTs in this void helper return only from the helper, so a failed setting does not stop
// the test; the following Connect then fails and reports the info string.
void Entry(KvConfig& config, const std::string& address, int64_t master, const char* group) {
    ASSERT_EQ(config.AddDevice(), KvCode::OK);
    ASSERT_EQ(config.SetParameter(IP_ADDRESS, KvString("[" + address + "]")), KvCode::OK);
    ASSERT_EQ(config.SetParameter(ANSWER_TIMEOUT, int64_t{300}), KvCode::OK);
    ASSERT_EQ(config.SetParameter(MULTI_TARGET_MODE, int64_t{1}), KvCode::OK);
    ASSERT_EQ(config.SetParameter(MASTER, master), KvCode::OK);
    ASSERT_EQ(config.SetParameter(MULTICAST_ADDRESS, KvString(group)), KvCode::OK);
}

// One receive for a 320 by 240 image of one byte per pixel: Arm gives the buffer, the info block
// and the completion event to ReceiveData on channel 0, and the outcome is later read from m_Done
// and m_Info.
struct Receive {
    std::vector<uint8_t> m_Image = std::vector<uint8_t>(IMAGE_BYTES);
    DriverSharedMemory m_Info{};
    KvResultEvent m_Done{true, false};

    KvResult Arm(KvDevice& device) {
        return device.ReceiveData(KvChannel(0), m_Image.data(), m_Image.size(), &m_Done, &m_Info,
                                  nullptr, 0);
    }
};

}  // namespace

TEST(KvDeviceMulticast, MasterAndSlaveReceiveTheSameFramesThroughTheGroup) {
    const std::string address = "127.0.164.4";
    StreamingCamera camera(address);
    KvConfig masterEntry, slaveEntry;
    Entry(masterEntry, address, 1, "[239.255.164.1]");
    Entry(slaveEntry, address, 0, "");  // a slave takes the group from the device
    KvDevice master, slave;
    ASSERT_EQ(master.Connect(masterEntry), KvCode::OK) << master.GetInfoString().str();
    ASSERT_EQ(slave.Connect(slaveEntry), KvCode::OK) << slave.GetInfoString().str();

    const uint32_t features = KvDeviceReg::FEATURES_BASE;
    ASSERT_EQ(master.WriteRegister(features + SimCameraFeatures::WIDTH, 320), KvCode::OK);
    ASSERT_EQ(master.WriteRegister(features + SimCameraFeatures::HEIGHT, 240), KvCode::OK);
    ASSERT_EQ(master.WriteRegister(features + SimCameraFeatures::ACQUISITION_MODE,
                                   SimAcquisitionMode::SINGLE_FRAME),
              KvCode::OK);
    Receive atMaster, atSlave;
    // The destination is checked right after the master arms and before the slave joins, so the
    // test expects the master's receive, not the slave's, to aim the stream at the group.
    ASSERT_EQ(atMaster.Arm(master), KvCode::OK) << master.GetInfoString().str();
    EXPECT_EQ(camera.m_Device.StreamChannel().m_nDestinationIp, GROUP);
    // Both members are armed before the start because single-frame mode sends one frame only; a
    // member armed after the start would have no frame to receive.
    ASSERT_EQ(atSlave.Arm(slave), KvCode::OK) << slave.GetInfoString().str();
    ASSERT_EQ(master.WriteRegister(features + SimCameraFeatures::ACQUISITION_START, 1,
                                   KvDevice::ACCESS_CONTINUOUS_START),
              KvCode::OK);

    // A mismatch position equal to IMAGE_BYTES means no byte differs from the pattern for that
    // image ID, so each member got the whole frame intact.
    for (Receive* r : {&atMaster, &atSlave}) {
        ASSERT_EQ(r->m_Done.WaitForResult(5000), KvCode::OK);
        EXPECT_EQ(r->m_Info.m_nImageSize, IMAGE_BYTES);
        EXPECT_EQ(SimFindPatternMismatch(r->m_Info.m_nImageID, r->m_Image), IMAGE_BYTES);
    }
    EXPECT_EQ(atSlave.m_Info.m_nImageID, atMaster.m_Info.m_nImageID) << "one frame, two members";
}

TEST(KvDeviceMulticast, AMastersGroupMustBeAMulticastAddress) {
    const std::string address = "127.0.164.5";
    StreamingCamera camera(address);
    for (const char* group : {"[127.0.164.5]", "[240.0.0.1]", "[223.255.255.255]"}) {
        KvConfig entry;
        Entry(entry, address, 1, group);
        KvDevice master;
        // Every refusal must be complete: the call returns INVALID_ARGUMENT, no connection is left
        // open, and the info string names the multicast group as the cause.
        EXPECT_EQ(master.Connect(entry), KvCode::INVALID_ARGUMENT) << group;
        EXPECT_FALSE(master.IsConnected());
        EXPECT_NE(master.GetInfoString().str().find("multicast group"), std::string::npos);
    }
}

/*
 * Tests GvcpDiscovery against simulated devices on loopback addresses. Unicast discovery must skip
 * silent addresses, report an address named twice only once, and fill each entry with identity,
 * adapter and camera identification. Broadcast is refused on interfaces that cannot broadcast or
 * do not exist. ForceIp must move only the device whose MAC matches, and that device answers at
 * its new address from then on.
 */
#include <gtest/gtest.h>

#include "GvcpDiscovery.h"
#include "GvcpTestDevice.h"

TEST(GvcpDiscovery, UnicastFindsTheDevicesThatAnswerWithTheirCameraIdentification) {
    SimGigEOptions withCamera;
    withCamera.m_Identity.m_sUserName = "left";
    withCamera.m_Identity.m_Mac = {0x02, 0x4B, 0x56, 0, 0, 0x47};
    // These two values come back as m_nCameraId[0] and m_nCameraId[1] of the first device.
    withCamera.m_nCameraIdFirst = 3;
    withCamera.m_nCameraIdSecond = 1;
    SimGigEOptions nameless;
    // With an empty user name, discovery reports the model as the name instead.
    nameless.m_Identity.m_sUserName = "";
    GvcpTestDevice first("127.0.0.47", withCamera), second("127.0.0.48", nameless);

    GvcpDiscovery discovery;
    // Bounds how long the silent address can hold up the unicast search.
    discovery.SetAnswerTimeout(300);
    // 127.0.0.49 is silent; the first device is named twice and reported once.
    const KvString addresses[] = {"127.0.0.47", "127.0.0.48", "127.0.0.49", "127.0.0.47"};
    std::vector<GvcpDiscoveredDevice> found;
    ASSERT_EQ(discovery.DiscoverUnicast(addresses, found), KvCode::OK);
    ASSERT_EQ(found.size(), 2u);
    std::sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.m_sIp < b.m_sIp; });

    EXPECT_EQ(found[0].m_sName, "left");
    EXPECT_EQ(found[0].m_sIp, "127.0.0.47");
    EXPECT_EQ(found[0].m_sMac, "02:4B:56:00:00:47");
    EXPECT_EQ(found[0].m_sManufacturer, "Varkel Inc");
    // Answers come over the loopback interface, whose adapter id is reported as an all-zero MAC.
    EXPECT_EQ(found[0].m_sAdapterName, "lo");
    EXPECT_EQ(found[0].m_sAdapterID, "00:00:00:00:00:00");
    EXPECT_EQ(found[0].m_nCameraId[0], 3);
    EXPECT_EQ(found[0].m_nCameraId[1], 1);

    EXPECT_EQ(found[1].m_sName, found[1].m_sModel)
        << "a device without a user name goes by its model";
    EXPECT_EQ(found[1].m_nCameraId[0], 0);
}

TEST(GvcpDiscovery, BroadcastOnlyOnInterfacesThatCanBroadcast) {
    GvcpDiscovery discovery;
    std::vector<GvcpDiscoveredDevice> found;
    const KvString loopback[] = {"lo"}, missing[] = {"no-such-if0"};
    // lo cannot broadcast and so gives NOT_SUPPORTED; an unknown interface gives NOT_FOUND
    // instead.
    EXPECT_EQ(discovery.DiscoverBroadcast(loopback, found), KvCode::NOT_SUPPORTED);
    EXPECT_EQ(discovery.DiscoverBroadcast(missing, found), KvCode::NOT_FOUND);
    const KvString bad[] = {"255.255.255.255"};
    EXPECT_EQ(discovery.DiscoverUnicast(bad, found), KvCode::INVALID_ARGUMENT)
        << "unicast never broadcasts";
    EXPECT_TRUE(found.empty());
}

// The device takes the new address and answers there from then on: the
// acknowledge already comes from it. A command for another MAC changes nothing.
TEST(GvcpDiscovery, ForceIpMovesTheDeviceWithThatMacToItsNewAddress) {
    GvcpTestDevice sim("127.0.0.247");
    GvcpDiscovery discovery;
    discovery.SetAnswerTimeout(300);
    Gvcp::MacAddress mac = SimDeviceIdentity().m_Mac;
    const uint32_t before = *Gvcp::ParseIp("127.0.0.247"), after = *Gvcp::ParseIp("127.0.0.248");
    // Both the device's state and the address its front end listens on must change, since the
    // acknowledge already comes from the new address.
    ASSERT_EQ(discovery.ForceIp(mac, after, 0xFF000000, 0, 1, before), KvCode::OK)
        << discovery.GetInfoString().str();
    EXPECT_EQ(sim.m_Device.CurrentIp(), after);
    EXPECT_EQ(sim.m_FrontEnd.Address(), after);

    std::vector<GvcpDiscoveredDevice> found;
    const KvString both[] = {"127.0.0.247", "127.0.0.248"};
    ASSERT_EQ(discovery.DiscoverUnicast(both, found), KvCode::OK);
    ASSERT_EQ(found.size(), 1u) << "the old address is silent";
    EXPECT_EQ(found[0].m_sIp, "127.0.0.248");

    // Flipping the top bit of the first byte gives a MAC that no device has, so nobody
    // acknowledges and the device stays where it is.
    mac[0] ^= 0x80;
    EXPECT_EQ(discovery.ForceIp(mac, before, 0xFF000000, 0, 0, after), KvCode::TIMEOUT);
    EXPECT_NE(discovery.GetInfoString().str().find("No device with MAC"), std::string::npos);
    EXPECT_EQ(sim.m_Device.CurrentIp(), after);
}

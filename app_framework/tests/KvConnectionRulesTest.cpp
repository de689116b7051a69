// The connection page's rules without a window: fields, connect flags, the
// timing defaults a model suggests and what the option dialogs accept.
#include <gtest/gtest.h>

#include "KvConnectionRules.h"
#include "KvDevice.h"

TEST(KvConnectionRules, FieldsShowAddressesTheWayThePageDoes) {
    // Only a bracketed address is shown, with the brackets stripped; a bare address shows as
    // empty.
    EXPECT_EQ(KvIpField("[192.168.1.5]"), "192.168.1.5");
    EXPECT_EQ(KvIpField("192.168.1.5"), "") << "an address without its bracket is not shown";
    EXPECT_EQ(KvIpField(""), "");
    // Dash or colon separators become " : ", and the letters keep their case.
    EXPECT_EQ(KvMacField("00-11-22-aa-bb-cc"), "00 : 11 : 22 : aa : bb : cc");
    EXPECT_EQ(KvMacField("02:4B:56:00:01:B7"), "02 : 4B : 56 : 00 : 01 : B7");
}

TEST(KvConnectionRules, ConnectFlagsFollowThePageState) {
    struct Case {
        const char* m_pWhat;
        KvConnectState m_State;
        uint32_t m_nFlags;
        bool m_bNoData;
    };
    // The base state has a usable address and MAC, so each case changes one thing from a state in
    // which setting the IP can succeed.
    KvConnectState base;
    base.m_sIp = "[10.0.0.5]";
    base.m_sMac = "00:11:22:33:44:55";
    auto with = [&](auto change) {
        KvConnectState s = base;
        change(s);
        return s;
    };
    const Case cases[] = {
        {"defaults", base, 0, false},
        {"set IP", with([](auto& s) { s.m_bSetIpOnConnect = true; }), 0x0001, false},
        {"set IP, MAC with dashes", with([](auto& s) {
             s.m_bSetIpOnConnect = true;
             s.m_sMac = "00-11-22-33-44-55";
         }),
         0x0001, false},
        {"set IP without an address", with([](auto& s) {
             s.m_bSetIpOnConnect = true;
             s.m_sIp = "";
         }),
         0, false},
        {"set IP with a bad MAC", with([](auto& s) {
             s.m_bSetIpOnConnect = true;
             s.m_sMac = "00:11";
         }),
         0, false},
        {"no reconnection", with([](auto& s) { s.m_bInternalReconnection = false; }), 0x0002,
         false},
        {"no keep-alive", with([](auto& s) { s.m_bInterruptKeepAlive = false; }), 0x0200, false},
        {"multicast master not joining", with([](auto& s) {
             s.m_nMultiTargetMode = 1;
             s.m_bDoNotJoin = true;
         }),
         KvDevice::FLAG_MULTICAST_NO_DATA, true},
        {"multicast slave", with([](auto& s) {
             s.m_nMultiTargetMode = 1;
             s.m_bMaster = false;
             s.m_bDoNotJoin = true;
         }),
         0, false},
    };
    for (const Case& c : cases) {
        // noData starts as the opposite of the expected value, so the check proves KvConnectFlags
        // writes it in every case instead of leaving it as it was.
        bool noData = !c.m_bNoData;
        EXPECT_EQ(KvConnectFlags(c.m_State, noData), c.m_nFlags) << c.m_pWhat;
        EXPECT_EQ(noData, c.m_bNoData) << c.m_pWhat;
    }
}

// The expected packet timeouts are the request timeout less the time on the wire: 5000 − 4994 = 6,
// 100000 − 99980 = 20, 100000 − 99917 = 83 and 1000 − 684 = 316.
TEST(KvConnectionRules, TimingDefaultsByModel) {
    struct Case {
        const char* m_pModel;
        uint32_t m_nPacketSize, m_nRequestTimeout;
        uint32_t m_nFirst, m_nPacket;
    };
    const Case cases[] = {
        // 614400 bytes in 427 packets: 5000 / 427 = 11, raised to 20; 6 ms on the wire.
        {"VKR-Q1", 1440, 5000, 20, 4994},
        {"vkr-q2", 1440, 5000, 20, 4994},
        {"VKR-R1", 1000, 100000, 50, 99980},
        {"VKR-S2", 8192, 100000, 97, 99917},
        {"VKR-T2", 8000, 1000, 20, 684},
        // 316 ms on the wire with only 100 ms for the frame: no time left.
        {"VKR-T2", 8000, 100, 20, 0},
    };
    for (const Case& c : cases) {
        const auto t = KvSuggestTimings(c.m_pModel, c.m_nPacketSize, c.m_nRequestTimeout);
        ASSERT_TRUE(t) << c.m_pModel;
        EXPECT_EQ(t->m_nFirstPacketTimeout, c.m_nFirst) << c.m_pModel;
        EXPECT_EQ(t->m_nPacketTimeout, c.m_nPacket) << c.m_pModel;
        EXPECT_EQ(t->m_nRequestTimeout, c.m_nRequestTimeout);
        EXPECT_EQ(t->m_nPacketSize, c.m_nPacketSize);
    }
    // A generic GigE Vision device has no model frame size, and a packet size of 0 gives no packet
    // count, so both return no value.
    EXPECT_FALSE(KvSuggestTimings("Gigabit Ethernet Vision Protocol Device", 1440, 5000));
    EXPECT_FALSE(KvSuggestTimings("VKR-Q1", 0, 5000)) << "no packet count without a size";
}

TEST(KvConnectionRules, GroupAddressesAndStackPorts) {
    // The octets are packed with the first in the high byte: 0xE0=224, 0x40=64, 0x10=16, 0x01=1.
    EXPECT_EQ(KvParseGroupAddress("[224.64.16.1]"), 0xE0401001u);
    // The brackets are required, an octet above 255 is refused and three octets are not enough.
    EXPECT_FALSE(KvParseGroupAddress("224.64.16.1"));
    EXPECT_FALSE(KvParseGroupAddress("[224.64.300.1]"));
    EXPECT_FALSE(KvParseGroupAddress("[224.64.16]"));
    EXPECT_EQ(KvFormatGroupAddress(0xE0401001u), "[224.64.16.1]");

    // Ports 1 to 1023 are refused with a message. 0 and 1024 to 65535 pass with an empty text, and
    // 65536 is refused with some message.
    EXPECT_EQ(KvCheckStackPort(1023), "Value must not be between 1 and 1023");
    EXPECT_EQ(KvCheckStackPort(1), "Value must not be between 1 and 1023");
    EXPECT_EQ(KvCheckStackPort(0), "");
    EXPECT_EQ(KvCheckStackPort(1024), "");
    EXPECT_EQ(KvCheckStackPort(65535), "");
    EXPECT_NE(KvCheckStackPort(65536), "");
}

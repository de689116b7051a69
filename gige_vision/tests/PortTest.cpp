// The register port between the node map and the simulated camera.
#include <gtest/gtest.h>

#include <cstring>

#include "GigEVisionTestCamera.h"
#include "KvDevice.h"
#include "KvGigEVisionPort.h"
#include "KvGvcp.h"

namespace {

// The members are built in declaration order, camera, then device, then port, so the port receives
// an already-built device; Connect runs in the body, only after all three exist. A failed
// connection is only an expectation, so the test goes on and fails later.
struct ConnectedPort {
    explicit ConnectedPort(const std::string& address) : m_Camera(address), m_Port(m_Device) {
        EXPECT_EQ(m_Device.Connect(m_Camera.m_Config), KvCode::OK)
            << m_Device.GetInfoString().str();
    }
    // Reads through the device, not through the port, so tests can compare what the port wrote
    // with the register as a number in host order.
    uint32_t Register(uint32_t address) {
        // Starts from a fixed marker, so a read that stores nothing returns that marker and not a
        // zero that might pass.
        uint32_t value = 0xDEADBEEF;
        EXPECT_EQ(m_Device.ReadRegister(address, &value), KvCode::OK);
        return value;
    }
    GigEVisionTestCamera m_Camera;
    KvDevice m_Device;
    KvGigEVisionPort m_Port;
};

}  // namespace

TEST(KvGigEVisionPort, RegistersCrossInDeviceByteOrderAndBlocksAsMemory) {
    ConnectedPort p("127.0.0.170");
    EXPECT_EQ(p.m_Port.GetAccessMode(), GenApi::RW);
    uint8_t version[4] = {};
    p.m_Port.Read(version, Gvcp::Reg::VERSION, 4);
    const uint8_t expected[4] = {0x00, 0x01, 0x00, 0x02};  // 1.2, as the wire carries it
    EXPECT_EQ(std::memcmp(version, expected, 4), 0);

    // The four bytes are in wire order: 0x00 0x00 0x05 0x78 must arrive as the register value
    // 0x578 (1400).
    const uint8_t packetSize[4] = {0x00, 0x00, 0x05, 0x78};
    p.m_Port.Write(packetSize, Gvcp::Reg::SCPS0, 4);
    EXPECT_EQ(p.Register(Gvcp::Reg::SCPS0), 0x578u);

    // Longer reads are one block of device memory.
    char name[32] = {};
    p.m_Port.Read(name, Gvcp::Reg::MANUFACTURER_NAME, sizeof name);
    EXPECT_STREQ(name, "Varkel Inc");
    // Writes all 16 bytes, including the zeros after "renamed", as one block.
    const char user[16] = "renamed";
    p.m_Port.Write(user, Gvcp::Reg::USER_NAME, sizeof user);
    char back[16] = {};
    p.m_Port.Read(back, Gvcp::Reg::USER_NAME, sizeof back);
    EXPECT_STREQ(back, "renamed");

    // Shorter reads are not register accesses: the buffer stays as it was.
    uint8_t two[2] = {0xAB, 0xCD};
    EXPECT_NO_THROW(p.m_Port.Read(two, Gvcp::Reg::VERSION, 2));
    EXPECT_EQ(two[0], 0xAB);
    EXPECT_EQ(two[1], 0xCD);
}

TEST(KvGigEVisionPort, TransportRegistersAreNeverWritten) {
    ConnectedPort p("127.0.0.171");
    const uint8_t bytes[4] = {0x7F, 0x00, 0x00, 0x09};
    // Taken before the writes, so the check below shows that none of them changed it.
    const uint32_t scda0 = p.Register(Gvcp::Reg::SCDA0);
    for (int64_t address : {0x0A00, 0x0B00, 0x0B10, 0x0D00, 0x0D18, 0x0D40, 0x0D58, 0x9FC0}) {
        SCOPED_TRACE(address);
        EXPECT_FALSE(KvGigEVisionPort::IsWritable(address));
        // A write to a refused address is dropped without an exception.
        EXPECT_NO_THROW(p.m_Port.Write(bytes, address, 4));
    }
    EXPECT_EQ(p.Register(Gvcp::Reg::SCDA0), scda0);
    EXPECT_TRUE(p.m_Camera.m_Device.Controller().has_value()) << "the privilege was kept";
    // Neighbours of refused addresses, such as 0x0D04 beside 0x0D00 and 0x0D1C beside 0x0D18, stay
    // writable, so refusal covers the listed addresses and not every address between them.
    for (int64_t address : {0x0D04, 0x0D08, 0x0D1C, 0x0A04, 0xA000, 0x10000}) {
        EXPECT_TRUE(KvGigEVisionPort::IsWritable(address)) << address;
    }
}

TEST(KvGigEVisionPort, FailuresRaiseWithAddressInHexAndLengthInDecimal) {
    ConnectedPort p("127.0.0.172");
    uint8_t buffer[16] = {};
    // One row for each direction and for each of the two paths, the 4-byte register access and the
    // 16-byte block.
    const struct {
        bool m_bWrite;
        int64_t m_nLength;
        const char* m_pText;
    } rows[] = {
        {false, 4, "Unable to perform read register at address 0x7fff0000 with length 4"},
        {false, 16, "Unable to perform read register at address 0x7fff0000 with length 16"},
        {true, 4, "Unable to perform write register at address 0x7fff0000 with length 4"},
        {true, 16, "Unable to perform write register at address 0x7fff0000 with length 16"},
    };
    for (const auto& row : rows) {
        try {
            if (row.m_bWrite) {
                p.m_Port.Write(buffer, 0x7FFF0000, row.m_nLength);
            } else {
                p.m_Port.Read(buffer, 0x7FFF0000, row.m_nLength);
            }
            // Reached only when the call returned normally.
            ADD_FAILURE() << "no exception for " << row.m_pText;
        } catch (const GenICam::RuntimeException& e) {
            // The address appears as lowercase hex with 0x, the length in decimal.
            EXPECT_STREQ(e.GetDescription(), row.m_pText);
        }
    }
}

/*
 * Tests the simulated GigE Vision device by feeding GVCP commands straight into HandlePacket and
 * setting the clock by hand, with no sockets involved. The Device fixture holds the device
 * together with a time value that the tests advance themselves, and its helpers encode a command,
 * send it as HOST_A or HOST_B, and give back the acknowledge status and payload. The tests cover
 * control-channel privilege and heartbeat expiry, the status returned for bad input,
 * multi-register requests, discovery and force IP, the timestamp latch, reset and boot delay,
 * flash save groups, injected faults and overlapping acquisition runs. A fixture subclass keeps
 * the flash in a temporary file so a second device can load it, and a last test parses flash text
 * directly.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>

#include "KvByteOrder.h"
#include "KvDeviceRegisters.h"
#include "SimCameraFeatures.h"
#include "SimGigEDevice.h"

using namespace Gvcp;
using namespace std::chrono_literals;
using Clock = SimGigEDevice::Clock;

namespace {

// Both hosts share one IP and differ only by port, which is enough for the device to tell them
// apart.
const SimPeer HOST_A{0x7F000001, 50000};
const SimPeer HOST_B{0x7F000001, 50001};

class Device : public ::testing::Test {
protected:
    // The clock starts one hour after its epoch, so the tests can move time forward without ever
    // reaching zero.
    explicit Device(SimGigEOptions options = {})
        : m_tNow(Clock::time_point{} + 1h), m_Device(options, m_tNow) {}

    // Sends one command and returns the answer's header and payload copy.
    struct Answer {
        bool m_bAnswered = false;
        AckHeader m_Header;
        Bytes m_Payload;
    };
    // An empty reply comes back as unanswered; a reply that does not parse fails the test and is
    // reported as unanswered too.
    Answer Send(const Bytes& command, const SimPeer& from = HOST_A) {
        const Bytes reply = m_Device.HandlePacket(command, from, m_tNow);
        Answer answer;
        if (reply.empty()) {
            return answer;
        }
        const auto ack = ParseAck(reply);
        EXPECT_TRUE(ack) << "the device sent a malformed acknowledge";
        if (!ack) {
            return answer;
        }
        // Bytes 6 and 7 of the command carry its request id in big-endian order.
        EXPECT_EQ(ack->m_Header.m_nAckId, KvBigEndian::Get16(&command[6]))
            << "the answer must echo the request id";
        answer.m_bAnswered = true;
        answer.m_Header = ack->m_Header;
        answer.m_Payload.assign(ack->m_Payload.begin(), ack->m_Payload.end());
        return answer;
    }
    uint16_t NextId() { return ++m_nLastId; }

    // Returns only the status; the register written is the single address given.
    uint16_t Write(uint32_t address, uint32_t value, const SimPeer& from = HOST_A) {
        const RegisterWrite write{address, value};
        return Send(EncodeWriteRegCommand(NextId(), std::span(&write, 1)), from).m_Header.m_nStatus;
    }
    uint16_t Read(uint32_t address, uint32_t& value, const SimPeer& from = HOST_A) {
        const Answer answer = Send(EncodeReadRegCommand(NextId(), std::span(&address, 1)), from);
        // Gives 0 whenever the reply does not carry exactly one value, e.g. on a refused read.
        value = answer.m_Payload.size() == 4 ? KvBigEndian::Get32(answer.m_Payload.data()) : 0;
        return answer.m_Header.m_nStatus;
    }
    uint16_t ReadMem(uint32_t address, uint16_t count, Bytes* data = nullptr) {
        const Answer answer = Send(EncodeReadMemCommand(NextId(), address, count));
        if (data && answer.m_Payload.size() >= 4) {
            // Drops the 4-byte address at the head of the read-memory payload and keeps only the
            // data.
            data->assign(answer.m_Payload.begin() + 4, answer.m_Payload.end());
        }
        return answer.m_Header.m_nStatus;
    }

    // Declared before m_Device so that it is initialised first; the device's constructor reads it.
    Clock::time_point m_tNow;
    SimGigEDevice m_Device;
    uint16_t m_nLastId = 0;
};

}  // namespace

TEST_F(Device, OnlyTheControllerWritesButEveryoneReads) {
    EXPECT_EQ(Write(KvDeviceReg::FEATURES_BASE + SimCameraFeatures::WIDTH, 320),
              Status::ACCESS_DENIED)
        << "nobody holds control yet";
    ASSERT_EQ(Write(Reg::CCP, Ccp::CONTROL, HOST_A), Status::SUCCESS);
    EXPECT_EQ(m_Device.Controller(), HOST_A);

    // Once a host holds control, a second host can neither take it nor write, whether by register
    // or by memory.
    EXPECT_EQ(Write(Reg::CCP, Ccp::CONTROL, HOST_B), Status::ACCESS_DENIED);
    EXPECT_EQ(Write(KvDeviceReg::FEATURES_BASE, 320, HOST_B), Status::ACCESS_DENIED);
    const uint8_t name[16] = {'x'};
    const Bytes memWrite = EncodeWriteMemCommand(NextId(), Reg::USER_NAME, name);
    EXPECT_EQ(Send(memWrite, HOST_B).m_Header.m_nStatus, Status::ACCESS_DENIED);

    uint32_t value = 0;
    // Under plain control, other hosts can still read, including the values the controller has
    // written.
    EXPECT_EQ(Read(Reg::CCP, value, HOST_B), Status::SUCCESS);
    EXPECT_EQ(value, Ccp::CONTROL);
    EXPECT_EQ(Write(KvDeviceReg::FEATURES_BASE, 320, HOST_A), Status::SUCCESS);
    EXPECT_EQ(Read(KvDeviceReg::FEATURES_BASE, value, HOST_B), Status::SUCCESS);
    EXPECT_EQ(value, 320u);

    // Exclusive access shuts the others out of reading too.
    ASSERT_EQ(Write(Reg::CCP, Ccp::EXCLUSIVE, HOST_A), Status::SUCCESS);
    EXPECT_EQ(Read(Reg::VERSION, value, HOST_B), Status::ACCESS_DENIED);

    // Releasing the privilege lets the other host take it.
    ASSERT_EQ(Write(Reg::CCP, Ccp::RELEASED, HOST_A), Status::SUCCESS);
    EXPECT_EQ(Write(Reg::CCP, Ccp::CONTROL, HOST_B), Status::SUCCESS);
    EXPECT_EQ(m_Device.Controller(), HOST_B);
}

TEST_F(Device, HeartbeatExpiryDropsControlAndClosesTheStreamChannel) {
    ASSERT_EQ(Write(Reg::CCP, Ccp::CONTROL), Status::SUCCESS);
    ASSERT_EQ(Write(Reg::SCP0, 40000), Status::SUCCESS);
    // Sets a 1000 ms heartbeat.
    ASSERT_EQ(Write(Reg::HEARTBEAT_TIMEOUT, 1000), Status::SUCCESS);

    // Any command of the controller keeps the privilege alive.
    uint32_t value = 0;
    // Each 900 ms step stays within 1000 ms of the controller's previous read, so control is kept.
    for (int i = 0; i < 3; ++i) {
        m_tNow += 900ms;
        m_Device.Tick(m_tNow);
        ASSERT_EQ(Read(Reg::CCP, value), Status::SUCCESS);
        EXPECT_EQ(value, Ccp::CONTROL);
    }
    // Another host's traffic does not.
    m_tNow += 900ms;
    // The controller last spoke 900 ms ago; HOST_B's read here does not restart its timer.
    ASSERT_EQ(Read(Reg::CCP, value, HOST_B), Status::SUCCESS);
    m_tNow += 200ms;
    // Now 1100 ms have passed since the controller's last command, past the 1000 ms timeout, so
    // this Tick drops control.
    m_Device.Tick(m_tNow);
    EXPECT_FALSE(m_Device.Controller());
    EXPECT_EQ(Read(Reg::CCP, value), Status::SUCCESS);
    EXPECT_EQ(value, Ccp::RELEASED);
    EXPECT_EQ(Read(Reg::SCP0, value), Status::SUCCESS);
    // Losing control also clears SCP0, which closes the stream channel.
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(Write(Reg::CCP, Ccp::CONTROL, HOST_B), Status::SUCCESS) << "a newcomer may take over";
}

TEST_F(Device, HeartbeatDisableKeepsControl) {
    ASSERT_EQ(Write(Reg::CCP, Ccp::CONTROL), Status::SUCCESS);
    // Going by the test's name, writing 1 here turns the heartbeat off, so even an hour of silence
    // keeps HOST_A in control.
    ASSERT_EQ(Write(Reg::GVCP_CONFIG, 1), Status::SUCCESS);
    m_tNow += 1h;
    m_Device.Tick(m_tNow);
    EXPECT_EQ(m_Device.Controller(), HOST_A);
}

TEST_F(Device, BadAddressesLengthsAndValuesGetTheirStatus) {
    ASSERT_EQ(Write(Reg::CCP, Ccp::CONTROL), Status::SUCCESS);
    const uint32_t F = KvDeviceReg::FEATURES_BASE;
    uint32_t value = 0;
    struct Case {
        const char* name;
        uint16_t status;
        uint16_t expected;
    };
    // A read-register command for one address, widened by two bytes, with the low byte of its
    // length field set to 6, a length that is not a whole number of words.
    Bytes oddReadReg = EncodeReadRegCommand(NextId(), std::vector<uint32_t>{0});
    oddReadReg.resize(oddReadReg.size() + 2);
    oddReadReg[5] = 6;
    const uint32_t oneAddress = 0;
    Bytes noAck = EncodeReadRegCommand(NextId(), std::span(&oneAddress, 1));
    // Clears the flag byte that asks for an acknowledge.
    noAck[1] = 0;
    // The entries are built in order, so each command is sent and answered while the array is
    // being initialised; the loop below only compares the statuses.
    const Case cases[] = {
        {"unmapped address", Read(0x00500000, value), Status::INVALID_ADDRESS},
        {"reserved device-specific block", Read(KvDeviceReg::SERIAL_PORTS_BASE, value),
         Status::INVALID_ADDRESS},
        {"unaligned register", Read(0x0002, value), Status::BAD_ALIGNMENT},
        {"read-only bootstrap register", Write(Reg::VERSION, 5), Status::WRITE_PROTECT},
        {"read-only feature", Write(F + SimCameraFeatures::PAYLOAD_SIZE, 5), Status::WRITE_PROTECT},
        {"width off its increment", Write(F + SimCameraFeatures::WIDTH, 100),
         Status::INVALID_PARAMETER},
        {"width beyond the sensor", Write(F + SimCameraFeatures::WIDTH, 2048),
         Status::INVALID_PARAMETER},
        {"unknown pixel format", Write(F + SimCameraFeatures::PIXEL_FORMAT, 0x1234),
         Status::INVALID_PARAMETER},
        {"exposure not a number", Write(F + SimCameraFeatures::EXPOSURE_TIME, 0x7FC00000),
         Status::INVALID_PARAMETER},
        {"heartbeat timeout zero", Write(Reg::HEARTBEAT_TIMEOUT, 0), Status::INVALID_PARAMETER},
        {"privilege with unknown bits", Write(Reg::CCP, 0x10), Status::INVALID_PARAMETER},
        {"read memory of nothing", ReadMem(0, 0), Status::INVALID_PARAMETER},
        {"read memory beyond 536 bytes", ReadMem(0, 540), Status::INVALID_PARAMETER},
        {"read memory of an odd count", ReadMem(0, 6), Status::BAD_ALIGNMENT},
        {"read memory across the end of a block", ReadMem(Reg::BOOTSTRAP_END - 4, 8),
         Status::INVALID_ADDRESS},
        {"register list of an odd length", Send(oddReadReg).m_Header.m_nStatus,
         Status::INVALID_PARAMETER},
        {"unknown command",
         Send(Bytes{0x42, 1, 0x12, 0x34, 0, 0, 0, static_cast<uint8_t>(NextId())})
             .m_Header.m_nStatus,
         Status::NOT_IMPLEMENTED},
    };
    // Cases with an odd count or a block that runs past the end of the bootstrap area check
    // alignment and bounds before any data is read.
    for (const Case& c : cases) {
        EXPECT_EQ(c.status, c.expected) << c.name;
    }
    EXPECT_FALSE(Send(noAck).m_bAnswered) << "no acknowledge unless one is asked for";
    // The first byte, 0x41, differs from the key byte 0x42 used in the unknown-command case, and
    // such packets get no reply at all.
    EXPECT_FALSE(Send(Bytes{0x41, 1, 0, 0x80, 0, 0, 0, 1}).m_bAnswered) << "foreign key ignored";
}

TEST_F(Device, SeveralRegistersInOneRequest) {
    const uint32_t F = KvDeviceReg::FEATURES_BASE;
    const uint32_t addresses[] = {F + SimCameraFeatures::WIDTH, F + SimCameraFeatures::HEIGHT,
                                  F + SimCameraFeatures::PAYLOAD_SIZE, KvDeviceReg::CAMERA_ID};
    Answer answer = Send(EncodeReadRegCommand(NextId(), addresses));
    ASSERT_EQ(answer.m_Header.m_nStatus, Status::SUCCESS);
    // Before any write the device answers with its defaults in request order: 640 by 480, a
    // payload of 640*480 = 307200, and a camera id of 0.
    EXPECT_EQ(ParseReadRegAckPayload(answer.m_Payload, 4),
              (std::vector<uint32_t>{640, 480, 640 * 480, 0}));

    // A failing address stops the list; the values before it still come back.
    const uint32_t broken[] = {F + SimCameraFeatures::WIDTH, 0x00700000, F};
    answer = Send(EncodeReadRegCommand(NextId(), broken));
    EXPECT_EQ(answer.m_Header.m_nStatus, Status::INVALID_ADDRESS);
    // Only the width comes back: the list stops at the unmapped second address, and the third is
    // never read.
    EXPECT_EQ(answer.m_Payload.size(), 4u);

    ASSERT_EQ(Write(Reg::CCP, Ccp::CONTROL), Status::SUCCESS);
    const RegisterWrite writes[] = {{F + SimCameraFeatures::WIDTH, 320},
                                    {F + SimCameraFeatures::HEIGHT, 7},
                                    {F + SimCameraFeatures::OFFSET_X, 16}};
    answer = Send(EncodeWriteRegCommand(NextId(), writes));
    // Height 7 is refused at index 1, so width 320 at index 0 is written and offset 16 at index 2
    // is not.
    EXPECT_EQ(answer.m_Header.m_nStatus, Status::INVALID_PARAMETER);
    EXPECT_EQ(ParseWriteAckPayload(answer.m_Payload), 1) << "index of the refused pair";
    uint32_t value = 0;
    Read(F + SimCameraFeatures::WIDTH, value);
    EXPECT_EQ(value, 320u) << "pairs before the refused one are written";
    Read(F + SimCameraFeatures::OFFSET_X, value);
    EXPECT_EQ(value, 0u) << "pairs after it are not";
}

TEST_F(Device, DiscoveryAnswersWithTheBootstrapAndForceIpMovesTheDevice) {
    // Discovery is answered even for a host that holds no control.
    Answer answer = Send(EncodeDiscoveryCommand(NextId(), true), HOST_B);
    ASSERT_EQ(answer.m_Header.m_nAck, Ack::DISCOVERY);
    const auto info = ParseDiscoveryAckPayload(answer.m_Payload);
    ASSERT_TRUE(info);
    const SimDeviceIdentity identity;
    EXPECT_EQ(info->m_sManufacturer, identity.m_sManufacturer);
    EXPECT_EQ(info->m_sModel, "KvSim GigE Camera");
    EXPECT_EQ(info->m_sSerialNumber, identity.m_sSerialNumber);
    EXPECT_EQ(info->m_sUserName, identity.m_sUserName);
    EXPECT_EQ(info->m_Mac, identity.m_Mac);
    EXPECT_EQ(info->m_nIp, identity.m_nIp);

    ForceIpRequest request;
    request.m_Mac = identity.m_Mac;
    // Force IP is accepted without control when the MAC matches the device's own.
    request.m_nIp = 0x7F000063;
    request.m_nMask = 0xFFFF0000;
    answer = Send(EncodeForceIpCommand(NextId(), request));
    EXPECT_EQ(answer.m_Header.m_nAck, Ack::FORCEIP);
    EXPECT_EQ(answer.m_Header.m_nStatus, Status::SUCCESS);
    EXPECT_EQ(m_Device.CurrentIp(), 0x7F000063u);

    // Flipping one bit of the MAC makes the request address another device.
    request.m_Mac[5] ^= 1;
    request.m_nIp = 0x7F000064;
    EXPECT_FALSE(Send(EncodeForceIpCommand(NextId(), request)).m_bAnswered)
        << "a force IP for another MAC is not ours to answer";
    EXPECT_EQ(m_Device.CurrentIp(), 0x7F000063u);
}

TEST_F(Device, TimestampLatchesTheDeviceClock) {
    ASSERT_EQ(Write(Reg::CCP, Ccp::CONTROL), Status::SUCCESS);
    ASSERT_EQ(Write(Reg::TIMESTAMP_CONTROL, 1), Status::SUCCESS);  // reset
    // Between the reset and the latch the clock advances 1500 ms, which the device counts as
    // 1500000000 ticks, i.e. nanoseconds.
    m_tNow += 1500ms;
    ASSERT_EQ(Write(Reg::TIMESTAMP_CONTROL, 2), Status::SUCCESS);  // latch
    uint32_t high = 0, low = 0;
    // The latched value is split over two registers and rebuilt below as high << 32 | low.
    Read(Reg::TIMESTAMP_VALUE_HIGH, high);
    Read(Reg::TIMESTAMP_VALUE_LOW, low);
    EXPECT_EQ((uint64_t{high} << 32) | low, 1500000000u);
}

namespace {

std::string UserName(const Bytes& field) {
    // Stops at the first zero byte, or takes the whole field if it has none.
    return std::string(field.begin(), std::find(field.begin(), field.end(), 0));
}

}  // namespace

TEST_F(Device, ResetIsAcknowledgedThenSilentUntilBootedWithoutController) {
    const uint32_t F = KvDeviceReg::FEATURES_BASE;
    EXPECT_EQ(Write(KvDeviceReg::DEVICE_RESET, KvDeviceReg::DEVICE_RESET_KEY),
              Status::ACCESS_DENIED)
        << "only the controller may restart the device";
    ASSERT_EQ(Write(Reg::CCP, Ccp::CONTROL), Status::SUCCESS);
    ASSERT_EQ(Write(F + SimCameraFeatures::WIDTH, 320), Status::SUCCESS);
    ASSERT_EQ(Write(F + SimCameraFeatures::ACQUISITION_START, 1), Status::SUCCESS);
    // The source port is set on the device directly, as the stream side would do, and not through
    // a register write.
    m_Device.SetStreamSourcePort(40123);  // the stream's socket, which a restart keeps
    EXPECT_EQ(Write(KvDeviceReg::DEVICE_RESET, 1), Status::INVALID_PARAMETER)
        << "a stray value does not restart the device";
    EXPECT_EQ(m_Device.Controller(), HOST_A);

    EXPECT_EQ(Write(KvDeviceReg::DEVICE_RESET, KvDeviceReg::DEVICE_RESET_KEY), Status::SUCCESS);
    EXPECT_FALSE(m_Device.Controller());
    EXPECT_FALSE(m_Device.IsAcquiring());
    const SimGigEOptions defaults;
    // One millisecond short of the boot delay the device still stays silent, even to discovery.
    m_tNow += defaults.m_BootDelay - 1ms;
    EXPECT_FALSE(Send(EncodeDiscoveryCommand(NextId(), false)).m_bAnswered) << "still booting";

    // At exactly the boot delay it answers again, with no controller and the default
    // configuration.
    m_tNow += 1ms;
    uint32_t value = 0;
    ASSERT_EQ(Read(Reg::CCP, value), Status::SUCCESS);
    EXPECT_EQ(value, Ccp::RELEASED);
    ASSERT_EQ(Read(F + SimCameraFeatures::WIDTH, value), Status::SUCCESS);
    EXPECT_EQ(value, 640u) << "an unsaved configuration is gone";
    ASSERT_EQ(Read(Reg::SCSP0, value), Status::SUCCESS);
    EXPECT_EQ(value, 40123u) << "the stream still leaves from its port";
    EXPECT_EQ(Write(Reg::CCP, Ccp::CONTROL, HOST_B), Status::SUCCESS) << "anyone may take over";
}

TEST_F(Device, FlashKeepsTheGroupsAskedForAcrossAReset) {
    const uint32_t F = KvDeviceReg::FEATURES_BASE;
    const SimDeviceIdentity factory;
    uint32_t capabilities = 0;
    ASSERT_EQ(Read(KvDeviceReg::FLASH_CAPABILITIES, capabilities), Status::SUCCESS);
    EXPECT_EQ(capabilities,
              KvDeviceReg::FLASH_IP | KvDeviceReg::FLASH_NAME | KvDeviceReg::FLASH_CONFIG);

    // Changes the IP, the user name, the width and the gain in one go; a failed ASSERT inside a
    // lambda only leaves the lambda.
    auto change = [&] {
        ForceIpRequest request;
        request.m_Mac = factory.m_Mac;
        request.m_nIp = 0x7F0000B5;
        request.m_nMask = 0xFFFFFF00;
        ASSERT_EQ(Send(EncodeForceIpCommand(NextId(), request)).m_Header.m_nStatus,
                  Status::SUCCESS);
        ASSERT_EQ(Write(Reg::CCP, Ccp::CONTROL), Status::SUCCESS);
        const uint8_t name[16] = {'l', 'i', 'n', 'e', '-', '7'};
        ASSERT_EQ(Send(EncodeWriteMemCommand(NextId(), Reg::USER_NAME, name)).m_Header.m_nStatus,
                  Status::SUCCESS);
        ASSERT_EQ(Write(F + SimCameraFeatures::WIDTH, 320), Status::SUCCESS);
        ASSERT_EQ(Write(F + SimCameraFeatures::GAIN, std::bit_cast<uint32_t>(6.0f)),
                  Status::SUCCESS);
    };
    auto reset = [&] {
        ASSERT_EQ(Write(KvDeviceReg::DEVICE_RESET, KvDeviceReg::DEVICE_RESET_KEY), Status::SUCCESS);
        // An hour is far beyond the boot delay, so the device answers again once this returns.
        m_tNow += 1h;
    };
    struct Seen {
        uint32_t m_nIp, m_nIpConfig, m_nPersistentIp, m_nWidth, m_nGain;
        std::string m_sName;
    };
    auto seen = [&] {
        Seen s{};
        Read(Reg::CURRENT_IP, s.m_nIp);
        Read(Reg::IP_CONFIG_CURRENT, s.m_nIpConfig);
        Read(Reg::PERSISTENT_IP, s.m_nPersistentIp);
        Read(F + SimCameraFeatures::WIDTH, s.m_nWidth);
        Read(F + SimCameraFeatures::GAIN, s.m_nGain);
        Bytes name;
        ReadMem(Reg::USER_NAME, Reg::SHORT_FIELD_SIZE, &name);
        s.m_sName = UserName(name);
        return s;
    };

    // Everything kept.
    change();
    ASSERT_EQ(Write(KvDeviceReg::FLASH_SAVE,
                    KvDeviceReg::FLASH_IP | KvDeviceReg::FLASH_NAME | KvDeviceReg::FLASH_CONFIG),
              Status::SUCCESS);
    // Written after the save, this value is lost at the reset.
    ASSERT_EQ(Write(F + SimCameraFeatures::WIDTH, 480), Status::SUCCESS) << "after the save";
    reset();
    Seen s = seen();
    EXPECT_EQ(s.m_nIp, 0x7F0000B5u);
    EXPECT_EQ(s.m_nPersistentIp, 0x7F0000B5u);
    // 0x1 in IP_CONFIG_CURRENT marks the persistent-IP mode.
    EXPECT_EQ(s.m_nIpConfig, 0x1u) << "persistent IP";
    EXPECT_EQ(s.m_sName, "line-7");
    EXPECT_EQ(s.m_nWidth, 320u) << "the saved value, not the one written after the save";
    EXPECT_EQ(s.m_nGain, std::bit_cast<uint32_t>(6.0f));

    // Nothing kept: DHCP (the factory address), no name, the default configuration.
    change();
    // Saving no groups clears what the earlier save kept.
    ASSERT_EQ(Write(KvDeviceReg::FLASH_SAVE, 0), Status::SUCCESS);
    reset();
    s = seen();
    EXPECT_EQ(s.m_nIp, factory.m_nIp);
    EXPECT_EQ(s.m_nIpConfig, 0x6u) << "DHCP and link-local";
    EXPECT_EQ(s.m_nPersistentIp, 0u);
    EXPECT_EQ(s.m_sName, "");
    EXPECT_EQ(s.m_nWidth, 640u);
    EXPECT_EQ(s.m_nGain, std::bit_cast<uint32_t>(0.0f));

    // A group the device cannot keep refuses the whole save.
    change();
    // FLASH_STATE is not among the capabilities read above, and 0x10 is no known group, so each of
    // these saves is refused whole.
    for (uint32_t groups : {KvDeviceReg::FLASH_NAME | KvDeviceReg::FLASH_STATE, 0x10u}) {
        EXPECT_EQ(Write(KvDeviceReg::FLASH_SAVE, groups), Status::INVALID_PARAMETER) << groups;
    }
    // The name is still empty from the save of no groups, which shows the refused writes changed
    // nothing.
    EXPECT_EQ(m_Device.Flash().m_sUserName, "") << "the flash is untouched";

    // Memory writes reach the same rules as register writes.
    ASSERT_EQ(Write(Reg::CCP, Ccp::CONTROL), Status::SUCCESS);
    uint8_t word[4] = {};
    // A memory write carries the value as a big-endian word, the same encoding a register write
    // uses.
    KvBigEndian::Put32(word, KvDeviceReg::FLASH_NAME);
    ASSERT_EQ(
        Send(EncodeWriteMemCommand(NextId(), KvDeviceReg::FLASH_SAVE, word)).m_Header.m_nStatus,
        Status::SUCCESS);
    EXPECT_EQ(m_Device.Flash().m_sUserName, "line-7");
}

TEST_F(Device, FaultyAddressesAnswerTheirStatusUntilCleared) {
    ASSERT_EQ(Write(Reg::CCP, Ccp::CONTROL), Status::SUCCESS);
    const uint32_t height = KvDeviceReg::FEATURES_BASE + SimCameraFeatures::HEIGHT;
    const uint32_t lock = KvDeviceReg::FEATURES_BASE + SimCameraFeatures::TL_PARAMS_LOCKED;
    // The height fault gives no status and answers INVALID_ADDRESS; the lock fault gives
    // ACCESS_DENIED explicitly.
    m_Device.SetFaults({{height, 4}, {lock, 4, Status::ACCESS_DENIED}});
    uint32_t value = 0;
    EXPECT_EQ(Read(height, value), Status::INVALID_ADDRESS);
    EXPECT_EQ(Write(height, 240), Status::INVALID_ADDRESS);
    EXPECT_EQ(Read(lock, value), Status::ACCESS_DENIED);
    // A 16-byte memory read from the start of the features range covers the height register and so
    // fails as a whole.
    EXPECT_EQ(ReadMem(KvDeviceReg::FEATURES_BASE, 16), Status::INVALID_ADDRESS)
        << "a block that touches a faulty register";
    EXPECT_EQ(Read(height - 4, value), Status::SUCCESS) << "the register beside it answers";
    EXPECT_EQ(value, 640u);

    m_Device.SetFaults({});
    EXPECT_EQ(Read(height, value), Status::SUCCESS);
    // The height is still its default of 480, since the write made during the fault never got
    // through.
    EXPECT_EQ(value, 480u) << "the refused write left the register alone";
}

TEST_F(Device, AStartBeforeTheLastRunEndedBeginsANewRunThatTheOldRunsEndLeavesRunning) {
    // The stream sender ends a multi-frame run after its last frame; a host
    // that saw that frame may already have started the next run.
    struct Listener : SimStreamListener {
        // Records the flag passed with every acquisition change, in order.
        std::vector<bool> m_Changes;
        void OnAcquisitionChanged(bool acquiring) override { m_Changes.push_back(acquiring); }
        void OnPacketResend(const Gvcp::PacketResendRequest&) override {}
        void OnTestPacket() override {}
        uint16_t OnAddressChanged(uint32_t) override { return 0; }
    } listener;
    m_Device.SetStreamListener(&listener);
    const uint32_t F = KvDeviceReg::FEATURES_BASE;
    ASSERT_EQ(Write(Reg::CCP, Ccp::CONTROL), Status::SUCCESS);
    ASSERT_EQ(Write(F + SimCameraFeatures::ACQUISITION_START, 1), Status::SUCCESS);
    // Copies the run's state so that its start marker can be passed below, after a second start
    // has replaced it.
    const SimAcquisition first = m_Device.Acquisition();
    ASSERT_EQ(Write(F + SimCameraFeatures::ACQUISITION_START, 1), Status::SUCCESS);
    EXPECT_EQ(listener.m_Changes, (std::vector<bool>{true, true})) << "each start is told";

    // Ending the first run by its start marker does not touch the run that began after it.
    m_Device.FinishAcquisition(first.m_nStart);
    EXPECT_TRUE(m_Device.IsAcquiring()) << "the end of the first run stopped the second";
    m_Device.FinishAcquisition(m_Device.Acquisition().m_nStart);
    EXPECT_FALSE(m_Device.IsAcquiring());
    // The listener lives on the test's stack, so the device, which outlives the test body, must
    // not keep a pointer to it.
    m_Device.SetStreamListener(nullptr);
}

namespace {

// A device whose flash lives in a file of a folder of its own.
class FlashFileDevice : public Device {
protected:
    FlashFileDevice() : Device(Options()) {}
    // Removes the folder, and the flash file with it, after each test.
    ~FlashFileDevice() override { std::filesystem::remove_all(Folder()); }

    static std::string Folder() {
        // Names the folder with the process id so that concurrent test processes keep separate
        // folders.
        return ::testing::TempDir() + "kvsim-flash-" + std::to_string(getpid());
    }
    static SimGigEOptions Options() {
        // Runs before the base-class constructor, so the folder exists by the time the device
        // first touches its flash file.
        std::filesystem::create_directories(Folder());
        SimGigEOptions options;
        options.m_sFlashFile = Folder() + "/flash.txt";
        return options;
    }
};

}  // namespace

// What one run of the simulator saved, the next one comes up with: the
// name, the IP settings and the camera's configuration.
TEST_F(FlashFileDevice, TheNextDeviceComesUpWithTheSavedFlash) {
    const uint32_t F = KvDeviceReg::FEATURES_BASE;
    ASSERT_EQ(Write(Reg::CCP, Ccp::CONTROL), Status::SUCCESS);
    const uint8_t name[16] = {'l', 'i', 'n', 'e', ' ', '9'};
    ASSERT_EQ(Send(EncodeWriteMemCommand(NextId(), Reg::USER_NAME, name)).m_Header.m_nStatus,
              Status::SUCCESS);
    ASSERT_EQ(Write(F + SimCameraFeatures::WIDTH, 320), Status::SUCCESS);
    ASSERT_EQ(Write(F + SimCameraFeatures::OFFSET_X, 688), Status::SUCCESS);
    ASSERT_EQ(Write(F + SimCameraFeatures::PIXEL_FORMAT, 0x01080009), Status::SUCCESS);
    ASSERT_EQ(Write(F + SimCameraFeatures::GAIN, std::bit_cast<uint32_t>(6.1f)), Status::SUCCESS);
    ASSERT_EQ(Write(KvDeviceReg::FLASH_SAVE, KvDeviceReg::FLASH_NAME | KvDeviceReg::FLASH_CONFIG),
              Status::SUCCESS);

    // A second device on the same file loads what the first one saved.
    SimGigEDevice next(Options(), m_tNow);
    const SimFlash flash = next.Flash();
    EXPECT_EQ(flash.m_sUserName, "line 9");
    EXPECT_FALSE(flash.m_bPersistentIp) << "the address was not saved";
    EXPECT_EQ(flash.m_Configuration.m_fGainDb, 6.1f);
    const SimImageFormat format = next.ImageFormat();
    EXPECT_EQ(format.m_nWidth, 320u);
    EXPECT_EQ(format.m_nOffsetX, 688u);
    EXPECT_EQ(format.m_nPixelFormat, 0x01080009u);

    // A flash that cannot be written answers an error and keeps what it held.
    std::filesystem::remove_all(Folder());
    ASSERT_EQ(Write(F + SimCameraFeatures::WIDTH, 336), Status::SUCCESS);
    // The failed save answers ERROR and leaves the in-memory flash at the 320 saved earlier.
    EXPECT_EQ(Write(KvDeviceReg::FLASH_SAVE, KvDeviceReg::FLASH_CONFIG), Status::ERROR);
    EXPECT_EQ(m_Device.Flash().m_Configuration.m_nWidth, 320u);
}

// A flash text the device could not have written is refused with its reason
// and changes nothing.
TEST(SimFlashText, GarbledTextsAreRefusedWithTheirReason) {
    SimFlash saved;
    saved.m_nIp = 0x7F000005;
    saved.m_sUserName = "bench 7";
    saved.m_Configuration.m_nWidth = 512;
    // Text written by SimFlashText must parse back to the same values.
    const std::string good = SimFlashText(saved);
    SimFlash read;
    std::string error;
    ASSERT_TRUE(SimParseFlashText(good, read, error)) << error;
    EXPECT_EQ(read.m_sUserName, "bench 7");
    EXPECT_EQ(read.m_nIp, 0x7F000005u);
    EXPECT_EQ(read.m_Configuration.m_nWidth, 512u);

    // Each case edits one piece of the good text; the piece being replaced must appear in it.
    const auto replace = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const struct {
        std::string m_sText;
        const char* m_pReason;
    } cases[] = {
        {replace("name bench 7\n", ""), "the flash has no name"},
        {replace("width 512", "width 500"), "the camera refuses width 500"},
        {replace("ip 127.0.0.5", "ip 127.0.5"), "ip is not an IPv4 address"},
        {replace("persistent-ip 1", "persistent-ip yes"), "persistent-ip is 0 or 1"},
        {replace("name bench 7", "name a name far too long"), "longer than 15"},
        {good + "colour 1\n", "unknown key colour"},
        {good + "gain-db 3\n", "line 16"},
        {replace("gain-db 0", "gain-db loud"), "gain-db is not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_sText);
        SimFlash kept;
        kept.m_sUserName = "kept";
        // Every parse starts from a flash named "kept", which must come out unchanged.
        EXPECT_FALSE(SimParseFlashText(c.m_sText, kept, error));
        EXPECT_NE(error.find(c.m_pReason), std::string::npos) << error;
        EXPECT_EQ(kept.m_sUserName, "kept");
    }
}

// The capture module as a host's register accesses see it, without sockets.
#include <gtest/gtest.h>

#include <cmath>

#include "KvByteOrder.h"
#include "KvCaptureRegisters.h"
#include "KvGvcp.h"
#include "SimCaptureModule.h"
#include "SimSaa711x.h"
#include "SimTvp5145.h"

namespace C = KvCaptureReg;
using namespace Gvcp::Status;

namespace {

// Speaks in absolute addresses: each access subtracts C::BASE and moves values as big-endian
// words, as the module receives them.
struct Module {
    explicit Module(const char* preset) : m_Module(*SimCaptureModulePreset(preset)) {}

    uint16_t Write(uint32_t address, uint32_t value) {
        uint8_t bytes[4];
        KvBigEndian::Put32(bytes, value);
        return m_Module.Write(address - C::BASE, bytes);
    }
    uint32_t Read(uint32_t address) {
        uint8_t bytes[4] = {};
        EXPECT_EQ(m_Module.Read(address - C::BASE, bytes), SUCCESS);
        return KvBigEndian::Get32(bytes);
    }
    // Each value takes 8 bytes with the high 32 bits first, so -1 becomes eight 0xFF bytes.
    uint16_t WriteBlock(uint32_t type, std::vector<int64_t> values) {
        std::vector<uint8_t> bytes(8 * values.size());
        for (size_t i = 0; i < values.size(); ++i) {
            KvBigEndian::Put32(&bytes[8 * i], static_cast<uint32_t>(uint64_t(values[i]) >> 32));
            KvBigEndian::Put32(&bytes[8 * i + 4], static_cast<uint32_t>(values[i]));
        }
        return m_Module.Write(C::SettingsBlock(type) - C::BASE, bytes);
    }

    SimCaptureModule m_Module;
};

}  // namespace

// Order matters here. The reset hold comes before the data write so that the write fails.
// Releasing reset then brings CONTRAST back from 0x33 to its power-up 0x80 rather than keeping the
// written value.
TEST(SimCaptureModule, TheVideoControllerReportsEveryTransfer) {
    Module m("tvp5145");
    const auto reg = [](uint32_t n) { return C::VideoControllerRegister(n); };
    // Naming a register reads it.
    ASSERT_EQ(m.Write(reg(C::VC_ADDRESS), SimTvpReg::CONTRAST), SUCCESS);
    EXPECT_EQ(m.Read(reg(C::VC_STATUS)), C::VC_DONE);
    EXPECT_EQ(m.Read(reg(C::VC_DATA)), 0x80u);
    ASSERT_EQ(m.Write(reg(C::VC_STATUS), C::VC_DONE), SUCCESS);
    EXPECT_EQ(m.Read(reg(C::VC_STATUS)), 0u);
    // Data writes the named register.
    ASSERT_EQ(m.Write(reg(C::VC_DATA), 0x33), SUCCESS);
    EXPECT_EQ(m.m_Module.ChipRegister(0, SimTvpReg::CONTRAST), 0x33);
    // A chip held in reset answers nothing, and comes back with its power-up values.
    ASSERT_EQ(m.Write(C::DECODER_RESET, C::DECODER_RESET_HOLD), SUCCESS);
    ASSERT_EQ(m.Write(reg(C::VC_DATA), 0x44), SUCCESS);
    EXPECT_EQ(m.Read(reg(C::VC_STATUS)), C::VC_FAILED);
    const uint8_t read[] = {SimTvpReg::CONTRAST};
    EXPECT_FALSE(m.m_Module.I2cTransfer(C::TVP5145_ADDRESS, read));
    ASSERT_EQ(m.Write(C::DECODER_RESET, 0), SUCCESS);
    EXPECT_EQ(m.m_Module.I2cTransfer(C::TVP5145_ADDRESS, read), std::vector<uint8_t>{0x80});
    EXPECT_FALSE(m.m_Module.I2cTransfer(0x20, read)) << "no chip at that address";
}

TEST(SimCaptureModule, SettingsBlocksAreCheckedWholeAndProgramTheirChannelsDecoder) {
    Module m("saa7113");
    // The directory: four blocks per channel.
    ASSERT_EQ(m.Read(C::DIRECTORY), 8u);
    EXPECT_EQ(m.Read(C::DIRECTORY + 4), C::GROUP_GENERAL + 0u);
    // Picture of channel 1: brightness, contrast, saturation, hue.
    ASSERT_EQ(m.WriteBlock(C::GROUP_PICTURE + 1, {10, 20, 30, 200}), SUCCESS);
    EXPECT_EQ(m.m_Module.ChipRegister(1, SimSaaReg::HUE), 200);
    EXPECT_EQ(m.m_Module.ChipRegister(0, SimSaaReg::HUE), 0);
    // One value out of range: nothing of the block is taken.
    EXPECT_EQ(m.WriteBlock(C::GROUP_PICTURE + 1, {11, 200, 31, 0}), INVALID_PARAMETER);
    EXPECT_EQ(m.m_Module.ChipRegister(1, SimSaaReg::BRIGHTNESS), 10);
    // The SAA7113 has neither the SAA7115's filters nor a third channel.
    EXPECT_EQ(m.WriteBlock(C::GROUP_SAA7115_FILTERS, {0}), INVALID_ADDRESS);
    EXPECT_EQ(m.WriteBlock(C::GROUP_PICTURE + 2, {0}), INVALID_ADDRESS);
    // The general block's progressive slots are not offered here and are ignored.
    ASSERT_EQ(m.WriteBlock(C::GROUP_GENERAL, {4, 1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0}), SUCCESS);
    EXPECT_EQ(m.m_Module.ChipRegister(0, SimSaaReg::INPUT), 4) << "composite 5";
    EXPECT_EQ(m.m_Module.CurrentFrame(0).m_Size.m_nHeight, 480u) << "60 Hz chosen by hand";
    // Input 4 maps to pin 4, which lies beyond the four pins an SAA7113 sees, so no signal
    // arrives.
    EXPECT_FALSE(m.m_Module.CurrentFrame(0).m_Picture.HasSignal())
        << "the SAA7113 has no fifth input pin";
}

TEST(SimCaptureModule, DecodedSamplesFollowThePictureSettings) {
    SimDecoderPicture picture;
    picture.m_Luma = picture.m_Chroma = SimTestWiring()[4];  // colour bars
    picture.m_Standard = SimItuStandard(true);
    // The bars split the width into eighths, so 5.5 / 8 is the centre of the sixth bar. It is
    // sampled at mid-height in field 0.
    const double red = 5.5 / 8;  // the middle of the red bar
    const SimYuv plain = SimDecodedSample(picture, red, 0.5, 0);
    EXPECT_NEAR(plain.m_dY, 76.2, 0.1);
    EXPECT_NEAR(plain.m_dV, 127.5, 0.1);
    struct Case {
        const char* m_pWhat;
        void (*m_Change)(SimDecoderPicture&);
        double m_dY, m_dU, m_dV;
    };
    // Each case changes one setting on a copy, so expected values follow from plain. Brightness 20
    // adds 20 at contrast 1, contrast 0.5 halves Y, and hue 180 negates U and V because cos is -1
    // and sin is about 0.
    const Case cases[] = {
        {"brightness", [](SimDecoderPicture& p) { p.m_dBrightness = 20; }, plain.m_dY + 20,
         plain.m_dU, plain.m_dV},
        {"contrast", [](SimDecoderPicture& p) { p.m_dContrast = 0.5; }, plain.m_dY / 2, plain.m_dU,
         plain.m_dV},
        {"saturation", [](SimDecoderPicture& p) { p.m_dSaturation = 0.5; }, plain.m_dY,
         plain.m_dU / 2, plain.m_dV / 2},
        {"hue half a turn", [](SimDecoderPicture& p) { p.m_dHueDegrees = 180; }, plain.m_dY,
         -plain.m_dU, -plain.m_dV},
        {"colour killed", [](SimDecoderPicture& p) { p.m_bKillChroma = true; }, plain.m_dY, 0, 0},
        {"no video", [](SimDecoderPicture& p) { p.m_Luma.reset(); }, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SimDecoderPicture changed = picture;
        c.m_Change(changed);
        const SimYuv s = SimDecodedSample(changed, red, 0.5, 0);
        EXPECT_NEAR(s.m_dY, c.m_dY, 1e-9) << c.m_pWhat;
        EXPECT_NEAR(s.m_dU, c.m_dU, 1e-9) << c.m_pWhat;
        EXPECT_NEAR(s.m_dV, c.m_dV, 1e-9) << c.m_pWhat;
    }
}

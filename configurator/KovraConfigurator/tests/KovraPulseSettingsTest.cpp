// The pulse generator's engineering units against the device's cycles.
#include <gtest/gtest.h>

#include "KovraPulseSettings.h"

// With G at 1 a block is 30 ns, so a 3000 ns width is 100 cycles while the same delay counts one
// fewer, 99; the period adds the two, 6000 ns and 199 cycles, and 1e9 / 6000 gives 166666.667 Hz.
TEST(KovraPulseSettings, DerivedCyclesPeriodAndFrequency) {
    KovraPulseSettings s;
    s.m_nG = 1;
    s.m_nWidthNs = 3000;
    s.m_nDelayNs = 3000;
    // Both values are already whole blocks within the limits, so Validate reports false here,
    // against true in each case of the next test, where it moves a value.
    EXPECT_FALSE(s.Validate());
    EXPECT_EQ(s.WidthCycles(), 100u);
    EXPECT_EQ(s.DelayCycles(), 99u);
    EXPECT_EQ(s.PeriodNs(), 6000u);
    EXPECT_EQ(s.PeriodCycles(), 199u);
    EXPECT_EQ(KovraFrequencyText(s.FrequencyHz()), "166666.667");
    EXPECT_EQ(KovraCyclesText(s.WidthCycles(), KovraPulseSettings::MAX_WIDTH_CYCLES),
              "(100 cycles, Max=65 535)");
    // 131 070 is the width's 65 535 cycles plus the delay's 65 536 blocks less one.
    EXPECT_EQ(KovraCyclesText(s.PeriodCycles(), KovraPulseSettings::MAX_PERIOD_CYCLES),
              "(199 cycles, Max=131 070)");
    // The block grows with G: 4 x 30 ns is 120 ns.
    s.m_nG = 4;
    EXPECT_EQ(KovraGranularityText(s.BlockNs()), "x Base Block (30ns) 120 ns");
}

TEST(KovraPulseSettings, ValidationKeepsWholeBlocksWithinTheLimits) {
    // Width goes down to whole blocks of 30 x G ns, at least one and at most 65535; delay
    // likewise, at least two and at most 65536. So with G at 2 a 100 ns delay floors to one 60 ns
    // block and is raised to 120.
    const struct {
        uint64_t m_nG, m_nWidth, m_nDelay, m_nWantWidth, m_nWantDelay;
    } cases[] = {
        {1, 10, 3000, 30, 3000},                  // below one block
        {1, 95, 100, 90, 90},                     // cut to whole blocks; delay at least two
        {1, 3000000, 3000000, 1966050, 1966080},  // 65535 width blocks, 65536 delay blocks
        {2, 100, 100, 60, 120},                   // the block is 60 ns
    };
    for (const auto& c : cases) {
        KovraPulseSettings s;
        s.m_nG = c.m_nG;
        s.m_nWidthNs = c.m_nWidth;
        s.m_nDelayNs = c.m_nDelay;
        EXPECT_TRUE(s.Validate()) << c.m_nWidth;
        EXPECT_EQ(s.m_nWidthNs, c.m_nWantWidth) << c.m_nWidth;
        EXPECT_EQ(s.m_nDelayNs, c.m_nWantDelay) << c.m_nDelay;
    }
}

// In continuous mode the device gets 0xFFFFFFFF in place of the count.
TEST(KovraPulseSettings, CountForTheDevice) {
    KovraPulseSettings s;
    s.m_nCount = 5;
    s.m_bContinuous = false;
    EXPECT_EQ(s.DeviceCount(), 5u);
    s.m_bContinuous = true;
    EXPECT_EQ(s.DeviceCount(), 0xFFFFFFFFu);
}

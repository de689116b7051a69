// The sliders' scales and the value texts of the exposure settings.
#include <gtest/gtest.h>

#include "KovraSliderScale.h"

TEST(KovraSliderScale, ValueTextsSwitchUnitsFromAThousandOn) {
    EXPECT_EQ(KovraMicrosecondsText(1500), "  1.50mSec");
    EXPECT_EQ(KovraMicrosecondsText(999), "999.00uSec");
    EXPECT_EQ(KovraMicrosecondsText(1000), "  1.00mSec");
    EXPECT_EQ(KovraMillisecondsText(2500), "  2.50Sec");
    EXPECT_EQ(KovraMillisecondsText(10), " 10.00mSec");
}

TEST(KovraSliderScale, LogarithmicPositionsReachBothEndsExactly) {
    // Shutter of 50 to 500000 us: positions 169 to 571 + 1.
    EXPECT_EQ(KovraLogScale::Minimum(50), 169);
    EXPECT_EQ(KovraLogScale::Maximum(500000), 570);
    EXPECT_EQ(KovraLogScale::Position(1000), 300);
    EXPECT_EQ(KovraLogScale::Value(300, 50, 500000), 1000);
    EXPECT_EQ(KovraLogScale::Value(570, 50, 500000), 500000) << "the last position";
    EXPECT_EQ(KovraLogScale::Value(569, 50, 500000), 489779);
    EXPECT_EQ(KovraLogScale::Value(169, 50, 500000), 50) << "held to the minimum";
}

TEST(KovraSliderScale, DecadePositionsAndTheirValues) {
    const struct {
        int64_t m_nValue;
        int m_nPosition;
    } cases[] = {{2, 20}, {9, 90}, {10, 110}, {15, 115}, {99, 199}, {3000, 330}, {500000, 550}};
    for (const auto& c : cases) {
        EXPECT_EQ(KovraDecadeScale::Position(c.m_nValue), c.m_nPosition) << c.m_nValue;
        EXPECT_EQ(KovraDecadeScale::Value(c.m_nPosition, 2, 500000), c.m_nValue) << c.m_nValue;
    }
    // The shortest frame time sits at the position of 330 us.
    EXPECT_EQ(KovraDecadeScale::Position(333), 233);
    EXPECT_EQ(KovraDecadeScale::Value(233, 333, 500000), 333);
    // A frame time slider pushed past its end writes the longest time.
    EXPECT_EQ(KovraDecadeScale::Value(590, 333, 500000), 500000);
    // Above the first decade the positions with a last digit pair below 10
    // hold no value: they read as their decade's first, never less.
    EXPECT_EQ(KovraDecadeScale::Value(205, 2, 3000), 100);
    EXPECT_EQ(KovraDecadeScale::Value(300, 2, 3000), 1000);
    EXPECT_EQ(KovraDecadeScale::Value(5, 2, 3000), 2) << "held to the minimum";
}

// The gain sliders: 1024 positions over the model's range, the value written
// for a shown gain.
#include <gtest/gtest.h>

#include "KovraGainRow.h"

TEST(KovraGainScale, PositionsSpanTheModelsRangeAndWritesStayInIt) {
    // The widest model: 0 to 36 dB, 36 / 1023 dB a position.
    const KovraGainScale wide{0.0, 36.0};
    EXPECT_EQ(KovraGainText(wide.Gain(0)), "0.00");
    EXPECT_EQ(KovraGainText(wide.Gain(512)), "18.02");
    EXPECT_EQ(KovraGainText(wide.Gain(1023)), "36.00");
    EXPECT_EQ(wide.Position(18.02), 512);

    // A 6 to 30 dB model ends at its own maximum.
    const KovraGainScale narrow{6.0, 30.0};
    EXPECT_EQ(KovraGainText(narrow.Gain(1023)), "30.00");
    EXPECT_EQ(narrow.Position(31.0), 1023);
    EXPECT_EQ(narrow.Position(5.0), 0);

    // The shown value plus 0.0001, never above the maximum.
    EXPECT_DOUBLE_EQ(narrow.Written(12.3456), 12.3501);
    EXPECT_DOUBLE_EQ(narrow.Written(30.0), 30.0);
}

/*
 * Tests the pure helpers of KovraIoPrograms: the text of the GPIO look-up programs, with the
 * optional Q0 line and the inversion for a rising edge, and the pulse generator and delay
 * conversions between times and register fields. No device or grabber is involved.
 */
#include <gtest/gtest.h>

#include "KovraIoPrograms.h"

TEST(KovraGpioPrograms, TextsQ0LinesAndTheRisingEdgeInversion) {
    struct Case {
        int64_t program, qZero;
        bool rising;
        const char* text;
    };
    // The inversion touches only some lines of a program: program 0 never changes, and in program
    // 3 both the Q5 and Q0 lines gain "!".
    const Case cases[] = {
        {0, 0, true, "Q1 = I5\r\nQ5 = I1\r\nQ4 = I7\r\nQ0 = I7\r\n"},  // never inverted
        {3, 3, false, "Q1 = I5\r\nQ5 = I1\r\nQ0 = I1\r\n"},
        {3, 3, true, "Q1 = I5\r\nQ5 =!I1\r\nQ0 =!I1\r\n"},
        {1, 1, true, "Q1 = I5\r\nQ10 =!I1\r\nQ5 = I2\r\nQ0 = I2\r\n"},
        {2, 2, false, "Q1 = I5\r\nQ10 = I1\r\nQ17 = I0 & !I2\r\nQ5 = !I2\r\nQ0 = !I2\r\n"},
        // The fixed text of program 4 has no line end of its own.
        {4, 4, true, "Q1 = I5\r\nQ4 = I1\r\nQ11 = I0\r\nQ17 = I1\r\nQ10=I3 & !I6\r\nQ0 = I1\r\n"},
        // The Q0 line follows the parameter, not the program being written.
        {3, 9, false, "Q1 = I5\r\nQ5 = I1\r\n"},
        {0, 3, false, "Q1 = I5\r\nQ5 = I1\r\nQ4 = I7\r\nQ0 = I1\r\n"},
    };
    for (const Case& c : cases) {
        const auto program = KovraMakeGpioProgram(c.program, c.qZero, c.rising);
        ASSERT_TRUE(program.has_value());
        EXPECT_EQ(program->m_sText, c.text) << c.program << " " << c.rising;
    }
    // Program numbers outside 0..4 give no program.
    EXPECT_FALSE(KovraMakeGpioProgram(5, 0, false).has_value());
    EXPECT_FALSE(KovraMakeGpioProgram(-1, 0, false).has_value());

    const auto four = KovraMakeGpioProgram(4, 4, false);
    // Program 4 also carries five selector entries besides its text.
    ASSERT_EQ(four->m_Selectors.size(), 5u);
    EXPECT_STREQ(four->m_Selectors[1].m_pSignal, "Pulse Generator 3 Output");
    EXPECT_EQ(four->m_Selectors[3].m_nValue, 1);
}

TEST(KovraPulseGenerator, FieldsAndTimesInBaseUnits) {
    // Traced: 3000 ns with unit 0 gives a width of 100 fields and a delay of 99. The conversion
    // back gives 3000 ns for both.
    KovraPulseFields fields = KovraPulseFieldsFor(3000, 3000, 0);
    EXPECT_EQ(fields.m_nWidth, 100u);
    EXPECT_EQ(fields.m_nDelay, 99);
    uint64_t width = 0, delay = 0;
    KovraPulseTimesFor(fields, 0, width, delay);
    EXPECT_EQ(width, 3000u);
    EXPECT_EQ(delay, 3000u);

    EXPECT_EQ(KovraPulseUnitNs(1), 60u);
    // With unit 1, whose step is 60 ns, the same 3000 ns gives 50 and 49.
    fields = KovraPulseFieldsFor(3000, 3000, 1);
    EXPECT_EQ(fields.m_nWidth, 50u);
    EXPECT_EQ(fields.m_nDelay, 49);

    // 0 µs gives 1 tick, 10 µs gives 110 ticks, and 110 ticks give back 10 µs.
    EXPECT_EQ(KovraDelayTicksFor(0), 1);
    EXPECT_EQ(KovraDelayTicksFor(10), 110);
    EXPECT_EQ(KovraDelayMicrosecondsFor(110), 10);
}

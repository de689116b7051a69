// How values are written, read back and stepped by the integer editor.
#include <gtest/gtest.h>

#include <limits>

#include "ExplorerText.h"
#include "IntegerSpin.h"

namespace {
// The int64_t limits serve as the unbounded range and as extreme values for the round-trips.
constexpr int64_t MIN64 = std::numeric_limits<int64_t>::min();
constexpr int64_t MAX64 = std::numeric_limits<int64_t>::max();
}  // namespace

// Full 64-bit limits read as unbound in either base, and full 32-bit limits as unbound 32-bit.
// Other limits print in the chosen base, and hex prints a negative as its 64-bit two's complement,
// so -1 gives FFFFFFFFFFFFFFFF.
TEST(ExplorerText, IntegerRanges) {
    const struct {
        int64_t minimum, maximum;
        bool hex;
        const char* text;
    } cases[] = {
        {MIN64, MAX64, false, "Range: Unbound 64 bits integer"},
        {MIN64, MAX64, true, "Range: Unbound 64 bits integer"},
        {-2147483648LL, 2147483647LL, false, "Range: Unbound 32 bits integer"},
        {16, 4096, false, "Range: [16 .. 4096]"},
        {-5, 5, false, "Range: [-5 .. 5]"},
        {16, 255, true, "Range: [10 .. FF]"},
        {-1, 0, true, "Range: [FFFFFFFFFFFFFFFF .. 0]"},
        {0, 2147483647LL, false, "Range: [0 .. 2147483647]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExplorerText::IntegerRange(c.minimum, c.maximum, c.hex), c.text);
    }
}

// A parse succeeds only when the text, apart from surrounding spaces, is one whole number.
// Trailing letters, inner spaces, empty text and decimal overflow give no value. In hex an
// optional 0x prefix is accepted, 16 digits wrap to a negative value and 17 digits are refused.
TEST(ExplorerText, IntegersReadBackOnlyWhenTheWholeTextIsANumber) {
    const struct {
        const char* text;
        bool hex;
        std::optional<int64_t> value;
    } cases[] = {
        {"640", false, 640},
        {" -12 ", false, -12},
        {"+7", false, 7},
        {"12x", false, {}},
        {"", false, {}},
        {"0x10", false, {}},
        {"1 2", false, {}},
        {"99999999999999999999", false, {}},
        {"FF", true, 255},
        {"0xff", true, 255},
        {"FFFFFFFFFFFFFFFF", true, -1},
        {"1FFFFFFFFFFFFFFFF", true, {}},
        {"FG", true, {}},
        {"0x", true, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExplorerText::ParseInteger(c.text, c.hex), c.value) << '"' << c.text << '"';
    }
    // Each value, printed and parsed back in the same base, must come out unchanged, including
    // both int64_t limits.
    for (int64_t v : {int64_t{0}, int64_t{-1}, MIN64, MAX64, int64_t{0x1234}}) {
        for (bool hex : {false, true}) {
            EXPECT_EQ(ExplorerText::ParseInteger(ExplorerText::Integer(v, hex), hex), v);
        }
    }
}

// Floats print like %g with six significant digits, so 1234567 becomes 1.23457e+06. Parsing
// accepts spaces and exponents but refuses non-numbers, nan, inf and the out-of-range 1e999.
TEST(ExplorerText, FloatsAsThePercentGFormatWritesThem) {
    EXPECT_EQ(ExplorerText::Float(100), "100");
    EXPECT_EQ(ExplorerText::Float(1e6), "1e+06");
    EXPECT_EQ(ExplorerText::Float(0.5), "0.5");
    EXPECT_EQ(ExplorerText::Float(1234567), "1.23457e+06");
    EXPECT_EQ(ExplorerText::ParseFloat(" 250.5 "), 250.5);
    EXPECT_EQ(ExplorerText::ParseFloat("1e3"), 1000.0);
    for (const char* bad : {"abc", "", "12x", "nan", "inf", "1e999"}) {
        EXPECT_EQ(ExplorerText::ParseFloat(bad), std::nullopt) << bad;
    }
}

TEST(IntegerSpin, HoldingAButtonMakesTheStepsGrow) {
    // From 1000, increment 10: steps 1-9 move by one increment, 10-14 by
    // four, 15-19 by nine.
    IntegerSpin spin;
    int64_t value = 1000;
    std::vector<int64_t> moves;
    for (int step = 1; step <= 19; ++step) {
        // Each call within one press counts as the next step of that press, and EndPress resets
        // the count.
        const int64_t next = spin.Step(value, +1, 0, 1'000'000, 10);
        moves.push_back((next - value) / 10);
        value = next;
    }
    EXPECT_EQ(moves,
              (std::vector<int64_t>{1, 1, 1, 1, 1, 1, 1, 1, 1, 4, 4, 4, 4, 4, 9, 9, 9, 9, 9}));
    spin.EndPress();
    EXPECT_EQ(spin.Step(value, -1, 0, 1'000'000, 10), value - 10) << "a new press starts small";
}

TEST(IntegerSpin, StepsStayOnTheGridAndWithinTheLimits) {
    const struct {
        int64_t value;
        int direction;
        int64_t minimum, maximum, increment, expected;
    } cases[] = {
        {643, +1, 16, 4096, 16, 656},  // the grid starts at the minimum: 640 + 16
        {643, -1, 16, 4096, 16, 624},
        {4090, +1, 16, 4096, 16, 4096},  // clamped
        {16, -1, 16, 4096, 16, 16},
        {5, +1, -2147483648LL, 2147483647LL, 10, 10},  // a whole 32-bit range: grid at 0
        {-5, -1, MIN64, MAX64, 10, -20},
        {MAX64 - 3, +1, MIN64, MAX64, 10, MAX64},
        {MIN64 + 3, -1, MIN64, MAX64, 10, MIN64},
        {7, +1, 0, 100, 0, 8},    // no increment: steps of one
        {50, +1, 100, 0, 1, 50},  // limits that cross: no move
    };
    // A fresh IntegerSpin per case makes each step the first of a press, so only grid and limits
    // decide the result.
    for (const auto& c : cases) {
        IntegerSpin spin;
        EXPECT_EQ(spin.Step(c.value, c.direction, c.minimum, c.maximum, c.increment), c.expected)
            << c.value << (c.direction > 0 ? " up" : " down");
    }
}

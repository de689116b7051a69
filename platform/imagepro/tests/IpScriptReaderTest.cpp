/*
 * Checks how a script becomes calls. Blank lines and comment lines are skipped but still counted,
 * so line numbers match the file. Double quotes keep blanks together and take backslash escapes.
 * Numbers are decimal or 0x hexadecimal over the whole int64 range.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "IpScriptReader.h"

TEST(IpScriptReader, WordsQuotesAndCommentsMakeOneCallALine) {
    std::istringstream input(
        "# a comment line\n"
        "\n"
        "AcqTimeLapse \"/tmp/my frames/f\" 3 1 125   # the rest is a comment\r\n"
        "AcqControl 0x8030 \"say \\\"hi\\\" \\\\\" #x\n");
    IpScriptReader reader(input);
    IpScriptLine line;
    std::string error;
    ASSERT_TRUE(reader.Next(line, error));
    EXPECT_EQ(line.m_nNumber, 3u);
    EXPECT_EQ(line.m_Words,
              (std::vector<std::string>{"AcqTimeLapse", "/tmp/my frames/f", "3", "1", "125"}));
    ASSERT_TRUE(reader.Next(line, error));
    EXPECT_EQ(line.m_Words, (std::vector<std::string>{"AcqControl", "0x8030", "say \"hi\" \\"}));
    EXPECT_FALSE(reader.Next(line, error));
    EXPECT_TRUE(error.empty());
}

TEST(IpScriptReader, AnUnclosedQuoteIsAnErrorThatNamesItsLine) {
    std::istringstream input("AcqOpen\nAcqGetImage \"unclosed\n");
    IpScriptReader reader(input);
    IpScriptLine line;
    std::string error;
    ASSERT_TRUE(reader.Next(line, error));
    EXPECT_FALSE(reader.Next(line, error));
    EXPECT_EQ(error, "line 2: a quoted word is not closed");
}

// "9223372036854775808" is one past INT64_MAX and is refused, as are a bare "0x" and a doubled
// minus sign.
TEST(IpScriptReader, NumbersAreDecimalOrHexadecimal) {
    const std::pair<const char*, int64_t> good[] = {{"48", 48},
                                                    {"0x8030", 0x8030},
                                                    {"-1", -1},
                                                    {"-0x10", -16},
                                                    {"9223372036854775807", INT64_MAX},
                                                    {"-9223372036854775808", INT64_MIN}};
    for (const auto& [word, expected] : good) {
        int64_t value = 0;
        EXPECT_TRUE(IpParseNumber(word, value)) << word;
        EXPECT_EQ(value, expected) << word;
    }
    for (const char* bad : {"", "-", "0x", "12a", "1.5", "9223372036854775808", "--1"}) {
        int64_t value = 0;
        EXPECT_FALSE(IpParseNumber(bad, value)) << bad;
    }
}

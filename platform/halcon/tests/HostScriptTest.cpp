// The script reader of halcon-host: words, quotes, comments and the value a
// word stands for.
#include <gtest/gtest.h>

#include <sstream>

#include "HostScript.h"

namespace {

// Splits one line, expecting success, and gives its words with quoted ones marked "q:", so a
// quoted empty word still shows up.
std::vector<std::string> Texts(const std::string& line) {
    std::vector<HostWord> words;
    std::string error;
    EXPECT_TRUE(HostSplitLine(line, words, error)) << line << ": " << error;
    std::vector<std::string> texts;
    for (const HostWord& word : words) {
        texts.push_back((word.m_bQuoted ? "q:" : "") + word.m_sText);
    }
    return texts;
}

}  // namespace

TEST(HostScript, SplitsWordsQuotesAndComments) {
    using V = std::vector<std::string>;
    // Runs of blanks, a tab, a trailing carriage return and a '#' comment are all dropped, while a
    // quoted word keeps its blank.
    EXPECT_EQ(Texts("grab_image  'a b.tif'\t# the file\r"), (V{"grab_image", "q:a b.tif"}));
    EXPECT_EQ(Texts("set 'it\\'s' '\\\\' ''"), (V{"set", "q:it's", "q:\\", "q:"}));
    // A '#' inside quotes or after the start of a word does not begin a comment.
    EXPECT_EQ(Texts("set 'x#y' z#"), (V{"set", "q:x#y", "z#"}));
    EXPECT_EQ(Texts("   # only a comment"), V{});

    std::vector<HostWord> words;
    std::string error;
    // An unclosed quote fails the whole line and leaves no words.
    EXPECT_FALSE(HostSplitLine("set 'open", words, error));
    EXPECT_EQ(error, "a quoted word is not closed");
    EXPECT_TRUE(words.empty());
}

TEST(HostScript, AWordIsAnIntegerARealOrAText) {
    struct Case {
        std::string m_sWord;
        bool m_bQuoted;
        int32_t m_nType;
    };
    // Only plain decimal integers and reals become numbers; a quoted number, hex, "inf", "1.2.3"
    // and an integer too large stay text.
    const Case cases[] = {
        {"42", false, HCPAR_INT},
        {"-7", false, HCPAR_INT},
        {"12.5", false, HCPAR_REAL},
        {"-1e3", false, HCPAR_REAL},
        {"1.", false, HCPAR_REAL},
        {"42", true, HCPAR_TEXT},
        {"0x1e", false, HCPAR_TEXT},
        {"inf", false, HCPAR_TEXT},
        {"1.2.3", false, HCPAR_TEXT},
        {"gray", false, HCPAR_TEXT},
        {"99999999999999999999", false, HCPAR_TEXT},
    };
    for (const Case& c : cases) {
        const HostWord word{c.m_sWord, c.m_bQuoted};
        const Hcpar value = HostValueOf(word);
        EXPECT_EQ(value.m_nType, c.m_nType) << c.m_sWord;
        // A word that stays text keeps its exact spelling.
        if (value.m_nType == HCPAR_TEXT) {
            EXPECT_EQ(std::string(value.m_pText), c.m_sWord);
        }
    }
    EXPECT_EQ(HostValueOf({"-7", false}).m_nInt, -7);
    EXPECT_EQ(HostValueOf({"-1e3", false}).m_dReal, -1000.0);
}

TEST(HostScript, ReadsTheLinesThatHoldWordsAndCountsThemAll) {
    std::istringstream input("\n# comment\nuse 1\n\nset 'open\nclose_framegrabber");
    std::vector<HostWord> words;
    std::string error;
    int line = 0;
    ASSERT_TRUE(HostReadLine(input, words, error, line));
    EXPECT_EQ(line, 3);
    EXPECT_EQ(words.size(), 2u);
    ASSERT_TRUE(HostReadLine(input, words, error, line));
    EXPECT_EQ(line, 5);
    EXPECT_FALSE(error.empty());
    ASSERT_TRUE(HostReadLine(input, words, error, line));
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(words[0].m_sText, "close_framegrabber");
    EXPECT_FALSE(HostReadLine(input, words, error, line));
}

// The shown text built from received bytes.
#include <gtest/gtest.h>

#include "TerminalText.h"

namespace {
std::vector<std::string> Lines(const TerminalText& text) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < text.Lines().size(); ++i) {
        lines.emplace_back(text.LineText(i));
    }
    return lines;
}
using L = std::vector<std::string>;
}  // namespace

TEST(TerminalText, ReceivedBytesBecomeLines) {
    struct Case {
        std::string received;
        L shown;
    };
    const Case cases[] = {
        {"AB\r\nC", {"AB", "C"}},
        {"AB\n\rC", {"AB", "C"}},
        {"\r\r", {"", "", ""}},
        {"\n\n", {"", "", ""}},
        {"\x1b[2Jxyz", {"z"}},          // four bytes after ESC [ are dropped, whatever they are
        {"\x1bQab", {"ab"}},             // ESC and one byte
        {"ab\r\n\x08", {"ab"}},          // backspace at a line start joins the lines again
        {"abc\x08\x08x", {"ax"}},
        {"a\x01\x7f\x07" "b\tc", {"ab\tc"}},  // other control bytes are not shown
        {"gmn\r\n\r\nVKR-Q1-GE-1M\r\n\r\n:", {"gmn", "", "VKR-Q1-GE-1M", "", ":"}},
    };
    for (const Case& c : cases) {
        TerminalText text;
        text.Append(c.received);
        EXPECT_EQ(Lines(text), c.shown) << c.received;
    }
}

TEST(TerminalText, EscapeAndBreakStateCarriesAcrossPieces) {
    TerminalText text;
    text.Append("A\r");
    text.Append("\nB\x1b");
    text.Append("[12");
    text.Append("3mC");
    EXPECT_EQ(Lines(text), (L{"A", "BC"}));
}

TEST(TerminalText, WrappingFillsLinesToTheTerminalWidth) {
    TerminalText text;
    const int charWidth = 7;
    text.SetWrapping(10 * charWidth, [&](uint8_t byte, int x) {
        return byte == '\t' ? (x / (8 * charWidth) + 1) * 8 * charWidth - x : charWidth;
    });
    text.Append(std::string(25, 'x'));
    EXPECT_EQ(Lines(text), (L{std::string(10, 'x'), std::string(10, 'x'), std::string(5, 'x')}));
    text.Append("\r\n12345678\tab");  // the tab reaches column 8's next stop: 16 > 10
    EXPECT_EQ(Lines(text).back(), "\tab");
    EXPECT_EQ(text.Range(0, 0, 5, 2), std::string(20, 'x') + "xxxxx");
}

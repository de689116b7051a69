#pragma once
// The text a terminal view shows, built from the bytes received: line breaks
// (CR, LF and their pairs), backspace, escape sequences dropped, other
// control bytes dropped, and long lines wrapped to the terminal's width when
// wrapping is on. No window here: the view measures and paints.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TerminalText {
public:
    // Pixel advance of one byte drawn at x (a tab's depends on x).
    using Measure = std::function<int(uint8_t byte, int x)>;

    struct Line {
        size_t m_nStart = 0;   // offset in the text
        size_t m_nLength = 0;  // bytes, without the line break
    };

    TerminalText();

    // Wrapping at maxWidth pixels, or none (maxWidth 0).
    void SetWrapping(int maxWidth, Measure measure);
    void Append(const uint8_t* bytes, size_t count);
    void Append(std::string_view bytes) {
        Append(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    void Clear();

    // Everything shown; a line break is one byte 10.
    const std::string& Text() const { return m_sText; }
    const std::vector<Line>& Lines() const { return m_Lines; }
    std::string_view LineText(size_t index) const;
    // Text between two (column, line) positions, lines joined with CR LF.
    std::string Range(size_t fromColumn, size_t fromLine, size_t toColumn, size_t toLine) const;

private:
    void AppendPrintable(std::string_view run);
    void NewLine();
    void Backspace();
    int Width(std::string_view run, int x) const;

    std::string m_sText;
    std::vector<Line> m_Lines;
    uint8_t m_nLastBreak = 0;
    int m_nEscape = 0;  // 0 none, 1 ESC seen, 2..5 inside a bracket sequence
    int m_nMaxWidth = 0;
    Measure m_fMeasure;
};

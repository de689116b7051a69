#pragma once
// Lines of a host script: one call a line, its words separated by blanks.
// A word in double quotes may hold blanks (\" and \\ inside it stand for
// the quote and the backslash); a word that starts with '#' begins a comment
// that runs to the end of the line; blank and comment lines are skipped.

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

struct IpScriptLine {
    size_t m_nNumber = 0;  // counted from 1
    std::string m_sText;   // the line as written
    std::vector<std::string> m_Words;
};

class IpScriptReader {
public:
    explicit IpScriptReader(std::istream& input) : m_Input(input) {}

    // The next line that holds words; false at the end of the input or on a
    // line with an unterminated quote (error then says so).
    bool Next(IpScriptLine& line, std::string& error);

    // Splits one line; nullopt (and error) for an unterminated quote.
    static std::optional<std::vector<std::string>> Split(const std::string& text,
                                                         std::string& error);

private:
    std::istream& m_Input;
    size_t m_nNumber = 0;
};

// A whole number in decimal or 0x hexadecimal, with an optional '-'; false
// for anything else or a value outside 64 bits.
bool IpParseNumber(const std::string& word, int64_t& value);

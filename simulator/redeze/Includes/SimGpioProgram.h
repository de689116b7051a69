#pragma once
// The GPIO look-up table's program: lines "Qn = expression" over the table's
// inputs I0..I7, with "!" (not), "&" (and), "^" (exclusive or), "|" (or) in
// that order of binding, parentheses and the constants 0 and 1. Empty lines
// are allowed; a line may end in "\r\n" or "\n".

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

class SimGpioProgram {
public:
    // The program of text, or nothing when it is not one.
    static std::optional<SimGpioProgram> Parse(std::string_view text);

    // The level of every output the program names, for these input levels. An
    // output named twice takes its last line.
    std::map<uint32_t, bool> Evaluate(const std::array<bool, 8>& inputs) const;

private:
    // One line in postfix order: 0..7 an input, '0' and '1' constants, then
    // the operator characters.
    struct Line {
        uint32_t m_nOutput = 0;
        std::vector<uint8_t> m_Code;
    };
    std::vector<Line> m_Lines;
};

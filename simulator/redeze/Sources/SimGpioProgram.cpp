/*
 * Compiles look-up table programs, one line per output of the form "Qn = expression", into postfix
 * byte code and evaluates them against eight input levels. Parse splits the text into lines and
 * reads each output number, then hands the expression to ExpressionParser, which appends its code
 * to that line. In the code, bytes 0..7 name inputs I0..I7, '0' and '1' are constants, '!' negates
 * and '|', '^', '&' combine the two values below them. Evaluate runs each line on a stack of
 * booleans and maps the output number to the value left on top.
 */
#include "SimGpioProgram.h"

#include <cctype>
#include <string>

namespace {

// Recursive descent over one expression, writing postfix code.
class ExpressionParser {
public:
    ExpressionParser(std::string_view text, std::vector<uint8_t>& code)
        : m_Text(text), m_Code(code) {}

    // Succeeds only when one expression uses up the whole text apart from blanks: "I0 I1" parses
    // I0 and then fails because "I1" is left over.
    bool ParseAll() { return Binary(0) && (Skip(), m_nAt == m_Text.size()); }

private:
    // The index is the binding level, so '&' binds tightest: "I0|I1&I2" compiles to 0 1 2 & |.
    static constexpr char OPERATORS[] = {'|', '^', '&'};  // loosest first

    void Skip() {
        while (m_nAt < m_Text.size() && (m_Text[m_nAt] == ' ' || m_Text[m_nAt] == '\t')) {
            ++m_nAt;
        }
    }
    // Parses the operand at the next tighter level and then any run of this level's operator,
    // writing the operator after each right operand, so chains group to the left: "I0^I1^I2" gives
    // 0 1 ^ 2 ^.
    bool Binary(size_t level) {
        if (level == std::size(OPERATORS)) {
            return Unary();
        }
        if (!Binary(level + 1)) {
            return false;
        }
        for (Skip(); m_nAt < m_Text.size() && m_Text[m_nAt] == OPERATORS[level]; Skip()) {
            ++m_nAt;
            if (!Binary(level + 1)) {
                return false;
            }
            m_Code.push_back(static_cast<uint8_t>(OPERATORS[level]));
        }
        return true;
    }
    // A '!' takes only the operand right after it, so "!I0&I1" negates I0 alone, and a '(' starts
    // over at the loosest level.
    bool Unary() {
        Skip();
        if (m_nAt >= m_Text.size()) {
            return false;
        }
        const char c = m_Text[m_nAt++];
        if (c == '!') {
            if (!Unary()) {
                return false;
            }
            m_Code.push_back('!');
            return true;
        }
        if (c == '(') {
            if (!Binary(0)) {
                return false;
            }
            Skip();
            return m_nAt < m_Text.size() && m_Text[m_nAt++] == ')';
        }
        if (c == '0' || c == '1') {
            m_Code.push_back(static_cast<uint8_t>(c));
            return true;
        }
        // Input numbers are stored as the bytes 0..7, which cannot clash with the ASCII characters
        // used for constants and operators; only one digit is read, so "I10" leaves a '0' behind
        // and the whole line fails.
        if (c == 'I' && m_nAt < m_Text.size() && m_Text[m_nAt] >= '0' && m_Text[m_nAt] <= '7') {
            m_Code.push_back(static_cast<uint8_t>(m_Text[m_nAt++] - '0'));
            return true;
        }
        return false;
    }

    std::string_view m_Text;
    std::vector<uint8_t>& m_Code;
    size_t m_nAt = 0;
};

}  // namespace

// A single bad line rejects the whole text; empty or blank text gives a program with no lines,
// whose outputs are all absent.
std::optional<SimGpioProgram> SimGpioProgram::Parse(std::string_view text) {
    SimGpioProgram program;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(start, end - start);
        // On the last line without a newline, end is the text's size, so start goes past it and
        // the loop stops.
        start = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        size_t i = line.find_first_not_of(" \t");
        if (i == std::string_view::npos) {
            continue;
        }
        if (line[i] != 'Q' || i + 1 >= line.size() || !std::isdigit(uint8_t(line[i + 1]))) {
            return std::nullopt;
        }
        Line parsed;
        // Output numbers are read as decimal and refused once they pass 0xFFFF, so "Q65536" fails
        // on its last digit.
        for (++i; i < line.size() && std::isdigit(uint8_t(line[i])); ++i) {
            parsed.m_nOutput = parsed.m_nOutput * 10 + uint32_t(line[i] - '0');
            if (parsed.m_nOutput > 0xFFFF) {
                return std::nullopt;
            }
        }
        i = line.find_first_not_of(" \t", i);
        if (i == std::string_view::npos || line[i] != '=') {
            return std::nullopt;
        }
        if (!ExpressionParser(line.substr(i + 1), parsed.m_Code).ParseAll()) {
            return std::nullopt;
        }
        program.m_Lines.push_back(std::move(parsed));
    }
    return program;
}

// Relies on the code having come from Parse, so each operator finds enough values on the stack and
// each line leaves exactly one value behind.
std::map<uint32_t, bool> SimGpioProgram::Evaluate(const std::array<bool, 8>& inputs) const {
    std::map<uint32_t, bool> outputs;
    std::vector<bool> stack;
    for (const Line& line : m_Lines) {
        stack.clear();
        for (const uint8_t op : line.m_Code) {
            if (op < inputs.size()) {
                stack.push_back(inputs[op]);
            } else if (op == '0' || op == '1') {
                stack.push_back(op == '1');
            } else if (op == '!') {
                stack.back() = !stack.back();
            } else {
                const bool right = stack.back();
                stack.pop_back();
                const bool left = stack.back();
                stack.back() = op == '&'   ? (left && right)
                               : op == '|' ? (left || right)
                                           : (left != right);
            }
        }
        // When two lines name the same output, the later line's value wins.
        outputs[line.m_nOutput] = stack.back();
    }
    return outputs;
}

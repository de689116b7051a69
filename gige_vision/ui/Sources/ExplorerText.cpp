/*
 * Turns GenApi access, caching and visibility values into display words, and formats and parses
 * integers and doubles with std::to_chars and std::from_chars, which ignore the locale. The
 * parsers share one rule: spaces and tabs around the text are trimmed, a leading '+' is dropped,
 * and the whole remainder must be consumed, or the result is empty.
 */
#include "ExplorerText.h"

#include <charconv>
#include <cmath>
#include <limits>

using namespace GenApi;

namespace ExplorerText {

namespace {

// All-blank text gives an empty view, which every parser rejects; "  12\t" gives "12".
std::string_view Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::string Access(EAccessMode mode) {
    switch (mode) {
        case NI:
            return "Not implemented";
        case NA:
            return "Not available";
        case WO:
            return "Write only";
        case RO:
            return "Read only";
        case RW:
            return "Read write";
        // Any mode outside the listed cases reads "Undefined".
        default:
            return "Undefined";
    }
}

std::string Caching(ECachingMode mode) {
    switch (mode) {
        case NoCache:
            return "No cache";
        case WriteThrough:
            return "Write through";
        case WriteAround:
            return "Write around";
        default:
            return "Undefined";
    }
}

std::string Visibility(EVisibility visibility) {
    return VisibilityName(visibility);
}

std::string IntegerRange(int64_t minimum, int64_t maximum, bool hex) {
    using Limits64 = std::numeric_limits<int64_t>;
    using Limits32 = std::numeric_limits<int32_t>;
    // Both limits must match; [INT64_MIN, 100] is printed as numbers.
    if (minimum == Limits64::min() && maximum == Limits64::max()) {
        return "Range: Unbound 64 bits integer";
    }
    if (minimum == Limits32::min() && maximum == Limits32::max()) {
        return "Range: Unbound 32 bits integer";
    }
    return "Range: [" + Integer(minimum, hex) + " .. " + Integer(maximum, hex) + "]";
}

std::string Integer(int64_t value, bool hex) {
    // 24 characters hold the 20 of a signed decimal int64 or the 16 hexadecimal digits.
    char buffer[24];
    std::to_chars_result result;
    if (hex) {
        // The unsigned cast makes -1 print as FFFFFFFFFFFFFFFF.
        result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<uint64_t>(value), 16);
        for (char* c = buffer; c != result.ptr; ++c) {
            if (*c >= 'a' && *c <= 'f') {
                *c = static_cast<char>(*c - 'a' + 'A');
            }
        }
    } else {
        result = std::to_chars(buffer, buffer + sizeof buffer, value);
    }
    return std::string(buffer, result.ptr);
}

std::optional<int64_t> ParseInteger(std::string_view text, bool hex) {
    text = Trimmed(text);
    if (hex) {
        // The prefix is dropped only when digits follow; "0x" alone is left whole and fails,
        // because from_chars stops after the "0".
        if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
            text.remove_prefix(2);
        }
        // Read as unsigned so "FFFFFFFFFFFFFFFF" comes back as -1; a seventeenth digit overflows
        // and from_chars reports result_out_of_range.
        uint64_t pattern = 0;
        const auto [end, error] =
            std::from_chars(text.data(), text.data() + text.size(), pattern, 16);
        if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
            return std::nullopt;
        }
        return static_cast<int64_t>(pattern);
    }
    // from_chars accepts a '-' but no '+', so the plus is removed first.
    if (!text.empty() && text[0] == '+') {
        text.remove_prefix(1);
    }
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::string Float(double value) {
    // Precision 6 in general format fits well within 32 characters.
    char buffer[32];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return std::string(buffer, result.ptr);
}

std::optional<double> ParseFloat(std::string_view text) {
    text = Trimmed(text);
    // As for integers, from_chars takes no leading '+'.
    if (!text.empty() && text[0] == '+') {
        text.remove_prefix(1);
    }
    double value = 0;
    // A value too large for a double, such as "1e999", makes from_chars report an error.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Infinity and NaN pass no range check honestly, so they are no value.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace ExplorerText

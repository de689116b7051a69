#include "KovraNumbers.h"

#include <cstdlib>
#include <limits>
#include <string>

KovraNumber KovraReadInteger(std::string_view text, size_t start) {
    KovraNumber number;
    size_t i = start;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i++] == '-';
    }
    // Saturates instead of overflowing: a corrupt answer may hold any digits.
    constexpr int64_t LIMIT = std::numeric_limits<int64_t>::max() / 10 - 9;
    int64_t value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        if (value < LIMIT) {
            value = value * 10 + (text[i] - '0');
        }
        number.m_bFound = true;
        ++i;
    }
    number.m_nValue = negative ? -value : value;
    number.m_nEnd = number.m_bFound ? i : start;
    return number;
}

double KovraReadReal(std::string_view text) {
    // strtod reads exactly the sign, digits, fraction and exponent of the
    // rule (and, on its own, names like "inf" that the camera never sends, so
    // those are cut off first).
    size_t end = 0;
    while (end < text.size() &&
           std::string_view("+-0123456789.eE").find(text[end]) != std::string_view::npos) {
        ++end;
    }
    const std::string number(text.substr(0, end));
    return number.empty() ? 0.0 : std::strtod(number.c_str(), nullptr);
}

std::string_view KovraTrim(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::optional<int64_t> KovraWholeInteger(std::string_view text) {
    text = KovraTrim(text);
    const KovraNumber number = KovraReadInteger(text);
    if (!number.m_bFound || number.m_nEnd != text.size()) {
        return std::nullopt;
    }
    return number.m_nValue;
}

std::optional<double> KovraWholeReal(std::string_view text) {
    text = KovraTrim(text);
    // sign, digits, an optional fraction, an optional exponent: nothing else.
    size_t i = 0;
    const auto digits = [&] {
        const size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            ++i;
        }
        return i - start;
    };
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        ++i;
    }
    size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) {
        return std::nullopt;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
            ++i;
        }
        if (digits() == 0) {
            return std::nullopt;
        }
    }
    if (i != text.size()) {
        return std::nullopt;
    }
    return KovraReadReal(text);
}

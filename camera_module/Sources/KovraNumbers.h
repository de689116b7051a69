#pragma once
// How the camera's answers are read as numbers: optional sign, then digits
// (and for reals a fraction and an exponent), stopping at the first other
// character. No digits read as 0.

#include <cstdint>
#include <optional>
#include <string_view>

// The value and whether any digit was read.
struct KovraNumber {
    int64_t m_nValue = 0;
    bool m_bFound = false;
    size_t m_nEnd = 0;  // position after the number
};

KovraNumber KovraReadInteger(std::string_view text, size_t start = 0);
double KovraReadReal(std::string_view text);

// The strict forms: the whole text, spaces and tabs around it aside, must be
// one number and nothing else; a reply garbled on the line is no number.
std::string_view KovraTrim(std::string_view text);
std::optional<int64_t> KovraWholeInteger(std::string_view text);
std::optional<double> KovraWholeReal(std::string_view text);

#pragma once
// How the explorer writes node properties and values as text and reads values
// back from what the user typed. Numbers are written and read the same way in
// every locale, since they travel to the camera.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "GenApi/Types.h"

namespace ExplorerText {

inline constexpr const char* CAPTION = "GenICam Explorer";

std::string Access(GenApi::EAccessMode mode);
std::string Caching(GenApi::ECachingMode mode);
std::string Visibility(GenApi::EVisibility visibility);

// "Range: " with the limits, or the words for a range that spans a whole
// 32-bit or 64-bit integer.
std::string IntegerRange(int64_t minimum, int64_t maximum, bool hex);
// Decimal, or upper-case hexadecimal of the 64-bit pattern (negative values
// show all sixteen digits).
std::string Integer(int64_t value, bool hex);
// The whole text must be a number in that form (spaces around it aside);
// hexadecimal takes an optional "0x" and up to sixteen digits.
std::optional<int64_t> ParseInteger(std::string_view text, bool hex);

// Six significant digits, the shorter of fixed and exponent notation.
std::string Float(double value);
// A finite number, whole text as above.
std::optional<double> ParseFloat(std::string_view text);

}  // namespace ExplorerText

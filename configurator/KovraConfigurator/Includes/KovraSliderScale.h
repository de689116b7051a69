#pragma once
// How the panels' sliders map positions to values, and how their value texts
// read. Pure arithmetic, shared by the panels.
//
// Logarithmic (shutter): position = 100 x log10(value), truncated; the range
// runs from the minimum's position to the maximum's position plus 1; back
// from a position the value is 10^(position / 100), held to the limits, and
// the last position gives the maximum exactly.
//
// Decade (frame rate, frame time): for a value v with decade e = floor(log10
// v) and mantissa m = v / 10^e, position = 10 x (m + 10 x e), truncated.
// Above the first decade, positions whose last two digits are below 10 hold
// no value of their own: they read as the first value of their decade.

#include <cstdint>
#include <string>

struct KovraLogScale {
    static int Position(int64_t value);
    static int Minimum(int64_t minValue) { return Position(minValue); }
    static int Maximum(int64_t maxValue) { return Position(maxValue) + 1; }
    static int64_t Value(int position, int64_t minValue, int64_t maxValue);
};

struct KovraDecadeScale {
    static int Position(int64_t value);
    static int64_t Value(int position, int64_t minValue, int64_t maxValue);
    // Whether a position holds a value of its own (last two digits 10 and
    // above, or the first decade).
    static bool IsValue(int position);
};

// "%6.2fuSec", or "%6.2fmSec" with the value divided by 1000 from 1000 on.
std::string KovraMicrosecondsText(int64_t microseconds);
// "%6.2fmSec", or "%6.2fSec" with the value divided by 1000 from 1000 on.
std::string KovraMillisecondsText(int64_t milliseconds);
// "%d".
std::string KovraNumberText(int64_t value);

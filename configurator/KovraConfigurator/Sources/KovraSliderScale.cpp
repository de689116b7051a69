#include "KovraSliderScale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// "%6.2f" followed by the unit.
std::string WithUnit(double value, const char* unit) {
    char text[64];
    std::snprintf(text, sizeof text, "%6.2f", value);
    return text + std::string(unit);
}

// The decade of a value: floor(log10 v), exact at the powers of ten.
int Decade(int64_t value) {
    int decade = 0;
    for (int64_t v = value; v >= 10; v /= 10) {
        ++decade;
    }
    return decade;
}

int64_t PowerOfTen(int exponent) {
    int64_t p = 1;
    for (int i = 0; i < exponent; ++i) {
        p *= 10;
    }
    return p;
}

}  // namespace

int KovraLogScale::Position(int64_t value) {
    if (value <= 0) {
        return 0;
    }
    return static_cast<int>(100.0 * std::log10(static_cast<double>(value)));
}

int64_t KovraLogScale::Value(int position, int64_t minValue, int64_t maxValue) {
    if (position >= Maximum(maxValue)) {
        return maxValue;
    }
    const auto value = static_cast<int64_t>(std::llround(std::pow(10.0, position / 100.0)));
    return std::clamp(value, minValue, maxValue);
}

int KovraDecadeScale::Position(int64_t value) {
    if (value <= 0) {
        return 0;
    }
    // In whole numbers: ten times the mantissa, truncated, is exact this way.
    const int e = Decade(value);
    return static_cast<int>(value * 10 / PowerOfTen(e)) + 100 * e;
}

int64_t KovraDecadeScale::Value(int position, int64_t minValue, int64_t maxValue) {
    if (!IsValue(position)) {
        // The empty positions of a decade read as its first value, so that
        // the value never falls while the slider moves up.
        position += 10 - position % 100;
    }
    const int e = position / 100;
    const int tenths = position % 100;  // ten times the mantissa
    const int64_t value = tenths * PowerOfTen(e) / 10;
    return std::clamp(value, minValue, maxValue);
}

bool KovraDecadeScale::IsValue(int position) {
    return position < 100 || position % 100 >= 10;
}

std::string KovraMicrosecondsText(int64_t us) {
    return us >= 1000 ? WithUnit(static_cast<double>(us) / 1000.0, "mSec")
                      : WithUnit(static_cast<double>(us), "uSec");
}

std::string KovraMillisecondsText(int64_t ms) {
    return ms >= 1000 ? WithUnit(static_cast<double>(ms) / 1000.0, "Sec")
                      : WithUnit(static_cast<double>(ms), "mSec");
}

std::string KovraNumberText(int64_t value) {
    return std::to_string(value);
}

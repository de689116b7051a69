#pragma once
// The stepping of the integer editor's spin buttons. Holding a button makes
// the steps grow: the n-th step of one press moves by the increment times
// max(1, (n / 5)^2), so a wide range is crossed in seconds while a short
// press still moves by single increments. Values stay on the increment grid
// that starts at the minimum (at 0 for a range that spans a whole 32-bit or
// 64-bit integer) and within the limits.

#include <cstdint>

class IntegerSpin {
public:
    static constexpr int MAX_COUNT = 5000;

    // One step up (direction > 0) or down from value; counts the step.
    int64_t Step(int64_t value, int direction, int64_t minimum, int64_t maximum, int64_t increment);
    // The press ended: the next step is the first of a new press.
    void EndPress() { m_nCount = 0; }

private:
    int m_nCount = 0;
};

#include "IntegerSpin.h"

#include <algorithm>
#include <limits>

int64_t IntegerSpin::Step(int64_t value, int direction, int64_t minimum, int64_t maximum,
                          int64_t increment) {
    m_nCount = std::min(m_nCount + 1, MAX_COUNT);
    if (minimum > maximum) {
        return value;  // a file whose limits cross leaves nothing to step through
    }
    // 128 bits: the factor reaches 10^6 and the limits may be those of int64.
    __extension__ typedef __int128 Wide;
    const Wide factor = std::max<Wide>(1, Wide(m_nCount / 5) * (m_nCount / 5));
    const Wide grid = std::max<int64_t>(increment, 1);
    const bool unbound = minimum == std::numeric_limits<int64_t>::min() ||
                         minimum == std::numeric_limits<int32_t>::min();
    const Wide origin = unbound ? 0 : minimum;
    Wide offset = Wide(value) - origin;
    Wide cells = offset / grid;
    if (offset < 0 && offset % grid != 0) {
        --cells;  // below the origin the grid point under the value is the lower one
    }
    Wide next = origin + cells * grid + (direction > 0 ? 1 : -1) * grid * factor;
    next = std::clamp<Wide>(next, minimum, maximum);
    return static_cast<int64_t>(next);
}

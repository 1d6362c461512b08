#pragma once
// Float to int without undefined behaviour: a conversion of a value past the int's range (or of
// NaN) is undefined, and positions, times and sizes can get there (a body flung off the world, a
// table with a huge number). These give NaN as 0 and a value past either end as that end.

#include <climits>
#include <cmath>

namespace hm {

/// `v` toward zero, as static_cast<int> does for values in range.
inline int to_int(double v)
{
    if (std::isnan(v)) {
        return 0;
    }
    if (v >= 2147483647.0) {
        return INT_MAX;
    }
    if (v <= -2147483648.0) {
        return INT_MIN;
    }
    return static_cast<int>(v);
}

/// `v` rounded down.
inline int floor_to_int(double v)
{
    return to_int(std::floor(v));
}

/// `v` rounded to the nearest whole number, halves away from zero (as std::lround).
inline int round_to_int(double v)
{
    return to_int(std::round(v));
}

} // namespace hm

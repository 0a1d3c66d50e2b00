#pragma once
#include <cmath>

namespace kurvex {

// A real number that becomes an index or a scroll position rounds to the nearest whole number,
// halves to the even neighbour (2.5 -> 2, 3.5 -> 4). nearbyint does exactly that in the default
// rounding mode, which this program never changes. Values beyond the int range saturate, and
// NaN gives 0, so that the conversion is always defined.
inline int round_half_even(double value) {
    const double r = std::nearbyint(value);
    if (!(r == r)) return 0;
    if (r <= -2147483648.0) return -2147483647 - 1;
    if (r >= 2147483647.0) return 2147483647;
    return static_cast<int>(r);
}

}  // namespace kurvex

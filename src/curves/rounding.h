#pragma once
#include <cmath>

namespace kurvex {

// A real number that becomes an index or a scroll position rounds to the nearest whole number,
// halves to the even neighbour (2.5 -> 2, 3.5 -> 4). nearbyint does exactly that in the default
// rounding mode, which this program never changes.
inline int round_half_even(double value) {
    return static_cast<int>(std::nearbyint(value));
}

}  // namespace kurvex

#include "files/shortest_number.h"

#include <charconv>
#include <cmath>

namespace kurvex {

namespace {

// to_chars with no format asked gives the shortest form that from_chars reads back to the same
// value of the same type, and ignores the locale.
template <class T>
std::string shortest(T value) {
    if (!std::isfinite(value)) return {};
    if (value == 0) return "0";
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

}  // namespace

std::string shortest_number_text(double value) { return shortest(value); }

std::string shortest_single_text(float value) { return shortest(value); }

}  // namespace kurvex

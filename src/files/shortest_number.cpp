#include "files/shortest_number.h"

#include <charconv>
#include <cmath>

namespace kurvex {

std::string shortest_number_text(double value) {
    if (!std::isfinite(value)) return {};
    if (value == 0) return "0";
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

}  // namespace kurvex

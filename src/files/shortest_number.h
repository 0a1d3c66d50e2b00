#pragma once
// The shortest text that reads back to the very same number, for files that other programs and
// this one read back exactly. The point is the decimal separator whatever the locale.
#include <string>

namespace kurvex {

// The shortest text that reads back to the same double ("0.1", "1e+20", "-2.5"). Negative zero
// is written "0"; a value that is not a number gives an empty field.
std::string shortest_number_text(double value);

// The same for a float: the shortest text that reads back as a float to the same value
// ("0.1" for 0.1f, where the double's text would be "0.10000000149011612").
std::string shortest_single_text(float value);

}  // namespace kurvex

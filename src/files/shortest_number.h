#pragma once
// Numbers at full precision for other programs: the tables' clipboard text and the CSV exports.
#include <string>

namespace kurvex {

// The shortest text that reads back to the same double ("0.1", "1e+20", "-2.5"). Negative zero
// is written "0"; a value that is not a number gives an empty field.
std::string shortest_number_text(double value);

}  // namespace kurvex

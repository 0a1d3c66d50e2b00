#pragma once
// Every number that the program shows in a table or writes to a file goes through these helpers.
// Nothing here depends on the locale: the decimal separator is always the point.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kurvex {

// Formats a value through a pattern of '0' (digit always written), '#' (digit written only when
// significant) and '.' (the decimal point). All integer digits are written, a negative value gets a
// leading minus sign, and the value is rounded at the pattern's last decimal place.
// Examples: ("######0.0###", 2) -> "2.0"; ("#######.0###", 0.5) -> ".5"; ("###", 0) -> "".
// Exact halves go to the even neighbour. A negative value keeps its minus sign also when it
// rounds to zero (-0.00001 under "######0.0###" is "-0.0"); negative zero itself and a pattern that
// writes no digit give no sign. NaN and infinities are written "NaN", "Inf" and "-Inf".
std::string format_number(double value, std::string_view pattern);

// A value on a log axis: 7 significant digits, trailing zeros dropped, at least one decimal, in
// exponent form when its rounded magnitude lies outside 1e-4 .. 1e7.
// 31.622776 -> "31.62278", 1000 -> "1000.0", 1.234e-7 -> "1.234E-07", 3.2e9 -> "3.2E+09".
std::string format_log_number(double value);

// A graph value through `pattern` on a linear axis and in the log form on a log axis.
inline std::string format_axis_number(double value, std::string_view pattern, bool log_axis) {
    return log_axis ? format_log_number(value) : format_number(value, pattern);
}

// The shortest plain text of a value to 7 significant digits, for grid labels: "1000", "0.05",
// "2E-09" (exponent form outside 1e-4 .. 1e7).
std::string compact_number_text(double value);

// Number text of the project and preferences files: a sign place (blank or '-'), the digits
// (7 significant digits for single precision, 15 for double; no zero before the point; exponent
// form for very large and very small values) and one trailing blank. 0.25 -> " .25 ".
// The exponent form is used below a rounded magnitude of 0.001 (" 1E-04 ") and with more
// integer digits than significant ones (" 1.234568E+08 "). Negative zero is " 0 ".
std::string number_text_single(float value);
std::string number_text_double(double value);
std::string number_text_integer(long long value);

// A line of one or two items in 14-column print zones, ended by CR LF.
std::string print_zone_line(std::string_view first);
std::string print_zone_line(std::string_view first, std::string_view second);

// The number at the start of a text: blanks skipped, optional sign, digits, optional point and
// decimals, optional exponent introduced by E or e. Spaces inside the number are passed over too
// ("- 1 000" reads -1000). A text without one, or whose number does not fit a double, reads 0.
double read_leading_number(std::string_view text);

// The same, but nothing when the leading number is too large for a double.
std::optional<double> try_read_leading_number(std::string_view text);

// How many characters of `text` that reader takes as its number (0 when it finds none), so a
// caller can tell "12.5" from "12,5" or "10 mm", which it reads as 12 and 10.
std::size_t leading_number_length(std::string_view text);

// Splits a text into number fields ended by blanks, commas or line ends; empty fields are skipped.
std::vector<std::string_view> split_number_fields(std::string_view text);

// Parses a whole field written as number_text_* writes it (and plain forms like "0.5", "1e3").
// Nothing when the field is not entirely a finite number or is too large for a double; a number
// too small to tell from zero reads as zero.
std::optional<double> parse_number(std::string_view field);

// Rounds to a 32-bit integer, halves to the even neighbour. Nothing when out of
// -2147483648..2147483647 or not a number.
std::optional<std::int32_t> to_int32_half_even(double value);

}  // namespace kurvex

#pragma once
// Reading the number a chart's tick label shows.
#include <optional>
#include <string>

namespace kurvex {

// The number a tick label shows, or nothing when the label is no number ("Time (s)", "", "a").
// Taken: a sign (also the typographic minus and dashes), decimals with a point, or with a comma
// when the comma is no thousands separator ("2,5"), thousands grouped by commas or spaces
// ("1,000", "10 000"), a trailing "%", and exponents written "1E3", "1e-3", "10^3", "10^-3",
// "10³", "10⁻³", "2×10^3", "2·10³".
std::optional<double> tick_label_value(const std::string& label);

}  // namespace kurvex

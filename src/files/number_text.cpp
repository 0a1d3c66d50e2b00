#include "files/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <system_error>

namespace kurvex {

// Digits come from std::to_chars and numbers are read with std::from_chars: both ignore the
// locale, so a comma-decimal system still writes and reads the point.
//
// Rounding: to_chars with a precision rounds the exact binary value of the double, and a value
// that lies exactly halfway (0.125 at two decimals, 2.5 at none) goes to the even neighbour, the
// same as printf under the default rounding mode. All the writers below rely on that, and the
// tests pin it down (0.125 -> 0.12, 0.375 -> 0.38).

namespace {

// Text for values that have no digits. Tables and files never hold them in normal use; the
// writers still have to write something rather than crash.
std::string non_finite_text(double value) {
    if (std::isnan(value)) return "NaN";
    return value < 0 ? "-Inf" : "Inf";
}

struct Pattern {
    int min_integer_digits = 0;  // the '0's before the point
    int min_decimals = 0;        // up to the last '0' after the point
    int max_decimals = 0;        // every '0' and '#' after the point
    bool has_point = false;
};

// Characters other than '0', '#' and '.' carry no meaning in the patterns this program uses and
// are ignored; a second point is ignored too.
Pattern parse_pattern(std::string_view pattern) {
    Pattern p;
    for (char c : pattern) {
        if (c == '.') {
            p.has_point = true;
        } else if (c == '0' || c == '#') {
            if (!p.has_point) {
                if (c == '0') ++p.min_integer_digits;
            } else {
                ++p.max_decimals;
                if (c == '0') p.min_decimals = p.max_decimals;
            }
        }
    }
    return p;
}

// The digits of a finite value in scientific form, rounded to `significant` digits, with the
// trailing zeros of the mantissa dropped. 0 gives digits "0" and exponent 0.
struct Scientific {
    std::string digits;  // first digit nonzero unless the value is 0
    int exponent = 0;    // the value is 0.d1d2d3... * 10^(exponent + 1)
};

template <typename T>
Scientific to_scientific(T magnitude, int significant) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                      std::chars_format::scientific, significant - 1);
    // "d.ddddde+XX" (or "de+XX" when only one digit is asked for)
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t e = text.find('e');
    Scientific s;
    for (char c : text.substr(0, e))
        if (c != '.') s.digits += c;
    while (s.digits.size() > 1 && s.digits.back() == '0') s.digits.pop_back();
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(),
                    s.exponent);
    return s;
}

// "d.dddE+ee": the digits with the point after the first, and a signed exponent of two digits at
// least. Both number forms write their exponent form this way.
void append_exponent_form(std::string& out, const Scientific& s) {
    const std::string& d = s.digits;
    out += d[0];
    if (d.size() > 1) {
        out += '.';
        out.append(d, 1);
    }
    out += s.exponent < 0 ? "E-" : "E+";
    const int e = std::abs(s.exponent);
    if (e < 10) out += '0';
    out += std::to_string(e);
}

// A magnitude of 1 or more in fixed form: the integer digits, padded with zeros, then the
// fraction's digits after a point when there are any. True when there is no fraction.
bool append_fixed_whole(std::string& out, const Scientific& s) {
    const std::string& d = s.digits;
    const auto integer_digits = static_cast<std::size_t>(s.exponent + 1);
    if (d.size() <= integer_digits) {
        out += d;
        out.append(integer_digits - d.size(), '0');
        return true;
    }
    out.append(d, 0, integer_digits);
    out += '.';
    out.append(d, integer_digits);
    return false;
}

// Values whose rounded magnitude is below 0.001 take the exponent form: .001 is written as it
// stands, .0001 as 1E-04. Three zeros after the point are still easy to read; more are not.
constexpr int smallest_fixed_exponent = -3;

template <typename T>
std::string number_text(T value, int significant) {
    if (!std::isfinite(value)) {
        const std::string text = non_finite_text(static_cast<double>(value));
        return (text[0] == '-' ? "" : " ") + text + " ";
    }
    // A negative zero is written as zero, with a blank in the sign place.
    if (value == 0) return " 0 ";

    std::string out(1, std::signbit(value) ? '-' : ' ');
    const Scientific s = to_scientific(std::fabs(value), significant);
    const std::string& d = s.digits;

    if (s.exponent >= significant || s.exponent < smallest_fixed_exponent) {
        append_exponent_form(out, s);
    } else if (s.exponent >= 0) {
        append_fixed_whole(out, s);
    } else {
        out += '.';
        out.append(static_cast<std::size_t>(-s.exponent - 1), '0');
        out += d;
    }
    out += ' ';
    return out;
}

// 7 significant digits; fixed form for a rounded magnitude in 1e-4 .. 1e7, exponent form outside.
std::string general_text(double value, bool force_decimal) {
    if (!std::isfinite(value)) return non_finite_text(value);
    if (value == 0) return force_decimal ? "0.0" : "0";
    std::string out = std::signbit(value) ? "-" : "";
    const Scientific s = to_scientific(std::fabs(value), 7);
    const std::string& d = s.digits;
    if (s.exponent < -4 || s.exponent >= 7) {
        append_exponent_form(out, s);
    } else if (s.exponent >= 0) {
        if (append_fixed_whole(out, s) && force_decimal) out += ".0";
    } else {
        out += "0.";
        out.append(static_cast<std::size_t>(-s.exponent - 1), '0');
        out += d;
    }
    return out;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A decimal number scanned from a text: its characters without blanks and without a leading '+'
// (ready for from_chars), and where it ends in the text.
struct Scanned {
    std::string compact;
    std::size_t end = 0;  // 0 when there is no number
    long long order = 0;  // decimal exponent of the first significant digit, saturated
    bool all_zero = true;
};

// Longest leading [sign] digits [. digits] [(E|e) [sign] digits], with at least one digit before
// or after the point. With skip_blanks, spaces anywhere inside are passed over.
Scanned scan_number(std::string_view text, bool skip_blanks) {
    Scanned s;
    std::size_t i = 0;
    auto skip = [&] {
        if (skip_blanks)
            while (i < text.size() && text[i] == ' ') ++i;
    };

    skip();
    std::string out;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') out += '-';
        ++i;
        skip();
    }

    long long integer_digits = 0;        // after the leading zeros
    long long leading_fraction_zeros = 0;  // zeros after the point before the first nonzero digit
    int mantissa_digits = 0;
    std::size_t end = 0;
    for (;;) {
        if (i < text.size() && is_digit(text[i])) {
            out += text[i];
            if (text[i] != '0') s.all_zero = false;
            if (!s.all_zero) ++integer_digits;
            ++mantissa_digits;
            ++i;
            end = i;
            skip();
        } else {
            break;
        }
    }
    if (i < text.size() && text[i] == '.') {
        out += '.';
        ++i;
        if (mantissa_digits > 0) end = i;
        skip();
        while (i < text.size() && is_digit(text[i])) {
            out += text[i];
            if (text[i] != '0') {
                s.all_zero = false;
            } else if (s.all_zero) {
                ++leading_fraction_zeros;
            }
            ++mantissa_digits;
            ++i;
            end = i;
            skip();
        }
    }
    if (mantissa_digits == 0) return s;

    s.order = integer_digits > 0 ? integer_digits - 1 : -leading_fraction_zeros - 1;
    s.compact = out;
    s.end = end;

    // The exponent belongs to the number only when at least one digit follows the E.
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        std::string exponent = "e";
        std::size_t j = i + 1;
        auto skip_j = [&] {
            if (skip_blanks)
                while (j < text.size() && text[j] == ' ') ++j;
        };
        skip_j();
        bool negative = false;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            negative = text[j] == '-';
            if (negative) exponent += '-';
            ++j;
            skip_j();
        }
        long long value = 0;
        bool any = false;
        while (j < text.size() && is_digit(text[j])) {
            exponent += text[j];
            value = std::min(value * 10 + (text[j] - '0'), 1'000'000'000'000LL);
            any = true;
            ++j;
            s.end = j;
            skip_j();
        }
        if (any) {
            s.compact += exponent;
            s.order += negative ? -value : value;
        }
    }
    return s;
}

enum class Conversion { ok, overflow, underflow };

Conversion convert(const Scanned& s, double& value) {
    const char* first = s.compact.data();
    const char* last = first + s.compact.size();
    const auto result = std::from_chars(first, last, value);
    if (result.ec == std::errc() && result.ptr == last && std::isfinite(value))
        return Conversion::ok;
    // Out of range: the order of the first significant digit tells which way.
    if (!s.all_zero && s.order > 0) return Conversion::overflow;
    value = s.compact[0] == '-' ? -0.0 : 0.0;
    return Conversion::underflow;
}

}  // namespace

std::string format_number(double value, std::string_view pattern) {
    if (!std::isfinite(value)) return non_finite_text(value);
    const Pattern p = parse_pattern(pattern);

    // Fixed digits rounded at the last decimal place: every integer digit of a double (309 at
    // most), the point and the decimals.
    std::string buffer(320 + static_cast<std::size_t>(p.max_decimals), '\0');
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                      std::fabs(value), std::chars_format::fixed, p.max_decimals);
    buffer.resize(static_cast<std::size_t>(result.ptr - buffer.data()));

    const std::size_t point = buffer.find('.');
    std::string integer = buffer.substr(0, point);
    std::string decimals = point == std::string::npos ? std::string() : buffer.substr(point + 1);

    const std::size_t first_nonzero = integer.find_first_not_of('0');
    integer.erase(0, first_nonzero == std::string::npos ? integer.size() : first_nonzero);
    if (static_cast<int>(integer.size()) < p.min_integer_digits)
        integer.insert(0, static_cast<std::size_t>(p.min_integer_digits) - integer.size(), '0');
    while (static_cast<int>(decimals.size()) > p.min_decimals && decimals.back() == '0')
        decimals.pop_back();

    // Every negative value keeps its minus sign, also when it rounds to zero: -0.00001 under
    // "######0.0###" is "-0.0", which tells a point just below an axis from one on it. A pattern
    // that writes no digit at all ("###" for -0.4) gives an empty text, as for 0.
    const bool no_digits = integer.empty() && decimals.empty();
    std::string out;
    if (value < 0 && !no_digits) out += '-';
    out += integer;
    if (p.has_point) {
        out += '.';
        out += decimals;
    }
    return out;
}

std::string format_log_number(double value) {
    return general_text(value, true);
}

std::string compact_number_text(double value) {
    return general_text(value, false);
}

std::string number_text_single(float value) { return number_text(value, 7); }

std::string number_text_double(double value) { return number_text(value, 15); }

std::string number_text_integer(long long value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string out(value < 0 ? "" : " ");
    out.append(buffer, result.ptr);
    out += ' ';
    return out;
}

std::string print_zone_line(std::string_view first) {
    std::string out(first);
    out += "\r\n";
    return out;
}

std::string print_zone_line(std::string_view first, std::string_view second) {
    constexpr std::size_t zone = 14;
    std::string out(first);
    out.append(zone - first.size() % zone, ' ');
    out += second;
    out += "\r\n";
    return out;
}

std::optional<double> try_read_leading_number(std::string_view text) {
    const Scanned s = scan_number(text, true);
    if (s.end == 0) return 0.0;
    double value = 0;
    const Conversion c = convert(s, value);
    if (c == Conversion::overflow) return std::nullopt;
    if (c != Conversion::ok) return 0.0;  // too small to tell from zero
    return value;
}

std::size_t leading_number_length(std::string_view text) {
    return scan_number(text, true).end;
}

double read_leading_number(std::string_view text) {
    // A number too large for a double reads 0, like text without a number.
    return try_read_leading_number(text).value_or(0.0);
}

std::vector<std::string_view> split_number_fields(std::string_view text) {
    std::vector<std::string_view> fields;
    constexpr std::string_view separators = " \t,\r\n";
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t start = text.find_first_not_of(separators, i);
        if (start == std::string_view::npos) break;
        std::size_t end = text.find_first_of(separators, start);
        if (end == std::string_view::npos) end = text.size();
        fields.push_back(text.substr(start, end - start));
        i = end;
    }
    return fields;
}

std::optional<double> parse_number(std::string_view field) {
    const Scanned s = scan_number(field, false);
    if (s.end == 0 || s.end != field.size()) return std::nullopt;
    double value = 0;
    // Too large is not a number this program can hold; too small to tell from zero is zero.
    if (convert(s, value) == Conversion::overflow) return std::nullopt;
    return value;
}

std::optional<std::int32_t> to_int32_half_even(double value) {
    // Also rejects NaN, and keeps the conversions below defined.
    if (!(value > -2147483649.0 && value < 2147483648.0)) return std::nullopt;
    double rounded = std::floor(value);
    const double fraction = value - rounded;  // exact for magnitudes this small
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(rounded, 2.0) != 0)) rounded += 1;
    if (rounded < -2147483648.0 || rounded > 2147483647.0) return std::nullopt;
    return static_cast<std::int32_t>(rounded);
}

}  // namespace kurvex

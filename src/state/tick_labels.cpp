/*
 * Turns the text of a tick label into its number in two passes. plain() first rewrites typographic
 * and superscript characters into ASCII and drops spaces. tick_label_value then takes one of three
 * shapes: a power of ten after '^', a mantissa with an 'e' exponent, or a plain decimal. Each part
 * is checked by decimal() or exponent() before from_chars reads it. Commas are settled by
 * without_commas before reading, and exponent forms reach from_chars as one "mantissa e exponent"
 * text, so the result is rounded only once.
 */
#include "state/tick_labels.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string_view>

namespace kurvex {

namespace {

// The label in plain ASCII: typographic signs become '-' and '+', superscripts become '^' and
// their digits, multiplication signs become '*', and every kind of space goes.
std::string plain(const std::string& s) {
    struct Map {
        std::string_view from, to;
    };
    // Entries are tried in order at each position; those whose target is a single space stand for
    // the kinds of space, which match here but add nothing to the output.
    static const Map maps[] = {
        {"\u2212", "-"}, {"\u2013", "-"}, {"\u2012", "-"}, {"\u2010", "-"}, {"\u00d7", "*"}, {"\u22c5", "*"},
        {"\u00b7", "*"}, {"\u2070", "0"}, {"\u00b9", "1"}, {"\u00b2", "2"}, {"\u00b3", "3"}, {"\u2074", "4"},
        {"\u2075", "5"}, {"\u2076", "6"}, {"\u2077", "7"}, {"\u2078", "8"}, {"\u2079", "9"}, {"\u207b", "-"},
        {"\u207a", "+"}, {"\u00a0", " "}, {"\u2009", " "}, {"\u202f", " "}, {"\u2007", " "},
    };
    // A source character in this list opens or continues a raised run.
    static const std::string_view superscripts[] = {"\u2070", "\u00b9", "\u00b2", "\u00b3", "\u2074", "\u2075",
                                                    "\u2076", "\u2077", "\u2078", "\u2079", "\u207b", "\u207a"};
    std::string out;
    bool in_super = false;
    for (std::size_t i = 0; i < s.size();) {
        bool mapped = false;
        for (const Map& m : maps) {
            if (s.compare(i, m.from.size(), m.from) != 0) continue;
            bool super = false;
            for (std::string_view sup : superscripts) super = super || sup == m.from;
            // The '^' is written only at the start of a raised run, so "10⁻³" becomes "10^-3"
            // rather than "10^-^3".
            if (super && !in_super) out += '^';
            in_super = super;
            if (m.to != " ") out += m.to;
            i += m.from.size();
            mapped = true;
            break;
        }
        if (mapped) continue;
        // Any unmapped character ends a raised run, so a later superscript opens a new '^'.
        in_super = false;
        const char c = s[i++];
        // Dropping plain spaces is how "10 000" becomes "10000".
        if (c == ' ' || c == '\t') continue;
        out += c;
    }
    return out;
}

// The whole text as a double, whatever the locale; a leading "+" is taken.
std::optional<double> read_double(std::string_view t) {
    // from_chars takes no leading '+', so it is removed first.
    if (!t.empty() && t[0] == '+') t.remove_prefix(1);
    double v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // A partial read is refused, so "12abc" gives nothing rather than 12.
    if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

bool all_digits(std::string_view t) {
    if (t.empty()) return false;
    for (char c : t)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// "12", "-1.5", ".5", "3." with the whole text used.
std::optional<double> decimal(std::string_view t) {
    // The shape is checked before reading because from_chars alone would also take "inf", "nan"
    // and exponents; a lone "." or sign fails since both parts are empty.
    std::string_view body = t;
    if (!body.empty() && (body[0] == '-' || body[0] == '+')) body.remove_prefix(1);
    const std::size_t point = body.find('.');
    const std::string_view whole = body.substr(0, point);
    const std::string_view frac = point == std::string_view::npos ? std::string_view{} : body.substr(point + 1);
    if (whole.empty() && frac.empty()) return std::nullopt;
    if (!whole.empty() && !all_digits(whole)) return std::nullopt;
    if (!frac.empty() && !all_digits(frac)) return std::nullopt;
    return read_double(t);
}

// A whole number, signed.
std::optional<double> exponent(std::string_view t) {
    std::string_view body = t;
    if (!body.empty() && (body[0] == '-' || body[0] == '+')) body.remove_prefix(1);
    // At most four exponent digits, so "1e99999" is refused before it is read.
    if (!all_digits(body) || body.size() > 4) return std::nullopt;
    return decimal(t);
}

// The nearest double to mantissa x 10^exponent, read as one decimal number so that "1.5E-07" and
// "1.5x10^-7" give the double that "1.5e-07" is.
std::optional<double> decimal_with_exponent(const std::string& mantissa, const std::string& exponent) {
    // Example: "1.5" and "-7" are read together as "1.5e-7"; callers have already passed the
    // mantissa through decimal() and the exponent through exponent().
    return read_double(mantissa + "e" + exponent);
}

// Commas: thousands separators when every group after the first has three digits and the first
// one to three ("1,000", "-12,500.5"); otherwise one comma is a decimal comma ("2,5").
std::optional<std::string> without_commas(const std::string& t) {
    // A text without commas comes back unchanged.
    if (t.find(',') == std::string::npos) return t;
    const std::size_t point = t.find('.');
    const std::string head = t.substr(0, point);
    std::string_view digits = head;
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.remove_prefix(1);
    bool grouped = true;
    std::size_t first = digits.find(',');
    // first is npos when the only commas lie after the point, and that too counts as not grouped.
    if (first == 0 || first > 3) grouped = false;
    for (std::size_t at = first; grouped && at != std::string_view::npos;) {
        const std::size_t next = digits.find(',', at + 1);
        // The digits between this comma and the next, or the end of the head: in "12,500" the
        // comma at 2 is followed by 3.
        const std::size_t len = (next == std::string_view::npos ? digits.size() : next) - at - 1;
        if (len != 3) grouped = false;
        at = next;
    }
    std::string out;
    if (grouped) {
        for (char c : t)
            if (c != ',') out += c;
        return out;
    }
    // A decimal comma is taken only as the single comma with no point present: "1,2,3" and "1,5.0"
    // give nothing.
    if (point != std::string::npos || t.find(',') != t.rfind(',')) return std::nullopt;
    out = t;
    out[out.find(',')] = '.';
    return out;
}

}  // namespace

std::optional<double> tick_label_value(const std::string& label) {
    // Over-long texts are refused before any work.
    if (label.size() > 64) return std::nullopt;
    std::string t = plain(label);
    // The number is kept as written: "50%" gives 50.
    if (!t.empty() && t.back() == '%') t.pop_back();
    if (t.empty()) return std::nullopt;
    // A leading "+" or "-" before the mantissa, kept apart so that "-10^3" is -(10^3).
    double sign = 1;
    if (t[0] == '-' || t[0] == '+') {
        sign = t[0] == '-' ? -1 : 1;
        t.erase(0, 1);
    }
    // A second sign, as in "--5" or "+-5", is refused.
    if (t.empty() || t[0] == '-' || t[0] == '+') return std::nullopt;
    std::optional<double> v;
    if (const std::size_t caret = t.find('^'); caret != std::string::npos) {
        // [mantissa*]10^exponent
        std::string base = t.substr(0, caret);
        std::string mantissa = "1";
        // The mantissa ends at '*', 'x' or 'X': "2*10^3" gives mantissa "2", base "10" and
        // exponent "3", read as "2e3", which is 2000.
        if (const std::size_t times = base.find_first_of("*xX"); times != std::string::npos) {
            mantissa = base.substr(0, times);
            if (!decimal(mantissa)) return std::nullopt;
            base = base.substr(times + 1);
        }
        const std::string e = t.substr(caret + 1);
        // Any other base, such as "2^8", gives nothing.
        if (base != "10" || !exponent(e)) return std::nullopt;
        v = decimal_with_exponent(mantissa, e);
    } else if (const std::size_t e_at = t.find_first_of("eE"); e_at != std::string::npos) {
        // The mantissa before 'e' may carry thousands commas: "1,000e3" reads as "1000e3", which
        // is one million.
        const std::optional<std::string> m_text = without_commas(t.substr(0, e_at));
        const std::string e = t.substr(e_at + 1);
        if (!m_text || !decimal(*m_text) || !exponent(e)) return std::nullopt;
        v = decimal_with_exponent(*m_text, e);
    } else {
        const std::optional<std::string> d = without_commas(t);
        if (!d) return std::nullopt;
        v = decimal(*d);
    }
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return sign * *v;
}

}  // namespace kurvex

#include "files/project_format.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

#include "files/number_text.h"
#include "model/units.h"

namespace kurvex {

namespace {

constexpr std::string_view kAxisScaleHeading = "[axis scale]";

// Counts a project can hold: slot N is the spare one, so 101 slots carry the 100 points there is
// room for; control points run 0..40.
constexpr int kMaxSlots = digitized_capacity + 1;

// Positions are whole twips within 32 bits; the lines and control points, which the program holds
// as floats, stay within the same range so that every conversion to pixels is defined.
constexpr double kMaxPosition = 2147483647.0;
// The program holds positions as floats and writes them with 7 significant digits, so a position
// read as 2147483647 would be saved as 2.147484E+09, past what a project can hold, and a project
// that opened could not be saved again. Positions are held within the farthest that is written
// and read back whole (2.147483E+09); near the limit the difference is a few hundred twips, far
// outside any picture.
constexpr double kMaxStoredPosition = 2147483000.0;
}  // namespace

float stored_position(double v) { return static_cast<float>(std::clamp(v, -kMaxStoredPosition, kMaxStoredPosition)); }
namespace {

bool storable_position(double v) { return std::fabs(v) <= double(stored_position(kMaxStoredPosition)); }
// A text line longer than the longest path the system takes cannot be anything a project holds.
constexpr std::size_t kMaxLineBytes = 4096;

std::string pair_line(const std::string& a, const std::string& b) { return print_zone_line(a, b); }
std::string singles(float a, float b) { return pair_line(number_text_single(a), number_text_single(b)); }
std::string doubles(double a, double b) { return pair_line(number_text_double(a), number_text_double(b)); }

}  // namespace

namespace {

// Lines end with CR LF; a bare LF or a bare CR ends a line too, so a file that went through
// another system's editor still reads. `last_unended` tells whether the text stops inside its last
// line, as a file cut short does.
std::vector<std::string_view> split_lines(std::string_view text, bool& last_unended) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    last_unended = start < text.size();
    if (last_unended) lines.push_back(text.substr(start));
    return lines;
}

class ProjectParser {
public:
    explicit ProjectParser(std::string_view text) : lines_(split_lines(text, last_unended_)) {}

    // The fault found, as a phrase that follows "cannot be opened: ".
    const std::string& error() const { return error_; }

    std::optional<Project> parse() {
        Project p;
        if (!skip("the heading \"[dig file]\"") || !skip("the project's own path") ||
            !skip("the heading \"[image file]\"") || !text("the image file name", p.image_file) ||
            !skip("the heading \"[reference axes]\"") ||
            !single_pair("the origin of the axes", p.axes_origin_x, p.axes_origin_y) ||
            !single_pair("the end of the x axis", p.x_end_x, p.x_end_y) ||
            !single_pair("the end of the y axis", p.y_end_x, p.y_end_y) ||
            !skip("the heading \"[transformation parameter]\"") ||
            !text("the x start value", p.axis_values[0]) || !text("the x end value", p.axis_values[1]) ||
            !text("the y start value", p.axis_values[2]) || !text("the y end value", p.axis_values[3]) ||
            !single_pair("the transform origin", p.transform.origin_x, p.transform.origin_y) ||
            !double_pair("the x-axis direction", p.transform.x_axis_cos, p.transform.x_axis_sin) ||
            !double_pair("the axis skew", p.transform.skew_cot, p.transform.skew_csc) ||
            !double_pair("the axis scales", p.transform.x_scale, p.transform.y_scale) ||
            !double_pair("the values at the origin", p.transform.x_at_origin, p.transform.y_at_origin) ||
            !skip("the heading \"[image size]\"") ||
            !double_pair("the picture size", p.base_height, p.base_width) ||
            !box_size("the picture size", p.base_height, p.base_width) ||
            !single_pair("the reference size", p.ref_width, p.ref_height) ||
            !box_size("the reference size", p.ref_width, p.ref_height) ||
            !skip("the heading \"[digitized coordinates]\"") ||
            !count("the number of digitized slots", 1, kMaxSlots,
                   "a project holds 1 to 101 slots, the last of them spare (at most 100 points)", p.point_slots))
            return std::nullopt;

        p.point_x.assign(static_cast<std::size_t>(p.point_slots) + 1, 0.0f);
        p.point_y.assign(static_cast<std::size_t>(p.point_slots) + 1, 0.0f);
        for (int k = 1; k <= p.point_slots; ++k) {
            const std::string what = "digitized slot " + std::to_string(k);
            double x = 0, y = 0;
            if (!pair(what, x, y)) return std::nullopt;
            const auto ix = to_int32_half_even(x);
            const auto iy = to_int32_half_even(y);
            if (!ix || !iy) {
                fail("line " + std::to_string(line_) + " puts " + what + " at (" + trim_number(x) + ", " +
                     trim_number(y) + "), outside -2147483648..2147483647 twips");
                return std::nullopt;
            }
            p.point_x[static_cast<std::size_t>(k)] = stored_position(*ix);
            p.point_y[static_cast<std::size_t>(k)] = stored_position(*iy);
        }

        if (!skip("the heading \"[spline control point]\"") ||
            !count("the index of the last control point", -1, control_capacity,
                   "a project holds -1 to 40 (at most 41 control points)", p.last_control))
            return std::nullopt;
        for (int i = 0; i <= p.last_control; ++i) {
            float x = 0, y = 0;
            if (!single_pair("control point " + std::to_string(i), x, y)) return std::nullopt;
            p.control_x.push_back(x);
            p.control_y.push_back(y);
        }
        // After the control points come optional sections, each a heading, its lines and an empty
        // line. Blank lines between them count for nothing, however many or few a hand-edited
        // file has, so that a section is found whether or not an empty line stands before it.
        // A section this program does not know is passed over up to its empty line, or up to a
        // heading it does know.
        while (!at_end()) {
            const std::string_view heading = trimmed(lines_[line_++]);
            if (heading.empty()) continue;
            if (heading == kAxisScaleHeading) {
                if (!axis_scale(p)) return std::nullopt;
            } else {
                while (!at_end() && !trimmed(lines_[line_]).empty() && trimmed(lines_[line_]) != kAxisScaleHeading)
                    ++line_;
            }
        }
        return p;
    }

private:
    bool at_end() const { return line_ >= lines_.size(); }

    static std::string_view trimmed(std::string_view line) {
        const std::size_t first = line.find_first_not_of(' ');
        if (first == std::string_view::npos) return {};
        return line.substr(first, line.find_last_not_of(' ') - first + 1);
    }

    // The line after "[axis scale]": two whole numbers, 0 or 1 (x log, y log); then an empty line
    // or the end of the file.
    bool axis_scale(Project& p) {
        const std::string what = "the axis scales (two numbers, 0 or 1)";
        const auto line = next(what);
        if (!line) return false;
        const std::vector<std::string_view> fields = split_number_fields(*line);
        bool ok = fields.size() == 2;
        int flags[2] = {0, 0};
        for (std::size_t i = 0; ok && i < 2; ++i) {
            const auto v = parse_number(fields[i]);
            ok = v && (*v == 0 || *v == 1);
            if (ok) flags[i] = static_cast<int>(*v);
        }
        if (!ok) {
            fail("line " + std::to_string(line_) + " does not hold " + what);
            return false;
        }
        p.transform.x_log = flags[0] == 1;
        p.transform.y_log = flags[1] == 1;
        if (!at_end()) {
            if (!trimmed(lines_[line_]).empty()) {
                fail("line " + std::to_string(line_ + 1) +
                     " should be the empty line that ends the axis scales");
                return false;
            }
            ++line_;
        }
        return true;
    }

    static std::string trim_number(double v) {
        std::string t = number_text_double(v);
        t.erase(0, t.find_first_not_of(' '));
        t.erase(t.find_last_not_of(' ') + 1);
        return t;
    }

    void fail(std::string why) {
        if (error_.empty()) error_ = std::move(why);
    }

    // The next line, or a fault naming what should have been there.
    std::optional<std::string_view> next(const std::string& what) {
        if (line_ >= lines_.size()) {
            fail("it ends after line " + std::to_string(lines_.size()) + ", where " + what + " should follow");
            return std::nullopt;
        }
        if (line_ + 1 == lines_.size() && last_unended_) {
            // A file cut short inside a line would otherwise give the missing numbers as 0.
            fail("it ends inside line " + std::to_string(line_ + 1) + ", which should hold " + what);
            return std::nullopt;
        }
        if (lines_[line_].size() > kMaxLineBytes) {
            fail("line " + std::to_string(line_ + 1) + " is longer than " + std::to_string(kMaxLineBytes) +
                 " characters, far more than " + what + " can be");
            return std::nullopt;
        }
        return lines_[line_++];
    }

    // Sizes of the picture box: not negative, and within what a window can show.
    bool box_size(const std::string& what, double a, double b) {
        if (a < 0 || b < 0 || a > kMaxBoxSide || b > kMaxBoxSide) {
            fail("line " + std::to_string(line_) + " gives " + what + " (" + trim_number(a) + ", " + trim_number(b) +
                 "), outside 0.." + trim_number(kMaxBoxSide) + " twips");
            return false;
        }
        return true;
    }

    bool skip(const std::string& what) { return next(what).has_value(); }

    // A text line, without the blanks at its start.
    bool text(const std::string& what, std::string& out) {
        const auto line = next(what);
        if (!line) return false;
        const std::size_t first = line->find_first_not_of(' ');
        out = first == std::string_view::npos ? std::string() : std::string(line->substr(first));
        return true;
    }

    // Up to `count` numbers; a missing one reads 0.
    bool numbers(const std::string& what, std::size_t count, double* out) {
        const auto line = next(what);
        if (!line) return false;
        const std::vector<std::string_view> fields = split_number_fields(*line);
        if (fields.size() > count) {
            fail("line " + std::to_string(line_) + " holds more than " + (count == 1 ? "one number" : "two numbers") +
                 " for " + what);
            return false;
        }
        for (std::size_t i = 0; i < count; ++i) out[i] = 0;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const auto v = parse_number(fields[i]);
            if (!v) {
                fail("line " + std::to_string(line_) + " holds \"" + shorten(fields[i]) + "\" where " + what +
                     " should be: it is not a number");
                return false;
            }
            out[i] = *v;
        }
        return true;
    }

    bool pair(const std::string& what, double& a, double& b) {
        double v[2];
        if (!numbers(what, 2, v)) return false;
        a = v[0];
        b = v[1];
        return true;
    }

    bool double_pair(const std::string& what, double& a, double& b) { return pair(what, a, b); }

    bool single_pair(const std::string& what, float& a, float& b) {
        double x = 0, y = 0;
        if (!pair(what, x, y)) return false;
        if (std::fabs(x) > kMaxPosition || std::fabs(y) > kMaxPosition) {
            fail("line " + std::to_string(line_) + " gives " + what + " a value too large for the program (" +
                 trim_number(std::fabs(x) > kMaxPosition ? x : y) + "; at most " + trim_number(kMaxPosition) + ")");
            return false;
        }
        a = stored_position(x);
        b = stored_position(y);
        return true;
    }

    bool count(const std::string& what, int lowest, int highest, const std::string& rule, int& out) {
        double v = 0;
        if (!numbers(what, 1, &v)) return false;
        if (v != std::floor(v)) {
            fail("line " + std::to_string(line_) + " does not hold a whole number for " + what);
            return false;
        }
        if (v < lowest || v > highest) {
            fail("line " + std::to_string(line_) + " gives " + trim_number(v) + " for " + what + "; " + rule);
            return false;
        }
        out = static_cast<int>(v);
        return true;
    }

    // A field quoted in a message is cut short: a binary file would otherwise fill the box.
    static std::string shorten(std::string_view field) {
        constexpr std::size_t limit = 40;
        if (field.size() <= limit) return std::string(field);
        return std::string(field.substr(0, limit)) + "...";
    }

    bool last_unended_ = false;
    std::vector<std::string_view> lines_;
    std::size_t line_ = 0;  // lines read so far; the line just read is number line_
    std::string error_;
};

bool breaks_line(const std::string& t) { return t.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos; }

// Why the state cannot be written so that it reads back, or nothing when it can.
std::optional<std::string> unstorable(const Project& p, const std::string& path) {
    if (breaks_line(path)) return "its name holds a line break";
    if (breaks_line(p.image_file)) return "the image file name holds a line break";
    static const char* const value_names[] = {"x start value", "x end value", "y start value", "y end value"};
    for (int i = 0; i < 4; ++i)
        if (breaks_line(p.axis_values[static_cast<std::size_t>(i)]))
            return std::string("the ") + value_names[i] + " holds a line break";
    if (p.point_slots < 1 || p.point_slots > kMaxSlots ||
        static_cast<std::size_t>(p.point_slots) > std::min(p.point_x.size(), p.point_y.size()))
        return "the number of digitized points is out of range";
    if (p.last_control < -1 || p.last_control > control_capacity ||
        p.control_x.size() != std::size_t(p.last_control + 1) || p.control_y.size() != p.control_x.size())
        return "the number of control points is out of range";
    for (int k = 1; k < p.point_slots; ++k) {
        const auto i = static_cast<std::size_t>(k);
        if (!storable_position(p.point_x[i]) || !storable_position(p.point_y[i]))
            return "digitized point " + std::to_string(k) +
                   " lies outside the -2147483000..2147483000 twips a project holds";
    }
    const AxisTransform& t = p.transform;
    const double numbers[] = {p.axes_origin_x, p.axes_origin_y, p.x_end_x,      p.x_end_y,       p.y_end_x,
                              p.y_end_y,       t.origin_x,      t.origin_y,     t.x_axis_cos,    t.x_axis_sin,
                              t.skew_cot,      t.skew_csc,      t.x_scale,      t.y_scale,       t.x_at_origin,
                              t.y_at_origin,   p.base_height,   p.base_width,   p.ref_width,     p.ref_height};
    for (double v : numbers)
        if (!std::isfinite(v)) return "the axes or the picture size hold a value that is not a number";
    for (double v : {double(p.axes_origin_x), double(p.axes_origin_y), double(p.x_end_x), double(p.x_end_y),
                     double(p.y_end_x), double(p.y_end_y), double(t.origin_x), double(t.origin_y)})
        if (!storable_position(v)) return "an axis end lies too far outside the picture";
    for (double v : {p.base_height, p.base_width, double(p.ref_width), double(p.ref_height)})
        if (v < 0 || v > kMaxBoxSide) return "the picture size is out of range";
    for (int i = 0; i <= p.last_control; ++i) {
        const auto j = static_cast<std::size_t>(i);
        if (!std::isfinite(p.control_x[j]) || !std::isfinite(p.control_y[j]))
            return "control point " + std::to_string(i) + " holds a value that is not a number";
        if (!storable_position(p.control_x[j]) || !storable_position(p.control_y[j]))
            return "control point " + std::to_string(i) + " lies too far outside the picture";
    }
    return std::nullopt;
}

}  // namespace

std::optional<Project> parse_project(std::string_view text, std::string& error) {
    ProjectParser parser(text);
    std::optional<Project> project = parser.parse();
    if (!project) error = parser.error();
    return project;
}

std::optional<std::string> why_unstorable(const Project& project, const std::string& path) {
    return unstorable(project, path);
}

std::string project_text(const Project& p, const std::string& path) {
    const AxisTransform& t = p.transform;
    std::string out;
    out += print_zone_line("[dig file]");
    out += print_zone_line(path);
    out += print_zone_line("[image file]");
    out += print_zone_line(p.image_file);
    out += print_zone_line("[reference axes]");
    out += singles(p.axes_origin_x, p.axes_origin_y);
    out += singles(p.x_end_x, p.x_end_y);
    out += singles(p.y_end_x, p.y_end_y);
    out += print_zone_line("[transformation parameter]");
    for (const std::string& value : p.axis_values) out += print_zone_line(value);
    out += singles(t.origin_x, t.origin_y);
    out += doubles(t.x_axis_cos, t.x_axis_sin);
    out += doubles(t.skew_cot, t.skew_csc);
    out += doubles(t.x_scale, t.y_scale);
    out += doubles(t.x_at_origin, t.y_at_origin);
    out += print_zone_line("[image size]");
    out += doubles(p.base_height, p.base_width);  // height first
    out += singles(p.ref_width, p.ref_height);    // width first
    out += print_zone_line("[digitized coordinates]");
    const int slots = p.point_slots;
    out += print_zone_line(number_text_integer(slots));
    for (int k = 1; k < slots && static_cast<std::size_t>(k) < std::min(p.point_x.size(), p.point_y.size());
         ++k)
        out += singles(p.point_x[static_cast<std::size_t>(k)], p.point_y[static_cast<std::size_t>(k)]);
    out += print_zone_line("", "");  // the spare slot: the place of the next point, no position
    out += print_zone_line("[spline control point]");
    out += print_zone_line(number_text_integer(p.last_control));
    for (int i = 0; i <= p.last_control && std::size_t(i) < std::min(p.control_x.size(), p.control_y.size()); ++i)
        out += singles(p.control_x[static_cast<std::size_t>(i)], p.control_y[static_cast<std::size_t>(i)]);
    out += print_zone_line("");
    // Only a project with a log axis has this section, so every other project reads as it always did.
    // Lines 14 to 18 above then hold the transform of the logarithms.
    if (t.x_log || t.y_log) {
        out += print_zone_line(kAxisScaleHeading);
        out += pair_line(number_text_integer(t.x_log ? 1 : 0), number_text_integer(t.y_log ? 1 : 0));
        out += print_zone_line("");
    }
    return out;
}

}  // namespace kurvex

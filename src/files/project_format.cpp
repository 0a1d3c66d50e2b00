#include "files/project_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>

#include "files/number_text.h"
#include "files/shortest_number.h"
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

float saved_single(double v) {
    const float held = stored_position(v);
    std::string text = number_text_single(held);
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    const std::optional<double> back = parse_number(text);
    return back ? stored_position(*back) : held;
}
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
// another system's editor still reads. Lines are taken one at a time as the parser asks for them:
// a file of a million points is not first cut into a million pieces.
class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {}

    bool at_end() const { return pos_ >= text_.size(); }
    // Lines taken so far; the line just taken is number count().
    std::size_t count() const { return count_; }

    // The next line, not taken yet, and whether the text stops inside it, as a file cut short does.
    std::string_view peek(bool* unended = nullptr) const {
        const std::size_t end = line_end();
        if (unended) *unended = end == text_.size();
        return text_.substr(pos_, end - pos_);
    }

    std::string_view take() {
        const std::size_t end = line_end();
        const std::string_view line = text_.substr(pos_, end - pos_);
        pos_ = end;
        if (pos_ < text_.size()) {
            if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
            ++pos_;
        }
        ++count_;
        return line;
    }

private:
    std::size_t line_end() const {
        const std::size_t end = text_.find_first_of("\r\n", pos_);
        return end == std::string_view::npos ? text_.size() : end;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t count_ = 0;
};

constexpr std::string_view kDataSeriesHeading = "[data series]";
// The places of points that single precision cannot hold (vertices read off a PDF page's
// drawing), in full, after the series section that holds them rounded.
constexpr std::string_view kExactPlacesHeading = "[exact places]";

bool single_place(double v) { return double(static_cast<float>(v)) == v; }
bool single_places(const SeriesPoint& p) { return single_place(p.x) && single_place(p.y); }
constexpr std::string_view kRegionHeading = "[extraction region]";

constexpr std::array<std::string_view, kMarkerShapeCount> kMarkerNames = {"square", "circle", "triangle",
                                                                          "cross", "diamond"};
constexpr std::string_view kOrderNames[] = {"made", "x"};
constexpr Color kMaxColor = 0xFFFFFF;

// The blank-separated fields of a line of the series section; a field that opens with a double
// quote is the label and runs to its closing quote.
void series_fields(std::string_view line, std::vector<std::string_view>& fields) {
    fields.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        const std::size_t start = i;
        if (line[i] == '"') {
            for (++i; i < line.size(); ++i) {
                if (line[i] != '"') continue;
                if (i + 1 < line.size() && line[i + 1] == '"') {
                    ++i;
                    continue;
                }
                ++i;
                break;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '"') ++i;
        }
        fields.push_back(line.substr(start, i - start));
    }
}

// A label field as series_fields cuts it: its text with the doubled quotes made single, or nothing
// when the closing quote is missing.
std::optional<std::string> label_of(std::string_view field) {
    std::string out;
    for (std::size_t i = 1; i < field.size(); ++i) {
        if (field[i] != '"') {
            out += field[i];
        } else if (i + 1 < field.size() && field[i + 1] == '"') {
            out += '"';
            ++i;
        } else {
            return i + 1 == field.size() ? std::optional<std::string>(out) : std::nullopt;
        }
    }
    return std::nullopt;
}

// A name of blanks only is no name, as the program's own series names go.
bool blank(std::string_view name) { return name.find_first_not_of(" \t") == std::string_view::npos; }

std::string quoted_label(const std::string& label) {
    std::string out = "\"";
    for (char c : label) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

// A whole field as shortest_number_text writes it, read back to the very same value; nothing when
// it is not entirely a finite number of that type.
template <class T>
std::optional<T> exact_number(std::string_view field) {
    T value{};
    const auto r = std::from_chars(field.data(), field.data() + field.size(), value);
    if (r.ec != std::errc() || r.ptr != field.data() + field.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

void append_point_line(std::string& out, const SeriesPoint& point) {
    out += shortest_single_text(static_cast<float>(point.x));
    out += ' ';
    out += shortest_single_text(static_cast<float>(point.y));
    for (int side = 0; side < 4; ++side) {
        const std::optional<double> v = point.errors.get(static_cast<ErrorValues::Side>(side));
        out += ' ';
        out += v ? shortest_number_text(*v) : std::string("-");
    }
    if (!point.label.empty()) {
        out += ' ';
        out += quoted_label(point.label);
    }
    out += "\r\n";
}

class ProjectParser {
public:
    explicit ProjectParser(std::string_view text) : lines_(text) {}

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
                fail("line " + line_number() + " puts " + what + " at (" + trim_number(x) + ", " +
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
            const std::string_view heading = trimmed(lines_.take());
            if (heading.empty()) continue;
            if (heading == kAxisScaleHeading) {
                if (!axis_scale(p)) return std::nullopt;
            } else if (heading == kDataSeriesHeading) {
                if (!data_series(p)) return std::nullopt;
            } else if (heading == kExactPlacesHeading) {
                if (!exact_places(p)) return std::nullopt;
            } else if (heading == kRegionHeading) {
                if (!region(p)) return std::nullopt;
            } else {
                while (!at_end() && !trimmed(lines_.peek()).empty() && !known_heading(trimmed(lines_.peek())))
                    lines_.take();
            }
        }
        return p;
    }

private:
    bool at_end() const { return lines_.at_end(); }
    std::string line_number() const { return std::to_string(lines_.count()); }
    std::string next_line_number() const { return std::to_string(lines_.count() + 1); }

    static bool known_heading(std::string_view line) {
        return line == kAxisScaleHeading || line == kDataSeriesHeading || line == kExactPlacesHeading ||
               line == kRegionHeading;
    }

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
            fail("line " + line_number() + " does not hold " + what);
            return false;
        }
        p.transform.x_log = flags[0] == 1;
        p.transform.y_log = flags[1] == 1;
        if (!at_end()) {
            if (!trimmed(lines_.peek()).empty()) {
                fail("line " + next_line_number() + " should be the empty line that ends the axis scales");
                return false;
            }
            lines_.take();
        }
        return true;
    }

    // The series section: the number of series and the current one, then each series as its
    // name, a line of its colour, marker, shown, order and number of points, and its points; an
    // empty line or the end of the file ends it. The counts are checked against the limits before
    // anything is kept for the points, so a file that claims ten million points is refused at
    // once.
    bool data_series(Project& p) {
        if (seen_series_) {
            fail("line " + line_number() + " starts a second data series section; a project has one");
            return false;
        }
        seen_series_ = true;
        const std::string what = "the number of series and the current one";
        const auto line = next(what);
        if (!line) return false;
        const std::vector<std::string_view> fields = split_number_fields(*line);
        std::optional<double> counts[2];
        for (std::size_t i = 0; i < fields.size() && i < 2; ++i) counts[i] = parse_number(fields[i]);
        if (fields.size() != 2 || !counts[0] || !counts[1] || *counts[0] != std::floor(*counts[0]) ||
            *counts[1] != std::floor(*counts[1])) {
            fail("line " + line_number() + " does not hold " + what + " (two whole numbers)");
            return false;
        }
        const double series_count = *counts[0];
        const double current = *counts[1];
        if (series_count < 1 || series_count > double(kMaxProjectSeries)) {
            fail("line " + line_number() + " gives " + trim_number(series_count) +
                 " series; a project holds 1 to " + std::to_string(kMaxProjectSeries));
            return false;
        }
        if (current < 1 || current > series_count) {
            fail("line " + line_number() + " makes series " + trim_number(current) +
                 " the current one, but the series are numbered 1 to " + trim_number(series_count));
            return false;
        }
        const auto count = static_cast<std::size_t>(series_count);
        p.series.clear();
        p.current_series = static_cast<std::size_t>(current) - 1;
        std::size_t points_so_far = 0;
        for (std::size_t k = 1; k <= count; ++k) {
            Series s;
            if (!read_series(p, k, count, points_so_far, s)) return false;
            p.series.push_back(std::move(s));
        }
        if (!at_end()) {
            if (!trimmed(lines_.peek()).empty()) {
                fail("line " + next_line_number() +
                     " should be the empty line that ends the data series: there is more than it counts");
                return false;
            }
            lines_.take();
        }
        return true;
    }

    // The region section: the number of corners, then each corner as a pair of positions; an
    // empty line or the end of the file ends it.
    bool region(Project& p) {
        if (seen_region_) {
            fail("line " + line_number() + " starts a second region section; a project has one");
            return false;
        }
        seen_region_ = true;
        int n = 0;
        if (!count("the number of the region's corners", 3, kMaxRegionCorners,
                   "a region has 3 to " + std::to_string(kMaxRegionCorners) + " corners", n))
            return false;
        p.region.clear();
        for (int i = 1; i <= n; ++i) {
            float x = 0, y = 0;
            if (!single_pair("corner " + std::to_string(i) + " of the region", x, y)) return false;
            p.region.push_back({x, y});
        }
        if (!at_end()) {
            if (!trimmed(lines_.peek()).empty()) {
                fail("line " + next_line_number() +
                     " should be the empty line that ends the region: there is more than it counts");
                return false;
            }
            lines_.take();
        }
        return true;
    }

    // Series k of `count`: its name, its line of settings and its points.
    bool read_series(const Project& p, std::size_t k, std::size_t count, std::size_t& points_so_far,
                     Series& s) {
        const std::string which = "series " + std::to_string(k) + " of " + std::to_string(count);
        const auto name = next("the name of " + which);
        if (!name) return false;
        if (blank(*name)) {
            fail("line " + line_number() + " holds no name for " + which +
                 (name->empty() ? " (the section may hold fewer series than it counts)" : ""));
            return false;
        }
        s.name = std::string(*name);
        for (const Series& earlier : p.series)
            if (earlier.name == s.name) {
                fail("line " + line_number() + " names a second series \"" + shorten(s.name) +
                     "\"; each series has a name of its own");
                return false;
            }
        const std::string named = "series \"" + shorten(s.name) + "\"";
        const std::string settings = "the colour, marker, shown, order and number of points of " + named;
        const auto line = next(settings);
        if (!line) return false;
        std::vector<std::string_view>& f = fields_;
        series_fields(*line, f);
        if (f.size() != 5) {
            fail("line " + line_number() + " does not hold " + settings + " (five fields)");
            return false;
        }
        // "-": the series draws in the preferences' colour of digitized points.
        if (f[0] != "-") {
            const auto colour = parse_number(f[0]);
            if (!colour || *colour != std::floor(*colour) || *colour < 0 || *colour > kMaxColor) {
                fail("line " + line_number() + " gives \"" + shorten(f[0]) + "\" for the colour of " + named +
                     "; a colour is - or a whole number from 0 to " + std::to_string(kMaxColor));
                return false;
            }
            s.color = static_cast<Color>(*colour);
        }
        const auto marker = std::find(kMarkerNames.begin(), kMarkerNames.end(), f[1]);
        if (marker == kMarkerNames.end()) {
            fail("line " + line_number() + " gives \"" + shorten(f[1]) + "\" for the marker of " + named +
                 ", which is none of square, circle, triangle, cross and diamond");
            return false;
        }
        s.marker = static_cast<MarkerShape>(marker - kMarkerNames.begin());
        if (f[2] != "0" && f[2] != "1") {
            fail("line " + line_number() + " gives \"" + shorten(f[2]) + "\" for whether " + named +
                 " is shown; it is 0 or 1");
            return false;
        }
        s.shown = f[2] == "1";
        if (f[3] != kOrderNames[0] && f[3] != kOrderNames[1]) {
            fail("line " + line_number() + " gives \"" + shorten(f[3]) + "\" for the order of " + named +
                 "; it is \"made\" or \"x\"");
            return false;
        }
        s.order = f[3] == kOrderNames[0] ? PointOrder::AsMade : PointOrder::ByX;
        const auto points = parse_number(f[4]);
        if (!points || *points != std::floor(*points) || *points < 0) {
            fail("line " + line_number() + " gives \"" + shorten(f[4]) + "\" for the number of points of " +
                 named + "; it is a whole number");
            return false;
        }
        if (*points > double(kMaxProjectPoints - points_so_far)) {
            fail("line " + line_number() + " gives " + named + " " + trim_number(*points) +
                 " points, more than the " + std::to_string(kMaxProjectPoints) +
                 " a project holds in all its series");
            return false;
        }
        const auto n = static_cast<std::size_t>(*points);
        points_so_far += n;
        for (std::size_t i = 1; i <= n; ++i) {
            SeriesPoint point;
            if (!series_point(named, i, n, point)) return false;
            s.points.push_back(std::move(point));
        }
        return true;
    }

    // The exact places section: lines of a series number, a point number and the point's x and y
    // in full. A place is taken only where the series section holds the same place rounded to single
    // precision: a line that disagrees (a file edited by hand) leaves the rounded place standing.
    bool exact_places(Project& p) {
        if (!seen_series_) {
            fail("line " + line_number() + " gives exact places before the data series they belong to");
            return false;
        }
        while (!at_end()) {
            const std::string_view line = lines_.take();
            if (trimmed(line).empty()) break;
            std::vector<std::string_view>& f = fields_;
            series_fields(line, f);
            std::optional<double> v[4];
            for (std::size_t j = 0; j < f.size() && j < 4; ++j) v[j] = exact_number<double>(f[j]);
            if (f.size() != 4 || !v[0] || !v[1] || !v[2] || !v[3] || *v[0] != std::floor(*v[0]) ||
                *v[1] != std::floor(*v[1])) {
                fail("line " + line_number() +
                     " does not hold an exact place (a series number, a point number, x and y)");
                return false;
            }
            if (!(*v[0] >= 1 && *v[0] <= double(p.series.size()))) continue;
            PointList& points = p.series[static_cast<std::size_t>(*v[0]) - 1].points;
            if (!(*v[1] >= 1 && *v[1] <= double(points.size()))) continue;
            const std::size_t i = static_cast<std::size_t>(*v[1]) - 1;
            SeriesPoint point = points[i];
            if (float(point.x) != static_cast<float>(*v[2]) || float(point.y) != static_cast<float>(*v[3])) continue;
            point.x = *v[2];
            point.y = *v[3];
            points.set(i, std::move(point));
        }
        return true;
    }

    // Point i of the n of a series: x y xm xp ym yp, then the label in double quotes when it has one.
    bool series_point(const std::string& named, std::size_t i, std::size_t n, SeriesPoint& point) {
        const auto what = [&] { return "point " + std::to_string(i) + " of " + named; };
        const auto line = next(what);
        if (!line) return false;
        if (trimmed(*line).empty()) {
            fail("line " + line_number() + " is empty where " + what() +
                 " should be: the series holds fewer points than the " + std::to_string(n) + " it counts");
            return false;
        }
        std::vector<std::string_view>& f = fields_;
        series_fields(*line, f);
        std::size_t numbers = 0;
        while (numbers < f.size() && f[numbers][0] != '"') ++numbers;
        if (numbers != 6 || f.size() > 7) {
            fail("line " + line_number() + " does not hold " + what() +
                 " as six numbers (x, y, four error values or '-'), then perhaps a label in quotes");
            return false;
        }
        float xy[2] = {0, 0};
        for (std::size_t j = 0; j < 6; ++j) {
            if (j >= 2 && f[j] == "-") continue;
            bool ok = false;
            if (j < 2) {
                const auto v = exact_number<float>(f[j]);
                if ((ok = v.has_value())) xy[j] = *v;
            } else {
                const auto v = exact_number<double>(f[j]);
                if ((ok = v.has_value())) point.errors.set(static_cast<ErrorValues::Side>(j - 2), *v);
            }
            if (!ok) {
                fail("line " + line_number() + " holds \"" + shorten(f[j]) + "\" where " + what() +
                     " should have a number: it is not one");
                return false;
            }
        }
        point.x = xy[0];
        point.y = xy[1];
        if (!storable_position(point.x) || !storable_position(point.y)) {
            fail("line " + line_number() + " puts " + what() + " at (" + std::string(f[0]) + ", " +
                 std::string(f[1]) + "), outside -2147483000..2147483000 twips");
            return false;
        }
        if (f.size() == 7) {
            const auto label = label_of(f[6]);
            if (!label) {
                fail("line " + line_number() + " holds a label for " + what() + " with no closing quote");
                return false;
            }
            point.label = *label;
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

    static const std::string& name(const std::string& what) { return what; }
    template <class F>
    static std::string name(const F& what) {
        return what();
    }

    // The next line, or a fault naming what should have been there. `what` is that thing's name,
    // or a function that makes it, so that the line of each of a million points names its point
    // only when something is wrong with it.
    template <class What>
    std::optional<std::string_view> next(const What& what) {
        if (at_end()) {
            fail("it ends after line " + line_number() + ", where " + name(what) + " should follow");
            return std::nullopt;
        }
        bool unended = false;
        const std::string_view line = lines_.peek(&unended);
        if (unended) {
            // A file cut short inside a line would otherwise give the missing numbers as 0.
            fail("it ends inside line " + next_line_number() + ", which should hold " + name(what));
            return std::nullopt;
        }
        if (line.size() > kMaxLineBytes) {
            fail("line " + next_line_number() + " is longer than " + std::to_string(kMaxLineBytes) +
                 " characters, far more than " + name(what) + " can be");
            return std::nullopt;
        }
        return lines_.take();
    }

    // Sizes of the picture box: not negative, and within what a window can show.
    bool box_size(const std::string& what, double a, double b) {
        if (a < 0 || b < 0 || a > kMaxBoxSide || b > kMaxBoxSide) {
            fail("line " + line_number() + " gives " + what + " (" + trim_number(a) + ", " + trim_number(b) +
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
            fail("line " + line_number() + " holds more than " + (count == 1 ? "one number" : "two numbers") +
                 " for " + what);
            return false;
        }
        for (std::size_t i = 0; i < count; ++i) out[i] = 0;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const auto v = parse_number(fields[i]);
            if (!v) {
                fail("line " + line_number() + " holds \"" + shorten(fields[i]) + "\" where " + what +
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
            fail("line " + line_number() + " gives " + what + " a value too large for the program (" +
                 trim_number(std::fabs(x) > kMaxPosition ? x : y) + "; at most " + trim_number(kMaxPosition) +
                 ")");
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
            fail("line " + line_number() + " does not hold a whole number for " + what);
            return false;
        }
        if (v < lowest || v > highest) {
            fail("line " + line_number() + " gives " + trim_number(v) + " for " + what + "; " + rule);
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

    LineReader lines_;
    bool seen_series_ = false;
    bool seen_region_ = false;
    std::vector<std::string_view> fields_;  // the fields of the series line at hand, kept for the next
    std::string error_;
};

bool breaks_line(const std::string& t) { return t.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos; }

bool finite_errors(const ErrorValues& errors) {
    for (int side = 0; side < 4; ++side)
        if (const auto v = errors.get(static_cast<ErrorValues::Side>(side)); v && !std::isfinite(*v))
            return false;
    return true;
}

// Why the series cannot be written so that they read back, or nothing when they can.
std::optional<std::string> unstorable_series(const Project& p) {
    if (p.series.size() > kMaxProjectSeries)
        return "it has " + std::to_string(p.series.size()) + " series, more than the " +
               std::to_string(kMaxProjectSeries) + " a project holds";
    if (p.current_series >= p.series.size()) return "the current series is none of its series";
    std::size_t total = 0;
    for (const Series& s : p.series) total += s.points.size();
    if (total > kMaxProjectPoints)
        return "its series hold " + std::to_string(total) + " points, more than the " +
               std::to_string(kMaxProjectPoints) + " a project holds";
    for (std::size_t k = 0; k < p.series.size(); ++k) {
        const Series& s = p.series[k];
        const std::string number = "series " + std::to_string(k + 1);
        if (breaks_line(s.name)) return "the name of " + number + " holds a line break";
        if (blank(s.name)) return number + " has no name";
        if (s.name.size() > kMaxLineBytes)
            return "the name of " + number + " is longer than " + std::to_string(kMaxLineBytes) +
                   " characters";
        for (std::size_t j = 0; j < k; ++j)
            if (p.series[j].name == s.name) return "two series are named \"" + s.name + "\"";
        const std::string named = "series \"" + s.name + "\"";
        if (s.color && *s.color > kMaxColor) return "the colour of " + named + " is out of range";
        if (int(s.marker) < 0 || int(s.marker) >= kMarkerShapeCount)
            return "the marker of " + named + " is unknown";
        if (s.order != PointOrder::AsMade && s.order != PointOrder::ByX)
            return "the order of " + named + " is unknown";
        std::optional<std::string> why;
        std::size_t i = 0;
        s.points.for_each([&](const SeriesPoint& point) {
            ++i;
            if (why) return;
            const char* fault = nullptr;
            std::string line;
            if (!std::isfinite(point.x) || !std::isfinite(point.y)) {
                fault = " holds a position that is not a number";
            } else if (!storable_position(point.x) || !storable_position(point.y)) {
                fault = " lies outside the -2147483000..2147483000 twips a project holds";
            } else if (!finite_errors(point.errors)) {
                fault = " holds an error value that is not a number";
            } else if (breaks_line(point.label)) {
                fault = " holds a line break in its label";
            } else if (point.label.size() > kMaxLineBytes / 2 &&
                       (append_point_line(line, point), line.size() > kMaxLineBytes + 2)) {
                fault = " has a label longer than a line of the project file holds";
            }
            if (fault) why = "point " + std::to_string(i) + " of " + named + fault;
        });
        if (why) return why;
    }
    return std::nullopt;
}

// Why the state cannot be written so that it reads back, or nothing when it can.
std::optional<std::string> unstorable(const Project& p, const std::string& path) {
    if (breaks_line(path)) return "its name holds a line break";
    if (breaks_line(p.image_file)) return "the image file name holds a line break";
    static const char* const value_names[] = {"x start value", "x end value", "y start value", "y end value"};
    for (int i = 0; i < 4; ++i)
        if (breaks_line(p.axis_values[static_cast<std::size_t>(i)]))
            return std::string("the ") + value_names[i] + " holds a line break";
    // The digitized slots are checked as they always were, also when the series section holds the
    // points in full (the slots then hold the first hundred), so a point says what it always said.
    const bool slots_filled = p.point_slots >= 1 && p.point_slots <= kMaxSlots &&
                              static_cast<std::size_t>(p.point_slots) <= std::min(p.point_x.size(), p.point_y.size());
    if (p.series.empty() && !slots_filled) return "the number of digitized points is out of range";
    if (p.last_control < -1 || p.last_control > control_capacity ||
        p.control_x.size() != std::size_t(p.last_control + 1) || p.control_y.size() != p.control_x.size())
        return "the number of control points is out of range";
    for (int k = 1; slots_filled && k < p.point_slots; ++k) {
        const auto i = static_cast<std::size_t>(k);
        if (!storable_position(p.point_x[i]) || !storable_position(p.point_y[i]))
            return "digitized point " + std::to_string(k) +
                   " lies outside the -2147483000..2147483000 twips a project holds";
    }
    if (!p.series.empty())
        if (auto why = unstorable_series(p)) return why;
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
    if (!p.region.empty() && (p.region.size() < 3 || p.region.size() > std::size_t(kMaxRegionCorners)))
        return "the region has " + std::to_string(p.region.size()) + " corners; a project holds 3 to " +
               std::to_string(kMaxRegionCorners);
    for (const ImagePoint& c : p.region)
        if (!std::isfinite(c.x) || !std::isfinite(c.y) || !storable_position(c.x) || !storable_position(c.y))
            return "a corner of the region lies too far outside the picture";
    for (int i = 0; i <= p.last_control; ++i) {
        const auto j = static_cast<std::size_t>(i);
        if (!std::isfinite(p.control_x[j]) || !std::isfinite(p.control_y[j]))
            return "control point " + std::to_string(i) + " holds a value that is not a number";
        if (!storable_position(p.control_x[j]) || !storable_position(p.control_y[j]))
            return "control point " + std::to_string(i) + " lies too far outside the picture";
    }
    return std::nullopt;
}

// Whether the digitized slots alone do not hold the project's points and how they are shown.
bool needs_series_section(const Project& p) {
    if (p.series.empty()) return false;
    if (p.series.size() > 1) return true;
    const Series& s = p.series.front();
    const Series plain = default_series(0);
    if (s.name != plain.name || s.color != plain.color || s.marker != plain.marker ||
        s.shown != plain.shown || s.order != plain.order || s.points.size() > std::size_t(digitized_capacity))
        return true;
    bool more = false;
    s.points.for_each([&](const SeriesPoint& point) {
        more = more || point.errors.any() || !point.label.empty() || !single_places(point);
    });
    return more;
}

// The "[data series]" section: every series in full. It has no empty line and no heading inside,
// so a reader that knows no series passes over it whole up to the empty line that ends it.
std::string series_section(const Project& p) {
    std::string out;
    out += print_zone_line(kDataSeriesHeading);
    out += pair_line(number_text_integer(static_cast<long long>(p.series.size())),
                     number_text_integer(static_cast<long long>(p.current_series) + 1));
    for (const Series& s : p.series) {
        out += print_zone_line(s.name);
        out += (s.color ? std::to_string(*s.color) : std::string("-")) + ' ' + std::string(kMarkerNames[std::size_t(s.marker)]) + ' ' +
               (s.shown ? '1' : '0') + ' ' + std::string(kOrderNames[std::size_t(s.order)]) + ' ' +
               std::to_string(s.points.size()) + "\r\n";
        s.points.for_each([&](const SeriesPoint& point) { append_point_line(out, point); });
    }
    out += print_zone_line("");
    return out;
}

// The "[exact places]" section, only when some point has a place single precision cannot hold.
std::string exact_places_section(const Project& p) {
    std::string lines;
    for (std::size_t k = 0; k < p.series.size(); ++k) {
        std::size_t i = 0;
        p.series[k].points.for_each([&](const SeriesPoint& point) {
            ++i;
            if (single_places(point)) return;
            lines += std::to_string(k + 1) + ' ' + std::to_string(i) + ' ' + shortest_number_text(point.x) + ' ' +
                     shortest_number_text(point.y) + "\r\n";
        });
    }
    if (lines.empty()) return lines;
    return print_zone_line(kExactPlacesHeading) + lines + print_zone_line("");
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
    if (p.series.empty()) {
        const int slots = p.point_slots;
        out += print_zone_line(number_text_integer(slots));
        for (int k = 1;
             k < slots && static_cast<std::size_t>(k) < std::min(p.point_x.size(), p.point_y.size()); ++k)
            out += singles(p.point_x[static_cast<std::size_t>(k)], p.point_y[static_cast<std::size_t>(k)]);
    } else {
        // What a reader that knows no series can take: the first series' first 100 points.
        const PointList& first = p.series.front().points;
        const std::size_t n = std::min<std::size_t>(first.size(), digitized_capacity);
        out += print_zone_line(number_text_integer(static_cast<long long>(n) + 1));
        for (std::size_t i = 0; i < n; ++i)
            out += singles(static_cast<float>(first[i].x), static_cast<float>(first[i].y));
    }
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
    if (needs_series_section(p)) {
        out += series_section(p);
        out += exact_places_section(p);
    }
    // Last, so that a reader that stops after the sections it knows has read all of them.
    if (!p.region.empty()) {
        out += print_zone_line(kRegionHeading);
        out += print_zone_line(number_text_integer(static_cast<long long>(p.region.size())));
        for (const ImagePoint& c : p.region) out += singles(float(c.x), float(c.y));
        out += print_zone_line("");
    }
    return out;
}

}  // namespace kurvex

#include "files/project_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "curves/curve_driver.h"
#include "curves/curve_settings.h"
#include "files/bounded_read.h"
#include "files/number_text.h"
#include "files/panel_commands.h"
#include "state/transform.h"
#include "ui/main_window.h"
#include "ui/open_file.h"
#include "workspace/markers_tables.h"

namespace kurvex {

namespace {

constexpr const char* kDigFilter = "DIG (*.dig)|*.dig|All file (*.*)|*.*|";
constexpr const char* kOpenTitle = "Open dig";
constexpr const char* kSaveTitle = "Save dig";
constexpr const char* kGridPattern = "#####0.0#####";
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
float stored_position(double v) { return static_cast<float>(std::clamp(v, -kMaxStoredPosition, kMaxStoredPosition)); }
bool storable_position(double v) { return std::fabs(v) <= double(stored_position(kMaxStoredPosition)); }
// A picture box side of at most 2^20 pixels (15 twips each): far more than any zoom needs, and
// within what a window can be.
constexpr double kMaxBoxTwips = 15.0 * 1048576.0;
// A text line longer than the longest path the system takes cannot be anything a project holds.
constexpr std::size_t kMaxLineBytes = 4096;

std::string pair_line(const std::string& a, const std::string& b) { return print_zone_line(a, b); }
std::string singles(float a, float b) { return pair_line(number_text_single(a), number_text_single(b)); }
std::string doubles(double a, double b) { return pair_line(number_text_double(a), number_text_double(b)); }

// ---- Reading ------------------------------------------------------------------------------------

// Everything a project file holds, parsed and checked, before any of it is put in force.
struct Project {
    std::string image_file;
    float origin_x1 = 0, origin_y1 = 0, x_end_x = 0, x_end_y = 0, y_end_x = 0, y_end_y = 0;
    std::array<std::string, 4> axis_values;
    float origin_x = 0, origin_y = 0;
    double x_axis_cos = 0, x_axis_sin = 0, skew_cot = 0, skew_csc = 0;
    double x_scale = 0, y_scale = 0, x_at_origin = 0, y_at_origin = 0;
    double base_height = 0, base_width = 0;
    float ref_width = 0, ref_height = 0;
    int slots = 1;                        // N: points + 1
    std::vector<std::int32_t> dig_x, dig_y;  // slots 1..N at their own index
    int last_control = -1;                // L
    std::vector<float> ctl_x, ctl_y;      // 0..L
    bool x_log = false, y_log = false;       // the trailing "[axis scale]" section
};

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
            !single_pair("the origin of the axes", p.origin_x1, p.origin_y1) ||
            !single_pair("the end of the x axis", p.x_end_x, p.x_end_y) ||
            !single_pair("the end of the y axis", p.y_end_x, p.y_end_y) ||
            !skip("the heading \"[transformation parameter]\"") ||
            !text("the x start value", p.axis_values[0]) || !text("the x end value", p.axis_values[1]) ||
            !text("the y start value", p.axis_values[2]) || !text("the y end value", p.axis_values[3]) ||
            !single_pair("the transform origin", p.origin_x, p.origin_y) ||
            !double_pair("the x-axis direction", p.x_axis_cos, p.x_axis_sin) ||
            !double_pair("the axis skew", p.skew_cot, p.skew_csc) ||
            !double_pair("the axis scales", p.x_scale, p.y_scale) ||
            !double_pair("the values at the origin", p.x_at_origin, p.y_at_origin) ||
            !skip("the heading \"[image size]\"") ||
            !double_pair("the picture size", p.base_height, p.base_width) ||
            !box_size("the picture size", p.base_height, p.base_width) ||
            !single_pair("the reference size", p.ref_width, p.ref_height) ||
            !box_size("the reference size", p.ref_width, p.ref_height) ||
            !skip("the heading \"[digitized coordinates]\"") ||
            !count("the number of digitized slots", 1, kMaxSlots,
                   "a project holds 1 to 101 slots, the last of them spare (at most 100 points)", p.slots))
            return std::nullopt;

        p.dig_x.assign(static_cast<std::size_t>(p.slots) + 1, 0);
        p.dig_y.assign(static_cast<std::size_t>(p.slots) + 1, 0);
        for (int k = 1; k <= p.slots; ++k) {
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
            p.dig_x[static_cast<std::size_t>(k)] = *ix;
            p.dig_y[static_cast<std::size_t>(k)] = *iy;
        }

        if (!skip("the heading \"[spline control point]\"") ||
            !count("the index of the last control point", -1, control_capacity,
                   "a project holds -1 to 40 (at most 41 control points)", p.last_control))
            return std::nullopt;
        for (int i = 0; i <= p.last_control; ++i) {
            float x = 0, y = 0;
            if (!single_pair("control point " + std::to_string(i), x, y)) return std::nullopt;
            p.ctl_x.push_back(x);
            p.ctl_y.push_back(y);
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
        p.x_log = flags[0] == 1;
        p.y_log = flags[1] == 1;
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
        if (a < 0 || b < 0 || a > kMaxBoxTwips || b > kMaxBoxTwips) {
            fail("line " + std::to_string(line_) + " gives " + what + " (" + trim_number(a) + ", " + trim_number(b) +
                 "), outside 0.." + trim_number(kMaxBoxTwips) + " twips");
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

void refuse(App& app, const std::string& path, const std::string& why) {
    app.platform.message_box("The project \"" + path + "\" cannot be opened: " + why + ". Nothing was changed.",
                             kOpenTitle);
}

// Shows the picture the project names in image_file. A name that is not there is looked for
// relative to the project's own folder and then by its file name beside the project, so a
// project moved with its picture, or opened from another working folder, finds it; after that
// the user may locate it. image_file keeps the stored name unless the user located another file:
// a save then writes back what was read, which still works where the project was made, and only
// a choice the user made changes the file. A picture found nowhere leaves the project without a
// picture rather than over the one shown before, which belongs to another chart.
void show_project_picture(App& app, const std::string& project_path) {
    namespace fs = std::filesystem;
    const std::string stored = app.state.image_file;
    std::string why;
    if (stored.empty()) {
        loadimage(app, "", false);  // a project made without a picture shows none
        return;
    }
    if (loadimage(app, stored, false, &why)) return;
    std::error_code ec;
    if (fs::exists(stored, ec)) {
        // There but unreadable: another file of the same name elsewhere would hide the fault.
        report_picture_failure(app, stored, why);
        loadimage(app, "", false);
        return;
    }
    const fs::path folder = fs::path(project_path).parent_path();
    const fs::path name = fs::path(stored).filename();
    std::vector<fs::path> places;
    if (fs::path(stored).is_relative()) places.push_back(folder / stored);
    if (!name.empty()) places.push_back(folder / name);
    for (const fs::path& place : places) {
        if (place.lexically_normal() == fs::path(stored).lexically_normal() || !fs::exists(place, ec)) continue;
        if (!loadimage(app, place.string(), true)) loadimage(app, "", false);
        return;
    }
    FileDialogRequest request;
    request.title = "Locate the picture \"" + name.string() + "\"";
    request.filter = std::string(kPicturesFilter) + "All file (*.*)|*.*|";
    request.filter_index = 1;
    request.file_name = name.string();
    if (const auto chosen = app.platform.open_file_dialog(request)) {
        if (loadimage(app, *chosen, true)) {
            app.state.image_file = *chosen;
            return;
        }
    } else {
        app.platform.message_box("The picture \"" + stored +
                                     "\" is not there, nor beside the project: the project opens without a "
                                     "picture, and keeps the picture's name.",
                                 kOpenTitle);
    }
    loadimage(app, "", false);
}

void apply(App& app, const Project& p, const std::string& project_path) {
    AppState& s = app.state;
    ImageForm& f = app.form1;
    const auto at = [](int i) { return static_cast<std::size_t>(i); };

    // Markers of points the new project does not have would otherwise stay on the picture, beside
    // points they no longer belong to.
    f.Shape3[0].visible = false;
    for (int k = p.slots; k <= digitized_capacity + 1; ++k) f.Shape3[at(k)].visible = false;
    for (int i = p.last_control + 1; i <= control_capacity; ++i) f.Shape2[at(i)].visible = false;

    s.image_file = p.image_file;
    show_project_picture(app, project_path);

    // The stored positions refer to the box at its reference size, which may differ from the fit
    // that loadimage chose for this window: give the box that size, so that the axes, the points
    // and the transform sit on the picture where they were saved.
    if (p.ref_width > 0 && p.ref_height > 0) {
        f.Picture1.width = p.ref_width;
        f.Picture1.height = p.ref_height;
        // The ruler is not stored: it takes its default place on the box.
        Line& d = f.Line_d;
        d.X1 = p.ref_width / 4;
        d.X2 = 3 * p.ref_width / 4;
        d.Y1 = d.Y2 = p.ref_height / 2;
    }

    f.Line_x.X1 = f.Line_y.X1 = p.origin_x1;
    f.Line_x.Y1 = f.Line_y.Y1 = p.origin_y1;
    f.Line_x.X2 = p.x_end_x;
    f.Line_x.Y2 = p.x_end_y;
    f.Line_y.X2 = p.y_end_x;
    f.Line_y.Y2 = p.y_end_y;
    for (int i = 0; i < 4; ++i) {
        app.Form2.Text4[at(i)].text = p.axis_values[at(i)];
        app.Form2.Text4[at(i)].fault.clear();
    }
    app.Form2.Check4[0].value = p.x_log ? 1 : 0;
    app.Form2.Check4[1].value = p.y_log ? 1 : 0;

    // The stored transform is put in force as it is; the next recomputation replaces it.
    s.origin_x = p.origin_x;
    s.origin_y = p.origin_y;
    s.x_axis_cos = p.x_axis_cos;
    s.x_axis_sin = p.x_axis_sin;
    s.skew_cot = p.skew_cot;
    s.skew_csc = p.skew_csc;
    s.x_scale = p.x_scale;
    s.y_scale = p.y_scale;
    s.x_at_origin = p.x_at_origin;
    s.y_at_origin = p.y_at_origin;
    s.x_log = p.x_log;
    s.y_log = p.y_log;

    s.base_height = p.base_height;
    s.base_width = p.base_width;
    s.ref_width = p.ref_width;
    s.ref_height = p.ref_height;

    // The arrays are made anew, but never smaller than the editing code needs for point 100.
    const std::size_t size = std::max(at(p.slots + 2), at(digitized_capacity + 1));
    s.digitized_x.assign(size, 0.0f);
    s.digitized_y.assign(size, 0.0f);
    s.next_digitized_row = static_cast<std::int16_t>(p.slots);
    const bool show_digitized = app.Form3.Check1[kPrefDigitized].value != 0;
    for (int k = 1; k <= p.slots; ++k) {
        s.digitized_x[at(k)] = stored_position(p.dig_x[at(k)]);
        s.digitized_y[at(k)] = stored_position(p.dig_y[at(k)]);
        if (k == p.slots) break;  // the spare slot has no marker
        // Placed even when the switch is off, so that a marker left visible sits on its point.
        place_digitized_marker(app, k, s.digitized_x[at(k)], s.digitized_y[at(k)]);
        if (show_digitized) {
            f.Shape3[at(k)].border_color = s.draw_colors[kPrefDigitized];
            f.Shape3[at(k)].visible = true;
        }
    }

    s.last_control = p.last_control;
    const bool show_controls = app.Form3.Check1[kPrefControl].value != 0;
    for (int i = 0; i <= p.last_control; ++i) {
        s.control_x[at(i)] = p.ctl_x[at(i)];
        s.control_y[at(i)] = p.ctl_y[at(i)];
        place_control_marker(app, i, s.control_x[at(i)], s.control_y[at(i)]);
        if (show_controls) {
            f.Shape2[at(i)].border_color = s.draw_colors[kPrefControl];
            f.Shape2[at(i)].visible = true;
        }
    }

    Grid& g1 = app.Form2.Grid1;
    g1.set_rows(p.slots);
    for (int k = 1; k < p.slots; ++k) {
        const GraphPoint q = image_to_graph(s, s.digitized_x[at(k)], s.digitized_y[at(k)]);
        g1.cell(k, 0) = format_number(k, "###");
        g1.cell(k, 1) = format_axis_number(q.X, kGridPattern, s.x_log);
        g1.cell(k, 2) = format_axis_number(q.Y, kGridPattern, s.y_log);
    }
    Grid& g2 = app.Form2.Grid2;
    g2.set_rows(p.last_control + 2);
    for (int i = 0; i <= p.last_control; ++i) {
        const GraphPoint q = image_to_graph(s, s.control_x[at(i)], s.control_y[at(i)]);
        g2.cell(i + 1, 0) = format_number(i + 1, "###");
        g2.cell(i + 1, 1) = format_axis_number(q.X, kGridPattern, s.x_log);
        g2.cell(i + 1, 2) = format_axis_number(q.Y, kGridPattern, s.y_log);
    }

    // The order list follows the new number of control points, as after an edit: a selection left
    // from the previous project could ask for a B-spline order the new points cannot have.
    fill_order_list(app);
    generate_curve(app);
    redraw_curve(app);
}

// ---- Writing ------------------------------------------------------------------------------------

std::string trim_spaces(const std::string& t) {
    const std::size_t first = t.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return t.substr(first, t.find_last_not_of(' ') - first + 1);
}

bool breaks_line(const std::string& t) { return t.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos; }

// Why the state cannot be written so that it reads back, or nothing when it can.
std::optional<std::string> unstorable(const App& app, const std::string& path) {
    const AppState& s = app.state;
    if (breaks_line(path)) return "its name holds a line break";
    if (breaks_line(s.image_file)) return "the image file name holds a line break";
    static const char* const value_names[] = {"x start value", "x end value", "y start value", "y end value"};
    for (int i = 0; i < 4; ++i)
        if (breaks_line(app.Form2.Text4[static_cast<std::size_t>(i)].text))
            return std::string("the ") + value_names[i] + " holds a line break";
    if (s.next_digitized_row < 1 || s.next_digitized_row > kMaxSlots ||
        static_cast<std::size_t>(s.next_digitized_row) > std::min(s.digitized_x.size(), s.digitized_y.size()))
        return "the number of digitized points is out of range";
    if (s.last_control < -1 || s.last_control > control_capacity)
        return "the number of control points is out of range";
    for (int k = 1; k < s.next_digitized_row; ++k) {
        const auto i = static_cast<std::size_t>(k);
        if (!storable_position(s.digitized_x[i]) || !storable_position(s.digitized_y[i]))
            return "digitized point " + std::to_string(k) +
                   " lies outside the -2147483000..2147483000 twips a project holds";
    }
    const Line& lx = app.form1.Line_x;
    const Line& ly = app.form1.Line_y;
    const double numbers[] = {lx.X1,        lx.Y1,        lx.X2,         lx.Y2,         ly.X2,
                              ly.Y2,        s.origin_x,   s.origin_y,    s.x_axis_cos,  s.x_axis_sin,
                              s.skew_cot,   s.skew_csc,   s.x_scale,     s.y_scale,     s.x_at_origin,
                              s.y_at_origin, s.base_height, s.base_width, s.ref_width, s.ref_height};
    for (double v : numbers)
        if (!std::isfinite(v)) return "the axes or the picture size hold a value that is not a number";
    for (double v : {double(lx.X1), double(lx.Y1), double(lx.X2), double(lx.Y2), double(ly.X2), double(ly.Y2),
                     double(s.origin_x), double(s.origin_y)})
        if (!storable_position(v)) return "an axis end lies too far outside the picture";
    for (double v : {s.base_height, s.base_width, double(s.ref_width), double(s.ref_height)})
        if (v < 0 || v > kMaxBoxTwips) return "the picture size is out of range";
    for (int i = 0; i <= s.last_control; ++i) {
        const auto j = static_cast<std::size_t>(i);
        if (!std::isfinite(s.control_x[j]) || !std::isfinite(s.control_y[j]))
            return "control point " + std::to_string(i) + " holds a value that is not a number";
        if (!storable_position(s.control_x[j]) || !storable_position(s.control_y[j]))
            return "control point " + std::to_string(i) + " lies too far outside the picture";
    }
    return std::nullopt;
}

}  // namespace

std::string dig_file_text(const App& app, const std::string& path) {
    const AppState& s = app.state;
    const Line& lx = app.form1.Line_x;
    const Line& ly = app.form1.Line_y;
    std::string out;
    out += print_zone_line("[dig file]");
    out += print_zone_line(path);
    out += print_zone_line("[image file]");
    out += print_zone_line(s.image_file);
    out += print_zone_line("[reference axes]");
    out += singles(lx.X1, lx.Y1);
    out += singles(lx.X2, lx.Y2);
    out += singles(ly.X2, ly.Y2);
    out += print_zone_line("[transformation parameter]");
    for (const TextBox& box : app.Form2.Text4) out += print_zone_line(box.text);
    out += singles(s.origin_x, s.origin_y);
    out += doubles(s.x_axis_cos, s.x_axis_sin);
    out += doubles(s.skew_cot, s.skew_csc);
    out += doubles(s.x_scale, s.y_scale);
    out += doubles(s.x_at_origin, s.y_at_origin);
    out += print_zone_line("[image size]");
    out += doubles(s.base_height, s.base_width);  // height first
    out += singles(s.ref_width, s.ref_height);    // width first
    out += print_zone_line("[digitized coordinates]");
    const int slots = s.next_digitized_row;
    out += print_zone_line(number_text_integer(slots));
    for (int k = 1; k < slots && static_cast<std::size_t>(k) < std::min(s.digitized_x.size(), s.digitized_y.size());
         ++k)
        out += singles(s.digitized_x[static_cast<std::size_t>(k)], s.digitized_y[static_cast<std::size_t>(k)]);
    out += print_zone_line("", "");  // the spare slot: the place of the next point, no position
    out += print_zone_line("[spline control point]");
    out += print_zone_line(number_text_integer(s.last_control));
    for (int i = 0; i <= s.last_control && i <= control_capacity; ++i)
        out += singles(s.control_x[static_cast<std::size_t>(i)], s.control_y[static_cast<std::size_t>(i)]);
    out += print_zone_line("");
    // Only a project with a log axis has this section, so every other project reads as it always did.
    // Lines 14 to 18 above then hold the transform of the logarithms.
    if (s.x_log || s.y_log) {
        out += print_zone_line(kAxisScaleHeading);
        out += pair_line(number_text_integer(s.x_log ? 1 : 0), number_text_integer(s.y_log ? 1 : 0));
        out += print_zone_line("");
    }
    return out;
}

bool write_dig_file(App& app, const std::string& path) {
    if (const auto why = unstorable(app, path)) {
        app.platform.message_box("The project cannot be saved as \"" + path + "\": " + *why + ". Nothing was written.",
                                 kSaveTitle);
        return false;
    }
    if (!save_file_or_report(app, path, dig_file_text(app, path), kSaveTitle)) return false;
    app.history.mark_saved();
    return true;
}

bool read_dig_file(App& app, const std::string& path) {
    const BoundedRead file = read_file_bounded(path, kMaxProjectFileBytes);
    if (!file.ok) {
        refuse(app, path, file.error);
        return false;
    }
    if (file.truncated) {
        refuse(app, path, "it is larger than 1 MiB, far more than a project file holds");
        return false;
    }
    if (file.bytes.find('\0') != std::string::npos) {
        refuse(app, path, "it holds binary data, not the text of a project file");
        return false;
    }
    ProjectParser parser(file.bytes);
    const std::optional<Project> project = parser.parse();
    if (!project) {
        refuse(app, path, parser.error());
        return false;
    }
    apply(app, *project, path);
    app.history.clear();  // a new document, and nothing in it unsaved
    return true;
}

bool confirm_discard_changes(App& app) {
    if (!app.history.modified()) return true;
    switch (app.platform.ask_save_changes("Save changes to the project?", "Kurvex")) {
        case SaveAnswer::Save: return menu_file_savedig(app);
        case SaveAnswer::Discard: return true;
        case SaveAnswer::Cancel: return false;
    }
    return false;
}

std::string propose_dig_name(const std::string& image_file) {
    // The picture's own file name, cut at its first dot: a dot in a folder name
    // ("/home/j.smith/charts/a.png") is no part of it. A name with no dot keeps it whole.
    const std::size_t name = image_file.find_last_of('/') + 1;  // 0 without a folder
    const std::size_t dot = image_file.find('.', name + 1);
    if (dot == std::string::npos) return image_file + "default.dig";
    return image_file.substr(0, dot + 1) + "dig";
}

bool menu_file_savedig(App& app) {
    const std::string image = trim_spaces(app.state.image_file);

    FileDialogRequest request;
    request.title = kSaveTitle;
    request.filter = kDigFilter;
    request.filter_index = 1;
    request.default_ext = ".dig";
    request.file_name = propose_dig_name(image);
    const auto chosen = app.platform.save_file_dialog(request);
    if (!chosen) return false;  // cancelled: nothing changes, nothing is written

    app.state.image_file = image;
    const bool saved = write_dig_file(app, *chosen);
    if (saved) note_project(app, *chosen);
    redraw_curve(app);
    return saved;
}

void menu_open_digitize(App& app) {
    if (!confirm_discard_changes(app)) return;
    FileDialogRequest request;
    request.title = kOpenTitle;
    request.filter = kDigFilter;
    request.filter_index = 1;
    request.default_ext = ".dig";
    const auto chosen = app.platform.open_file_dialog(request);
    if (!chosen) return;
    if (read_dig_file(app, *chosen)) note_project(app, *chosen);
}

}  // namespace kurvex

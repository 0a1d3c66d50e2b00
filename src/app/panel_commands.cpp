#include "app/panel_commands.h"

#include <filesystem>

#include <algorithm>
#include <cmath>
#include <optional>

#include "workspace/curve_driver.h"
#include "files/atomic_file.h"
#include "files/number_text.h"
#include "state/transform.h"
#include "workspace/markers_tables.h"
#include "workspace/calibration.h"

namespace kurvex {

namespace {

constexpr const char* kCurvePattern = "####0.0####";

// The two coordinate texts of a table row. Rows the table does not have read as empty cells, so
// an export never fails on a table that is shorter than its point count.
std::string row_line(const Grid& g, int row) {
    if (row < 0 || row >= g.rows()) return print_zone_line("", "");
    return print_zone_line(g.cell(row, 1), g.cell(row, 2));
}

// Control markers 0..last_control, within the markers there are.
int last_control_marker(const AppState& s) { return std::min(s.last_control, control_capacity); }

// A table with no points keeps one blank row under its heading.
void empty_table(Grid& g) {
    g.set_rows(2);
    g.cell(1, 1) = " ";
    g.cell(1, 2) = " ";
}

void clear_digitized(App& app) {
    AppState& s = app.state;
    ImageForm& f = app.image_window;
    if (!s.series.current().points.empty()) s.series.edit_current().points.clear();
    s.selected_point = -1;
    // This Clear hides the control markers too, so that digitizing starts again on an uncluttered
    // picture. The control points, their rows and the curve stay; a marker shows again when an edit
    // places it or when OK in the preferences applies the "Spline control points" switch.
    for (int i = 0; i <= last_control_marker(s); ++i) f.control_markers[static_cast<std::size_t>(i)].visible = false;
    show_current_series(app);
}

void recalc_digitized(App& app) {
    compute_transform(app);
    AppState& s = app.state;
    const PointList& points = s.series.current().points;
    if (points.empty()) return;
    PointList& edited = s.series.edit_current().points;
    for (std::size_t i = 0; i < edited.size(); ++i) {
        SeriesPoint point = edited[i];
        const GraphPoint p = image_to_graph(s, point.x, point.y);
        std::string x_text = format_axis_number(p.X, kRecalPattern, s.transform.x_log);
        std::string y_text = format_axis_number(p.Y, kRecalPattern, s.transform.y_log);
        if (x_text == point.x_text && y_text == point.y_text) continue;  // the run stays shared
        point.x_text = std::move(x_text);
        point.y_text = std::move(y_text);
        edited.set(i, std::move(point));
    }
    show_current_series(app);
}

void clear_controls(App& app) {
    AppState& s = app.state;
    app.image_window.picture.drawing.clear();
    s.control_markers_shown = false;
    for (int i = 0; i <= last_control_marker(s); ++i) app.image_window.control_markers[static_cast<std::size_t>(i)].visible = false;
    s.last_control = -1;
    s.curve_last = 1;
    s.tab_control = -1;
    empty_table(app.panel.control_table);
}

void redraw_controls(App& app) {
    generate_curve(app);
    redraw_curve(app);
    AppState& s = app.state;
    if (!s.control_markers_shown) {
        // The first Redrw after start-up or a Clear shows every control marker, whatever the
        // preference switch says.
        for (int i = 0; i <= last_control_marker(s); ++i) app.image_window.control_markers[static_cast<std::size_t>(i)].visible = true;
        s.control_markers_shown = true;
    }
}

}  // namespace

std::string digitize_export_text(const App& app) {
    std::string out = print_zone_line("[digitized point]");
    app.state.series.current().points.for_each(
        [&](const SeriesPoint& p) { out += print_zone_line(p.x_text, p.y_text); });
    return out;
}

std::string spline_export_text(const App& app) {
    const AppState& s = app.state;
    const Grid& g = app.panel.control_table;
    std::string out = print_zone_line("[control points]");
    for (int k = 1; k <= s.last_control + 1; ++k) out += row_line(g, k);
    out += print_zone_line("[points on curve]");
    if (s.last_control > 1) {
        // The curve is converted with the transform in force, which the table rows above follow.
        for (int j = 0; j <= s.curve_last && j <= curve_capacity; ++j) {
            const GraphPoint p =
                image_to_graph(s, s.curve_x[static_cast<std::size_t>(j)], s.curve_y[static_cast<std::size_t>(j)]);
            out += print_zone_line(format_axis_number(p.X, kCurvePattern, s.transform.x_log),
                                   format_axis_number(p.Y, kCurvePattern, s.transform.y_log));
        }
    }
    return out;
}

bool save_file_or_report(App& app, const std::string& path, std::string_view bytes, const std::string& title) {
    std::string error;
    OldFile old_file = OldFile::Untouched;
    if (write_file_atomically(path, bytes, error, &old_file)) return true;
    // The full path, so that a fixed name such as "digitize.txt" says which folder was meant.
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(path, ec);
    // Said as it is: a file written in place and put back was touched, one that could not be put
    // back is damaged.
    const char* outcome = "Nothing was saved; a file already there is unchanged.";
    if (old_file == OldFile::PutBack)
        outcome = "Nothing was saved. No new file could be made in its folder, so the file there was written "
                  "in place; when that failed, its old contents were put back and checked.";
    else if (old_file == OldFile::Damaged)
        outcome = "Nothing was saved, and the file there is damaged: no new file could be made in its folder, "
                  "so it was written in place, and when that failed its old contents could not be put back.";
    app.dialogs.message_box("The file \"" + (ec ? path : full.lexically_normal().string()) + "\" could not be written (" +
                                 error + "). " + outcome,
                             title);
    return false;
}

void clear_points(App& app) { clear_digitized(app); }

void recalculate_points(App& app) { recalc_digitized(app); }

void save_digitized_points(App& app) {
    save_file_or_report(app, kDigitizeExport, digitize_export_text(app), "Save [digitize.txt]");
}

void clear_control_points(App& app) { clear_controls(app); }

void redraw_spline(App& app) { redraw_controls(app); }

void recalculate_spline(App& app) {
    compute_transform(app);
    refill_control_table(app);
}

void save_spline_points(App& app) {
    save_file_or_report(app, kSplineExport, spline_export_text(app), "Save [spline.txt]");
}

}  // namespace kurvex

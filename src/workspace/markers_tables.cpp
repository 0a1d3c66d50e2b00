#include "workspace/markers_tables.h"

#include "files/number_text.h"
#include "state/transform.h"

namespace kurvex {

namespace {
constexpr const char* kRowPattern = "######0.0####";

bool valid_control(int i) { return i >= 0 && i <= control_capacity; }
bool valid_digitized(int k) { return k >= 0 && k <= digitized_capacity + 1; }
}  // namespace

void append_digitized_row(App& app, double X, double Y) {
    const int r = app.state.next_digitized_row;
    if (r < 1 || r > digitized_capacity) return;  // row 0 is the heading; there are no rows past 100
    Grid& g = app.Form2.Grid1;
    g.set_rows(r + 1);
    g.cell(r, 0) = format_number(r, "#######0");
    g.cell(r, 1) = format_axis_number(X, kRowPattern, app.state.x_log);
    g.cell(r, 2) = format_axis_number(Y, kRowPattern, app.state.y_log);
    app.state.next_digitized_row = static_cast<std::int16_t>(r + 1);
}

void append_control_row(App& app, double X, double Y) {
    const int i = app.state.last_control;
    if (!valid_control(i)) return;
    Grid& g = app.Form2.Grid2;
    g.set_rows(i + 2);
    g.cell(i + 1, 0) = format_number(i, "#######0");
    g.cell(i + 1, 1) = format_axis_number(X, kRowPattern, app.state.x_log);
    g.cell(i + 1, 2) = format_axis_number(Y, kRowPattern, app.state.y_log);
}

void refill_control_table(App& app) {
    const AppState& s = app.state;
    Grid& g = app.Form2.Grid2;
    const int last = s.last_control < control_capacity ? s.last_control : control_capacity;
    for (int i = 0; i <= last; ++i) {
        const GraphPoint p = image_to_graph(s, s.control_x[i], s.control_y[i]);
        g.set_rows(i + 2);
        g.cell(i + 1, 0) = format_number(i, "#######0");
        g.cell(i + 1, 1) = format_axis_number(p.X, kRowPattern, s.x_log);
        g.cell(i + 1, 2) = format_axis_number(p.Y, kRowPattern, s.y_log);
    }
    if (last < 0) {
        // The empty look that the spline Clear leaves: one row with blank coordinates.
        g.set_rows(2);
        g.cell(1, 1) = " ";
        g.cell(1, 2) = " ";
    } else {
        g.set_rows(last + 2);
    }
}

void update_control_row(App& app, int i, double X, double Y) {
    Grid& g = app.Form2.Grid2;
    if (i < 0 || i + 1 >= g.rows()) return;
    g.cell(i + 1, 1) = format_axis_number(X, "#####0.0###", app.state.x_log);
    g.cell(i + 1, 2) = format_axis_number(Y, "#####0.0###", app.state.y_log);
}

void place_digitized_marker(App& app, int k, float x, float y) {
    if (!valid_digitized(k)) return;
    Shape& m = app.form1.Shape3[k];
    m.width = m.height = 50;
    m.left = x - 25;
    m.top = y - 25;
}

void place_control_marker(App& app, int i, float x, float y) {
    if (!valid_control(i)) return;
    Shape& m = app.form1.Shape2[i];
    m.left = x - 40;
    m.top = y - 40;
}

void set_control_marker_ordinary(App& app, int i) {
    if (!valid_control(i)) return;
    Shape& m = app.form1.Shape2[i];
    m.form = kCircle;
    m.border_color = app.state.draw_colors[kPrefControl];
}

void set_control_marker_highlight(App& app, int i) {
    if (!valid_control(i)) return;
    Shape& m = app.form1.Shape2[i];
    m.form = kRectangle;
    m.border_color = palette::light_magenta;
}

}  // namespace kurvex

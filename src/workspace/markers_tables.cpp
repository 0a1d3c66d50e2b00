/*
 * Writes the rows of the digitized-point table and the control-point table from frame positions
 * through the calibration in force, and sets how point and control markers look. Each point
 * carries its own row texts. show_current_series copies those texts into the grid, comparing
 * against the list it showed last, while refresh_tables rewrites only the texts that texts_show
 * finds no longer match the transform. Control rows are built from control_x and control_y up to
 * last_control, capped at control_capacity, with row r holding control point r − 1.
 */
#include "workspace/markers_tables.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "files/number_text.h"
#include "files/shortest_number.h"
#include "state/transform.h"

namespace kurvex {

namespace {

// Indices 0 through control_capacity inclusive pass. A last_control of −1, left by a table with no
// control points, fails, so append_control_row and the marker setters then do nothing.
bool valid_control(int i) { return i >= 0 && i <= control_capacity; }


// Whether a row shows (X, Y): in one of the forms the commands write a row in (an added point or
// a Recal, an opened project, a moved control point), or within a millionth of the axis's span.
// A project keeps its axis ends in single precision, so the transform recomputed from them after
// opening moves every value by about that much, which no calibration by hand can mean; rewriting
// the rows for it would change digitize.txt for nothing.
bool texts_show(const std::string& x_text, const std::string& y_text, GraphPoint p, const AppState& s,
                GraphPoint span) {
    static constexpr const char* kRowPatterns[] = {kRowPattern, kRecalPattern, "#####0.0#####",
                                                   "#####0.0###"};
    // On a log axis both the reading and the value are compared in log10, and axis_span is then in
    // decades. Example: a span of 100 allows a difference of 1e-4, so a cell reading 3.00005 still
    // shows 3.0.
    auto shows = [&](const std::string& cell, double v, bool log_axis, double axis_span) {
        // The reading first: it settles almost every row without writing a number four ways.
        const std::optional<double> shown = try_read_leading_number(cell);
        // A reading of zero or below, or a value of zero or below, has no logarithm on a log axis,
        // so such a cell can only match one of the exact pattern texts.
        if (shown && (!log_axis || (*shown > 0 && v > 0))) {
            const double a = log_axis ? std::log10(*shown) : *shown, b = log_axis ? std::log10(v) : v;
            if (std::fabs(a - b) <= 1e-6 * axis_span) return true;
        }
        // The fallback is an exact text comparison against each form, so a cell written by any of
        // these patterns is kept even when its reading falls outside the tolerance.
        for (const char* pattern : kRowPatterns)
            if (cell == format_axis_number(v, pattern, log_axis)) return true;
        return false;
    };
    return shows(x_text, p.X, s.transform.x_log, span.X) && shows(y_text, p.Y, s.transform.y_log, span.Y);
}

template <class Position>
void refresh_table(Grid& g, int count, const AppState& s, GraphPoint span, Position position) {
    // Row 0 is the heading. The loop also stops at the grid's last row, so a count larger than the
    // table never grows it.
    for (int row = 1; row <= count && row < g.rows(); ++row) {
        const ImagePoint at = position(row);
        const GraphPoint p = image_to_graph(s, at.x, at.y);
        if (texts_show(g.cell(row, 1), g.cell(row, 2), p, s, span)) continue;
        g.cell(row, 1) = format_axis_number(p.X, kRowPattern, s.transform.x_log);
        g.cell(row, 2) = format_axis_number(p.Y, kRowPattern, s.transform.y_log);
    }
}

}  // namespace

SeriesPoint new_point(const App& app, double x, double y) {
    const GraphPoint g = image_to_graph(app.state, x, y);
    SeriesPoint p;
    p.x = x;
    p.y = y;
    p.x_text = format_axis_number(g.X, kRowPattern, app.state.transform.x_log);
    p.y_text = format_axis_number(g.Y, kRowPattern, app.state.transform.y_log);
    return p;
}

SeriesLook series_look(const App& app, std::size_t i) {
    const Series& s = app.state.series[i];
    // Only the first series drawn in squares gets the small size; every other series and shape
    // gets the large one.
    const float size = i == 0 && s.marker == MarkerShape::Square ? kPointMarkerSize : kLargePointMarkerSize;
    // A series without its own colour falls back to the digitized-point preference colour. It is
    // dimmed exactly when i is not the current series index.
    return {s.color.value_or(app.state.draw_colors[kPrefDigitized]), s.marker, i != app.state.series.current_index(),
            size};
}

void show_current_series(App& app) {
    const PointList& points = app.state.series.current().points;
    Grid& g = app.panel.point_table;
    PointList& shown = app.panel.point_table_points;
    // The table keeps its heading row plus one row with no number and blank coordinates. shown
    // still takes the empty list, so the next fill does not compare against stale points.
    if (points.empty()) {
        g.set_rows(2);
        g.cell(1, 0).clear();
        g.cell(1, 1) = " ";
        g.cell(1, 2) = " ";
        shown = points;
        return;
    }
    // The number cell depends only on the index, so it is written only when empty; the coordinate
    // cells are assigned only when their text differs.
    auto write = [&](std::size_t i, const SeriesPoint& p) {
        std::array<std::string, 3>& cells = g.cells[i + 1];
        if (cells[0].empty()) cells[0] = format_number(int(i + 1), "#######0");
        if (cells[1] != p.x_text) cells[1] = p.x_text;
        if (cells[2] != p.y_text) cells[2] = p.y_text;
    };
    if (shown.size() == points.size() && g.rows() == int(points.size()) + 1) {
        // The rows show an earlier version of these points: only the runs that changed are read.
        points.for_each_pair(shown, [&](std::size_t i, const SeriesPoint& p, const SeriesPoint&) { write(i, p); });
    } else {
        // Resizing may drop or add rows; the full pass then writes every point, filling numbers
        // only into cells that are empty.
        g.set_rows(int(points.size()) + 1);
        std::size_t i = 0;
        points.for_each([&](const SeriesPoint& p) { write(i++, p); });
    }
    shown = points;
}

std::vector<PointColumn> point_columns(const Series& series) {
    // Bit s of each point's errors.given marks an error value on side s, in kSides order. Example:
    // one point with 0b0001 and another with 0b1000 give the columns Number, X, Y, XMinus, YPlus.
    unsigned char sides = 0;
    bool labels = false;
    series.points.for_each([&](const SeriesPoint& p) {
        sides = static_cast<unsigned char>(sides | p.errors.given);
        labels = labels || !p.label.empty();
    });
    std::vector<PointColumn> columns{PointColumn::Number, PointColumn::X, PointColumn::Y};
    static constexpr PointColumn kSides[4] = {PointColumn::XMinus, PointColumn::XPlus, PointColumn::YMinus,
                                              PointColumn::YPlus};
    for (int side = 0; side < 4; ++side)
        if (sides & (1u << side)) columns.push_back(kSides[side]);
    if (labels) columns.push_back(PointColumn::Label);
    return columns;
}

std::optional<ErrorValues::Side> error_side(PointColumn column) {
    switch (column) {
    case PointColumn::XMinus: return ErrorValues::XMinus;
    case PointColumn::XPlus: return ErrorValues::XPlus;
    case PointColumn::YMinus: return ErrorValues::YMinus;
    case PointColumn::YPlus: return ErrorValues::YPlus;
    default: return std::nullopt;
    }
}

std::string point_column_heading(const App& app, PointColumn column) {
    switch (column) {
    case PointColumn::Number: return app.panel.point_table.cell(0, 0);
    case PointColumn::X: return app.panel.point_table.cell(0, 1);
    case PointColumn::Y: return app.panel.point_table.cell(0, 2);
    case PointColumn::XMinus: return "X \u2212";
    case PointColumn::XPlus: return "X +";
    case PointColumn::YMinus: return "Y \u2212";
    case PointColumn::YPlus: return "Y +";
    case PointColumn::Label: return "Label";
    }
    return {};
}

std::string point_cell(const Series& series, std::size_t index, PointColumn column) {
    if (index >= series.points.size()) return {};
    const SeriesPoint& p = series.points[index];
    switch (column) {
    case PointColumn::Number: return format_number(int(index + 1), "#######0");
    case PointColumn::X: return p.x_text;
    case PointColumn::Y: return p.y_text;
    case PointColumn::Label: return p.label;
    default: break;
    }
    // Only the four error columns reach this line, so error_side always has a value here.
    const std::optional<double> v = p.errors.get(*error_side(column));
    return v ? shortest_number_text(*v) : std::string();
}

void append_control_row(App& app, double X, double Y) {
    // The caller has already advanced last_control. Row i+1 holds control point i, numbered from
    // 0, and set_rows(i+2) makes it the table's last row.
    const int i = app.state.last_control;
    if (!valid_control(i)) return;
    Grid& g = app.panel.control_table;
    g.set_rows(i + 2);
    g.cell(i + 1, 0) = format_number(i, "#######0");
    g.cell(i + 1, 1) = format_axis_number(X, kRowPattern, app.state.transform.x_log);
    g.cell(i + 1, 2) = format_axis_number(Y, kRowPattern, app.state.transform.y_log);
}

void refill_control_table(App& app) {
    const AppState& s = app.state;
    Grid& g = app.panel.control_table;
    // Each pass grows the table to the row it writes. The closing set_rows trims rows left from a
    // longer earlier table.
    const int last = s.last_control < control_capacity ? s.last_control : control_capacity;
    for (int i = 0; i <= last; ++i) {
        const GraphPoint p = image_to_graph(s, s.control_x[i], s.control_y[i]);
        g.set_rows(i + 2);
        g.cell(i + 1, 0) = format_number(i, "#######0");
        g.cell(i + 1, 1) = format_axis_number(p.X, kRowPattern, s.transform.x_log);
        g.cell(i + 1, 2) = format_axis_number(p.Y, kRowPattern, s.transform.y_log);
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
    Grid& g = app.panel.control_table;
    // The pattern "#####0.0###" is one texts_show accepts, so a later refresh_tables leaves these
    // rows alone.
    if (i < 0 || i + 1 >= g.rows()) return;
    g.cell(i + 1, 1) = format_axis_number(X, "#####0.0###", app.state.transform.x_log);
    g.cell(i + 1, 2) = format_axis_number(Y, "#####0.0###", app.state.transform.y_log);
}

void place_control_marker(App& app, int i, float x, float y) {
    if (!valid_control(i)) return;
    Shape& m = app.image_window.control_markers[i];
    // Subtracting 40 from each side centres the 80-twip marker on (x, y).
    m.left = x - 40;
    m.top = y - 40;
}

void set_control_marker_ordinary(App& app, int i) {
    if (!valid_control(i)) return;
    Shape& m = app.image_window.control_markers[i];
    m.form = kCircle;
    m.border_color = app.state.draw_colors[kPrefControl];
}

void set_control_marker_highlight(App& app, int i) {
    if (!valid_control(i)) return;
    Shape& m = app.image_window.control_markers[i];
    m.form = kRectangle;
    m.border_color = palette::light_magenta;
}

namespace {

// What each axis spans from its origin to its end, in logarithms on a log axis.
GraphPoint axis_spans(const App& app) {
    const AppState& s = app.state;
    const auto length = [](const Line& l) { return std::hypot(double(l.X2) - l.X1, double(l.Y2) - l.Y1); };
    return {std::fabs(s.transform.x_scale) * length(app.image_window.x_axis),
            std::fabs(s.transform.y_scale) * length(app.image_window.y_axis)};
}

}  // namespace

std::pair<std::string, std::string> row_texts(const App& app, const SeriesPoint& p) {
    const AppState& s = app.state;
    const GraphPoint g = image_to_graph(s, p.x, p.y);
    // This is the same test refresh_tables uses, so for the current series after a refresh the
    // stored texts come back unchanged.
    if (texts_show(p.x_text, p.y_text, g, s, axis_spans(app))) return {p.x_text, p.y_text};
    return {format_axis_number(g.X, kRowPattern, s.transform.x_log),
            format_axis_number(g.Y, kRowPattern, s.transform.y_log)};
}

void refresh_tables(App& app) {
    const AppState& s = app.state;
    const GraphPoint span = axis_spans(app);
    const auto at = [](int i) { return static_cast<std::size_t>(i); };
    // Only the points whose texts change are written, so that an undo step keeps sharing the rest.
    const PointList& points = s.series.current().points;
    // The first pass only reads, so a series with nothing stale is never opened through
    // edit_current.
    std::vector<std::size_t> stale;
    std::size_t i = 0;
    points.for_each([&](const SeriesPoint& p) {
        if (!texts_show(p.x_text, p.y_text, image_to_graph(s, p.x, p.y), s, span)) stale.push_back(i);
        ++i;
    });
    if (!stale.empty()) {
        PointList& edited = app.state.series.edit_current().points;
        for (std::size_t i : stale) {
            // The point is copied, its texts are rewritten and it is stored back with set, leaving
            // its position, errors and label as they were.
            SeriesPoint p = edited[i];
            const GraphPoint g = image_to_graph(app.state, p.x, p.y);
            p.x_text = format_axis_number(g.X, kRowPattern, app.state.transform.x_log);
            p.y_text = format_axis_number(g.Y, kRowPattern, app.state.transform.y_log);
            edited.set(i, std::move(p));
        }
        // The grid is redrawn only when some text changed. show_current_series then writes just
        // the rows that differ from the list it showed last.
        show_current_series(app);
    }
    // The count is last_control + 1 capped at capacity + 1. A last_control of −1 gives 0 and
    // leaves the control table as it is.
    refresh_table(app.panel.control_table, std::min(s.last_control, control_capacity) + 1, s, span, [&](int row) {
        return ImagePoint{s.control_x[at(row - 1)], s.control_y[at(row - 1)]};
    });
}

}  // namespace kurvex

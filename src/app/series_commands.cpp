/*
 * Commands on a project's series of digitized points: making, renaming, deleting and choosing a
 * series, editing a point's table cells, ordering its points, pasting points, and exporting the
 * series to one CSV file or to one file per series. The commands work on app.state.series, most of
 * them on its current series. A refused command puts its reason in the panel's hint box through
 * refuse and also returns it, so the menu commands can show the same words in a message box. Typed
 * or pasted values are graph coordinates, turned into picture positions through the current
 * transform, while the rows keep the text as typed.
 */
#include "app/series_commands.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string_view>
#include <vector>

#include "app/panel_commands.h"
#include "files/number_text.h"
#include "files/shortest_number.h"
#include "model/history.h"
#include "state/transform.h"
#include "workspace/document_frame.h"
#include "workspace/markers_tables.h"
#include "workspace/pointer_tools.h"

namespace kurvex {

namespace {

// After the current series changed: the table shows it, its rows up to date with the calibration
// (it may have changed while another series was current).
void show_chosen(App& app) {
    // selected_point is an index into the previously shown series' points, so it is dropped before
    // the table shows another series.
    app.state.selected_point = -1;
    show_current_series(app);
    refresh_tables(app);
}

// Returns the text it shows, so a caller can write `return refuse(...)` and hand the same reason
// back to its own caller.
std::optional<std::string> refuse(App& app, std::string why) {
    app.panel.hint_box.text = why;
    return why;
}

}  // namespace

std::string next_series_name(const App& app) {
    // Counting starts past the number of series, so a fresh set usually needs one try. A taken
    // name moves on to the next number: with "Series 1", "Series 2" and "Series 4", n starts at 4,
    // "Series 4" is taken, and "Series 5" is proposed. The loop ends because only a finite number
    // of names can be taken.
    for (std::size_t n = app.state.series.count() + 1;; ++n) {
        std::string name = "Series " + std::to_string(n);
        if (!app.state.series.find(name)) return name;
    }
}

std::optional<std::string> new_series(App& app, const std::string& name) {
    SeriesSet& set = app.state.series;
    // The name is checked before the count, so a bad name is reported even when the set is full.
    if (auto why = series_name_fault(set, name)) return refuse(app, *why);
    if (set.count() >= kMaxProjectSeries)
        return refuse(app, "A project holds at most " + std::to_string(kMaxProjectSeries) + " series.");
    Series series = default_series(set.count());
    series.name = name;
    set.add(std::move(series));
    show_chosen(app);
    return std::nullopt;
}

std::optional<std::string> rename_series(App& app, const std::string& name) {
    SeriesSet& set = app.state.series;
    if (auto why = series_name_fault(set, name, set.current_index())) return refuse(app, *why);
    // edit_current is reached only when the value really differs. Setting a value the series
    // already has leaves it untouched, as in show_series, set_series_color and set_series_marker.
    if (set.current().name != name) set.edit_current().name = name;
    return std::nullopt;
}

bool delete_series(App& app) {
    // A false result from remove is reported as the one-series rule. The table is redrawn only
    // after a successful removal.
    if (!app.state.series.remove(app.state.series.current_index())) {
        refuse(app, "The last series stays: a project has at least one.");
        return false;
    }
    show_chosen(app);
    return true;
}

void choose_series(App& app, std::size_t index) {
    // An index out of range or already current is ignored. Choosing the current series again does
    // not clear its point selection.
    if (index >= app.state.series.count() || index == app.state.series.current_index()) return;
    app.state.series.choose(index);
    show_chosen(app);
}

void show_series(App& app, bool shown) {
    if (app.state.series.current().shown != shown) app.state.series.edit_current().shown = shown;
}

void set_series_color(App& app, Color color) {
    if (app.state.series.current().color != color) app.state.series.edit_current().color = color;
}

void set_series_marker(App& app, MarkerShape marker) {
    if (app.state.series.current().marker != marker) app.state.series.edit_current().marker = marker;
}

std::optional<std::string> type_point_cell(App& app, int row, int column, const std::string& text) {
    AppState& s = app.state;
    const std::size_t n = s.series.current().points.size();
    // Rows are numbered from 1, as the table shows them, so row r is points[r - 1]. Only column 1
    // (X) and column 2 (Y) take numbers. Any other cell is ignored without a fault.
    if (row < 1 || std::size_t(row) > n || (column != 1 && column != 2)) return std::nullopt;
    std::string fault;
    const std::optional<double> typed = axis_value_number(text, &fault);
    if (!typed) return refuse(app, "Row " + std::to_string(row) + ": " + fault);
    SeriesPoint p = s.series.current().points[std::size_t(row - 1)];
    // The point's present graph coordinates are taken and only the typed one is replaced. Typing Y
    // = 7 at a point shown as (2, 5) places (2, 7), so the other coordinate keeps its graph value.
    GraphPoint g = image_to_graph(s, p.x, p.y);
    (column == 1 ? g.X : g.Y) = *typed;
    const std::optional<ImagePoint> at = graph_to_image(s.transform, g.X, g.Y);
    // The point is left as it was when the transform cannot map the value back, for example when
    // the mapped position is not finite.
    if (!at || !std::isfinite(at->x) || !std::isfinite(at->y))
        return refuse(app, "Row " + std::to_string(row) + ": the axes cannot place " + text + " on the picture.");
    p.x = saturated_position(at->x);
    p.y = saturated_position(at->y);
    // The row shows the typed value as adding a point writes one; the other coordinate as it was.
    (column == 1 ? p.x_text : p.y_text) =
        format_axis_number(*typed, kRowPattern, column == 1 ? s.transform.x_log : s.transform.y_log);
    s.series.edit_current().points.set(std::size_t(row - 1), std::move(p));
    show_current_series(app);
    return std::nullopt;
}

std::optional<std::string> type_point_value(App& app, int row, PointColumn column, const std::string& text) {
    AppState& s = app.state;
    const std::size_t n = s.series.current().points.size();
    if (row < 1 || std::size_t(row) > n) return std::nullopt;
    // X and Y go through type_point_cell, which moves the point. Labels and error values below
    // change only the point's data, never its position.
    if (column == PointColumn::X) return type_point_cell(app, row, 1, text);
    if (column == PointColumn::Y) return type_point_cell(app, row, 2, text);
    const std::string where = "Row " + std::to_string(row) + ": ";
    SeriesPoint p = s.series.current().points[std::size_t(row - 1)];
    const bool blank = text.find_first_not_of(" \t") == std::string::npos;
    if (column == PointColumn::Label) {
        if (text.find_first_of("\r\n") != std::string::npos) return refuse(app, where + "a label is one line.");
        p.label = blank ? std::string() : text;
    } else if (const auto side = error_side(column)) {
        // A blank error cell removes that side's error rather than storing zero.
        if (blank) {
            p.errors.set(*side, std::nullopt);
        } else {
            std::string fault;
            const std::optional<double> typed = axis_value_number(text, &fault);
            if (!typed) return refuse(app, where + fault);
            if (*typed < 0) return refuse(app, where + "an error value is a distance and cannot be negative.");
            p.errors.set(*side, *typed);
        }
    } else {
        return std::nullopt;
    }
    // The point is written back only when the edit changed it, so retyping the same value leaves
    // the series untouched.
    if (!(p == s.series.current().points[std::size_t(row - 1)]))
        s.series.edit_current().points.set(std::size_t(row - 1), std::move(p));
    return std::nullopt;
}

void set_series_order(App& app, PointOrder order) {
    AppState& s = app.state;
    if (s.series.current().order == order) return;
    Series& series = s.series.edit_current();
    series.order = order;
    // Only ByX reorders points. Switching to another order keeps the points where they are, and
    // fewer than two points need no sorting.
    if (order != PointOrder::ByX || series.points.size() < 2) return;
    std::vector<std::pair<double, std::size_t>> keys;
    keys.reserve(series.points.size());
    std::size_t i = 0;
    // Each key pairs a point's graph X with its present index. stable_sort keeps points of equal X
    // in their present order.
    series.points.for_each([&](const SeriesPoint& p) { keys.emplace_back(image_to_graph(s, p.x, p.y).X, i++); });
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    bool sorted = true;
    // When the sorted keys still run 0, 1, 2, … the points are already in order and the series is
    // not rebuilt.
    for (std::size_t k = 0; k < keys.size() && sorted; ++k) sorted = keys[k].second == k;
    if (!sorted) {
        PointList ordered;
        for (const auto& key : keys) ordered.push_back(series.points[key.second]);
        series.points = std::move(ordered);
    }
    // The selection follows its point to the new place. With X values 5, 1, 3 the keys sort as
    // (1,1), (3,2), (5,0). A point selected at index 0 is then at index 2.
    if (s.selected_point >= 0) {
        for (std::size_t k = 0; k < keys.size(); ++k)
            if (keys[k].second == std::size_t(s.selected_point)) {
                s.selected_point = long(k);
                break;
            }
    }
    show_current_series(app);
}

std::optional<std::string> paste_points(App& app, const std::string& text) {
    AppState& s = app.state;
    // make_transform must succeed and both scales must be nonzero before any pasted value can be
    // turned into a picture position.
    if (!make_transform(app) || s.transform.x_scale == 0 || s.transform.y_scale == 0)
        return refuse(app, "Paste points: the axes are not calibrated, so no points were added. Align the axes and "
                           "type their values first.");
    // The room left under kMaxProjectPoints across all series. The min keeps the subtraction from
    // wrapping when the total is already past the limit, so room is then 0.
    const std::size_t room = kMaxProjectPoints - std::min(kMaxProjectPoints, s.series.total_points());
    std::string error;
    const auto rows = parse_pasted_rows(text, room, error);
    if (!rows) return refuse(app, "Paste points: " + error + " No points were added.");
    // Every row is placed before any is added, so a faulty row adds nothing.
    std::vector<SeriesPoint> points;
    points.reserve(rows->size());
    for (std::size_t i = 0; i < rows->size(); ++i) {
        const PastedRow& row = (*rows)[i];
        const std::optional<ImagePoint> at = graph_to_image(s.transform, row.X, row.Y);
        if (!at || !std::isfinite(at->x) || !std::isfinite(at->y))
            return refuse(app, "Paste points: row " + std::to_string(i + 1) + " (" + shortest_number_text(row.X) +
                                   ", " + shortest_number_text(row.Y) +
                                   ") cannot be placed by the axes. No points were added.");
        SeriesPoint p;
        p.x = saturated_position(at->x);
        p.y = saturated_position(at->y);
        // The rows show the values as typed, as a typed cell does.
        p.x_text = format_axis_number(row.X, kRowPattern, s.transform.x_log);
        p.y_text = format_axis_number(row.Y, kRowPattern, s.transform.y_log);
        p.errors = row.errors;
        p.label = row.label;
        points.push_back(std::move(p));
    }
    // One snapshot is taken before the first insert and recorded once after the last, so the whole
    // paste becomes one history step.
    DocumentSnapshot before = take_snapshot(app);
    for (SeriesPoint& p : points) insert_series_point(app, std::move(p));
    show_current_series(app);
    app.history.record(app, std::move(before), kPastePointsStep);
    app.panel.hint_box.text = "Paste points: " + std::to_string(points.size()) +
                              (points.size() == 1 ? " point" : " points") + " added to \"" +
                              s.series.current().name + "\".";
    return std::nullopt;
}

// The table's rows start at 1, and select_point takes the index from 0.
void pick_point_row(App& app, int row) { select_point(app, row - 1); }

void menu_new_series(App& app) {
    const auto name = app.dialogs.ask_text("New series", "Name of the new series:", next_series_name(app));
    if (!name) return;
    // new_series has already put the reason in the hint box. The message box shows it again, since
    // the user just closed a dialog.
    if (const auto why = new_series(app, *name)) app.dialogs.message_box(*why, kSeriesTitle);
}

void menu_rename_series(App& app) {
    const auto name = app.dialogs.ask_text("Rename series", "New name of the series:", app.state.series.current().name);
    if (!name) return;
    if (const auto why = rename_series(app, *name)) app.dialogs.message_box(*why, kSeriesTitle);
}

void menu_series_color(App& app) {
    const Series& s = app.state.series.current();
    // A series without its own colour opens the dialog at the digitized-points preference colour.
    const Color start = s.color.value_or(app.state.draw_colors[kPrefDigitized]);
    if (const auto chosen = app.dialogs.choose_color(start)) set_series_color(app, *chosen);
}

void menu_export_all_series(App& app) {
    const auto layout = app.dialogs.ask_choice(
        kExportAllSeriesTitle, "How should the series be laid out?",
        {"One row a point (long)", "Series side by side (wide)"});
    // Choice 0 gives the long layout. Any other choice gives the wide layout.
    if (!layout) return;
    FileDialogRequest request;
    request.title = kExportAllSeriesTitle;
    request.filters = {{"CSV", {"*.csv"}}, {"All file", {"*"}}};
    request.default_ext = ".csv";
    request.file_name = "series.csv";
    const auto chosen = app.dialogs.save_file_dialog(request);
    if (!chosen) return;
    save_file_or_report(app, *chosen,
                        series_csv_text(app.state.series, app.state.transform,
                                        *layout == 0 ? CsvLayout::Long : CsvLayout::Wide),
                        kExportAllSeriesTitle);
}

std::string series_file_name(const std::string& chosen, const std::string& series_name) {
    const std::filesystem::path path(chosen);
    std::string name;
    for (const char c : series_name) {
        const unsigned char u = static_cast<unsigned char>(c);
        name += (u < 32 || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos) ? '_' : c;
    }
    // Names that are not a file of their own ("." and "..") are spelled out.
    if (name.find_first_not_of('.') == std::string::npos) name = std::string(name.size(), '_');
    std::string ext = path.extension().string();
    // A chosen name without an extension gives files ending in ".txt".
    if (ext.empty()) ext = ".txt";
    return (path.parent_path() / (path.stem().string() + "-" + name + ext)).string();
}

std::string series_digitize_text(const App& app, std::size_t index) {
    // The current series is written as the digitize export writes it. Other series are written
    // with the same header and the row texts of each point.
    if (index == app.state.series.current_index()) return digitize_export_text(app);
    std::string out = print_zone_line("[digitized point]");
    app.state.series[index].points.for_each([&](const SeriesPoint& p) {
        const auto [x, y] = row_texts(app, p);
        out += print_zone_line(x, y);
    });
    return out;
}

void menu_export_series_files(App& app) {
    FileDialogRequest request;
    request.title = kExportSeriesFilesTitle;
    request.filters = {{"Text", {"*.txt"}}, {"All file", {"*"}}};
    request.default_ext = ".txt";
    request.file_name = "digitize.txt";
    const auto chosen = app.dialogs.save_file_dialog(request);
    if (!chosen) return;
    const SeriesSet& set = app.state.series;
    // All names are worked out before anything is written. "a/b" and "a:b" both give
    // "digitize-a_b.txt", so the second series retries with " (2)" and becomes "digitize-a_b
    // (2).txt".
    std::vector<std::string> names;
    for (std::size_t i = 0; i < set.count(); ++i) {
        std::string file = series_file_name(*chosen, set[i].name);
        // Two names that differ only in what a file name cannot hold still get a file each.
        for (int k = 2; std::find(names.begin(), names.end(), file) != names.end(); ++k)
            file = series_file_name(*chosen, set[i].name + " (" + std::to_string(k) + ")");
        names.push_back(file);
    }
    for (std::size_t i = 0; i < set.count(); ++i)
        if (!save_file_or_report(app, names[i], series_digitize_text(app, i), kExportSeriesFilesTitle)) return;
    app.panel.hint_box.text = std::to_string(set.count()) + (set.count() == 1 ? " series" : " series") +
                              " written, one file each, beside " +
                              std::filesystem::path(*chosen).filename().string() + ".";
}

std::string all_series_clipboard_text(const App& app) {
    return series_clipboard_text(app.state.series, app.state.transform);
}

}  // namespace kurvex

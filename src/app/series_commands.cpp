#include "app/series_commands.h"

#include <cmath>

#include "app/panel_commands.h"
#include "files/number_text.h"
#include "state/transform.h"
#include "workspace/document_frame.h"
#include "workspace/markers_tables.h"
#include "workspace/pointer_tools.h"

namespace kurvex {

namespace {

// After the current series changed: the table shows it, its rows up to date with the calibration
// (it may have changed while another series was current).
void show_chosen(App& app) {
    app.state.selected_point = -1;
    show_current_series(app);
    refresh_tables(app);
}

std::optional<std::string> refuse(App& app, std::string why) {
    app.panel.hint_box.text = why;
    return why;
}

}  // namespace

std::string next_series_name(const App& app) {
    for (std::size_t n = app.state.series.count() + 1;; ++n) {
        std::string name = "Series " + std::to_string(n);
        if (!app.state.series.find(name)) return name;
    }
}

std::optional<std::string> new_series(App& app, const std::string& name) {
    SeriesSet& set = app.state.series;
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
    if (set.current().name != name) set.edit_current().name = name;
    return std::nullopt;
}

bool delete_series(App& app) {
    if (!app.state.series.remove(app.state.series.current_index())) {
        refuse(app, "The last series stays: a project has at least one.");
        return false;
    }
    show_chosen(app);
    return true;
}

void choose_series(App& app, std::size_t index) {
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
    if (row < 1 || std::size_t(row) > n || (column != 1 && column != 2)) return std::nullopt;
    std::string fault;
    const std::optional<double> typed = axis_value_number(text, &fault);
    if (!typed) return refuse(app, "Row " + std::to_string(row) + ": " + fault);
    SeriesPoint p = s.series.current().points[std::size_t(row - 1)];
    GraphPoint g = image_to_graph(s, p.x, p.y);
    (column == 1 ? g.X : g.Y) = *typed;
    const std::optional<ImagePoint> at = graph_to_image(s.transform, g.X, g.Y);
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

void pick_point_row(App& app, int row) { select_point(app, row - 1); }

void menu_new_series(App& app) {
    const auto name = app.dialogs.ask_text("New series", "Name of the new series:", next_series_name(app));
    if (!name) return;
    if (const auto why = new_series(app, *name)) app.dialogs.message_box(*why, kSeriesTitle);
}

void menu_rename_series(App& app) {
    const auto name = app.dialogs.ask_text("Rename series", "New name of the series:", app.state.series.current().name);
    if (!name) return;
    if (const auto why = rename_series(app, *name)) app.dialogs.message_box(*why, kSeriesTitle);
}

void menu_series_color(App& app) {
    const Series& s = app.state.series.current();
    const Color start = s.color.value_or(app.state.draw_colors[kPrefDigitized]);
    if (const auto chosen = app.dialogs.choose_color(start)) set_series_color(app, *chosen);
}

void menu_export_all_series(App& app) {
    const auto layout = app.dialogs.ask_choice(
        kExportAllSeriesTitle, "How should the series be laid out?",
        {"One row a point (long)", "Series side by side (wide)"});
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

std::string all_series_clipboard_text(const App& app) {
    return series_clipboard_text(app.state.series, app.state.transform);
}

}  // namespace kurvex

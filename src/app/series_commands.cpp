#include "app/series_commands.h"

#include "app/panel_commands.h"
#include "workspace/markers_tables.h"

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
    if (set.count() >= 1000) return refuse(app, "A project holds at most 1000 series.");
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

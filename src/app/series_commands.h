#pragma once
// The series box of the Digitize page and the commands that export every series at once.
#include <cstddef>
#include <optional>
#include <string>

#include "files/series_csv.h"
#include "model/app.h"

namespace kurvex {

inline constexpr const char* kSeriesTitle = "Series";
inline constexpr const char* kExportAllSeriesTitle = "Export all series (CSV)";

// The name the next new series is offered: "Series N" for the first N not in use.
std::string next_series_name(const App& app);

// A new series with the next colour and marker, made current; the table then shows it. Nothing
// when it was made, else why not (an empty name, a line break, a name in use), which is also in
// the hint box.
std::optional<std::string> new_series(App& app, const std::string& name);
// The current series takes a new name; refused as a new name is.
std::optional<std::string> rename_series(App& app, const std::string& name);
// The current series goes, and its neighbour becomes current; the last one left stays (false).
bool delete_series(App& app);
// The series the tools fill and the table shows.
void choose_series(App& app, std::size_t index);
// The current series' markers are drawn or not; its points stay in the document and the exports.
void show_series(App& app, bool shown);
void set_series_color(App& app, Color color);
void set_series_marker(App& app, MarkerShape marker);

// The buttons, with their dialogs: "New series" and "Rename series" ask for the name, "Series
// colour..." for the colour; a refused name is said in a message box.
void menu_new_series(App& app);
void menu_rename_series(App& app);
void menu_series_color(App& app);

// A cell of the digitized points' table typed into (row from 1): in column 1 or 2 the point moves
// to the typed x or y, the other kept, and the row shows what was typed. Nothing when it took,
// else why not (not a number; a place the calibration cannot reach, such as 0 on a log axis),
// which the hint box says too.
std::optional<std::string> type_point_cell(App& app, int row, int column, const std::string& text);
// A row of the table picked: its point is selected, as Ctrl+click on its marker selects it.
void pick_point_row(App& app, int row);

// File > "Export all series (CSV)...": the layout (one row a point, or the series side by side),
// then the file. A cancelled question or dialog writes nothing.
void menu_export_all_series(App& app);
// Edit > "Copy all series": every series, one row a point, as a spreadsheet pastes it.
std::string all_series_clipboard_text(const App& app);

}  // namespace kurvex

#pragma once
// The series box of the Digitize page and the commands that export every series at once.
#include <cstddef>
#include <optional>
#include <string>

#include "files/series_csv.h"
#include "model/app.h"
#include "workspace/markers_tables.h"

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
// Any cell of the table typed into (row from 1): X and Y as type_point_cell; an error cell takes a
// distance in graph units (0 or more), and an emptied one removes that error value; a label cell
// takes any one line, an emptied one removes the label. Nothing when it took, else why not.
std::optional<std::string> type_point_value(App& app, int row, PointColumn column, const std::string& text);
// The current series keeps its points in the order they were made, or sorted by x: switching to
// sorted sorts them at once (equal x keep their order) and new points then take their place;
// switching back keeps the order they have, and new points go at the end.
void set_series_order(App& app, PointOrder order);
// Edit > "Paste points": the rows of a copied table (see parse_pasted_rows) go into the current
// series as points, one undo step. Nothing when they went in, else why not (no calibration, a
// faulty row, a value the axes cannot place), said in the hint box; nothing is added then.
inline constexpr const char* kPastePointsStep = "Paste points";
std::optional<std::string> paste_points(App& app, const std::string& text);

// A row of the table picked: its point is selected, as Ctrl+click on its marker selects it.
void pick_point_row(App& app, int row);

// File > "Export all series (CSV)...": the layout (one row a point, or the series side by side),
// then the file. A cancelled question or dialog writes nothing.
void menu_export_all_series(App& app);
// File > "Export series as text files...": one file a series, each as "Save [digitize.txt]" writes
// the current series, named after the file chosen and the series ("points.txt" gives
// "points-control.txt", "points-dose 1.txt" ...). What was written is said in the hint box.
inline constexpr const char* kExportSeriesFilesTitle = "Export series as text files";
void menu_export_series_files(App& app);
// The file a series goes to: `chosen` with the series' name before its extension, every character
// that cannot be in a file name on some system made '_'.
std::string series_file_name(const std::string& chosen, const std::string& series_name);
// The text "Save [digitize.txt]" would write for series `index`.
std::string series_digitize_text(const App& app, std::size_t index);
// Edit > "Copy all series": every series, one row a point, as a spreadsheet pastes it.
std::string all_series_clipboard_text(const App& app);

}  // namespace kurvex

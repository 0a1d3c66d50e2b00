#pragma once
// The numbers of the two tables for other programs: CSV files and the clipboard text that a
// spreadsheet pastes into cells. Full precision and the point as decimal separator everywhere.
#include <string>

#include "files/shortest_number.h"
#include "model/app.h"

namespace kurvex {

// Which table: the page's own, 1 "Digitize" (the digitized points), 2 "Spline" (the control points).
enum class TableChoice { Digitized = 1, Controls = 2 };

// The rows of a table as tab-separated lines ended by LF, a heading line first: "point", then the
// table's own column headings. Values are the graph coordinates under the transform in force.
std::string table_clipboard_text(const App& app, TableChoice table);

// CSV, lines ended by CR LF. The digitized points: "point,X,Y". The spline: "series,point,X,Y" with
// the control points ("control", numbered from 1) and then, with three or more control points,
// the sampled curve ("curve", numbered from 0) as "spline.txt" holds it.
std::string digitized_csv_text(const App& app);
std::string spline_csv_text(const App& app);

// The table of the page the control panel shows.
TableChoice shown_table(const App& app);

// File > "Export CSV...": the table of the shown page (the spline with its curve on "Spline"), to
// a file chosen in a save dialog. A cancelled dialog writes nothing.
void menu_file_export_csv(App& app);

}  // namespace kurvex

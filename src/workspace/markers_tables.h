#pragma once
// Point markers on the picture and the rows of the two coordinate tables.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/app.h"

namespace kurvex {

// How a table row shows a coordinate: as adding its point writes it, and as Recal writes it.
inline constexpr const char* kRowPattern = "######0.0####";
inline constexpr const char* kRecalPattern = "#######.0###";

// A point at (x, y) of the frame with its row's texts as adding it writes them.
SeriesPoint new_point(const App& app, double x, double y);

// The table of digitized points shows the current series: a row a point, numbered from 1, its
// texts as the points hold them; a series with no points leaves one blank row.
void show_current_series(App& app);

// The columns of the table of digitized points: the number, X and Y always; an error column for
// each side some point of the series has a value on; the label when some point has one.
enum class PointColumn { Number, X, Y, XMinus, XPlus, YMinus, YPlus, Label };
std::vector<PointColumn> point_columns(const Series& series);
std::optional<ErrorValues::Side> error_side(PointColumn column);
std::string point_column_heading(const App& app, PointColumn column);
// What row `index` (from 0) of a series' table shows in a column: the coordinates as the point's
// row texts hold them, error values as the shortest text that reads back to the value, nothing
// where the point has no such value.
std::string point_cell(const Series& series, std::size_t index, PointColumn column);

// The texts a row of point p shows under the calibration in force: its own when they show its
// place (as refresh_tables keeps them for the current series), else its place written afresh.
std::pair<std::string, std::string> row_texts(const App& app, const SeriesPoint& p);

// Writes the row of control point last_control.
void append_control_row(App& app, double X, double Y);

// Rewrites the whole control-point table from the control points.
void refill_control_table(App& app);

// Writes the graph coordinates of control point i after a move (four decimals at most).
void update_control_row(App& app, int i, double X, double Y);

// How the points of series i are drawn: in the series' own colour, or for the first series the
// preferences' colour of digitized points; in its marker shape; dimmed when another series is the
// one being edited. A marker is centred on its point. The first series' squares are 50 twips
// across, as the one table's always were; every other marker is 90, large enough to tell the
// shapes apart on the screen.
inline constexpr float kPointMarkerSize = 50;
inline constexpr float kLargePointMarkerSize = 90;
struct SeriesLook {
    Color color = 0;
    MarkerShape shape = MarkerShape::Square;
    bool dimmed = false;
    float size = kPointMarkerSize;  // twips across
    bool operator==(const SeriesLook&) const = default;
};
SeriesLook series_look(const App& app, std::size_t i);

// Centres control marker i (80 twips) on a position.
void place_control_marker(App& app, int i, float x, float y);

// The two looks of a control marker: a circle in the control-point colour, or the highlight,
// a light-magenta square for the point under the pointer.
void set_control_marker_ordinary(App& app, int i);
void set_control_marker_highlight(App& app, int i);

// Rewrites every row of the control-point table and every point of the current series whose text
// does not show what the transform in force gives for it, so the tables (and the two exports made
// from them) agree with the CSV and the clipboard. A row that already shows it keeps its text,
// whichever command wrote it. Other series are brought up to date when they become current.
void refresh_tables(App& app);

}  // namespace kurvex
